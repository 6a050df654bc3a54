// Opening a data file of the configuration for reading.
#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace vm::config_detail {

// fopen "rb" on a host path; nullptr when it cannot be opened or is no
// regular file (a directory opens on the host but reads nothing).
inline std::FILE* OpenForReading(const std::string& hostPath) {
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return nullptr;
  return std::fopen(hostPath.c_str(), "rb");
}

}  // namespace vm::config_detail
