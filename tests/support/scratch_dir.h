// A fresh directory for one test, removed with everything in it when the
// test ends; optionally the current directory while it lives.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "files.h"

namespace vm::test_support {

class ScratchDir {
 public:
  enum Mode { kStay, kEnter };  // kEnter: the current directory while it lives

  // Made below base (the system's temporary directory when empty) as
  // "vm-<tag>-XXXXXX".
  explicit ScratchDir(std::string_view tag = "test", Mode mode = kStay, std::string base = {}) {
    namespace fs = std::filesystem;
    if (base.empty()) base = fs::temp_directory_path().string();
    std::string tmpl = base + "/vm-" + std::string(tag) + "-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a scratch directory from " << tmpl;
      throw std::runtime_error("no scratch directory");
    }
    path_ = tmpl;
    if (mode == kEnter) {
      std::error_code ec;
      old_ = fs::current_path(ec);
      fs::current_path(path_, ec);
      if (ec) {
        ADD_FAILURE() << "cannot enter " << path_ << ": " << ec.message();
      } else {
        entered_ = true;
      }
    }
  }
  ~ScratchDir() {
    std::error_code ec;
    if (entered_) {
      std::filesystem::current_path(old_, ec);
      if (ec) ADD_FAILURE() << "cannot go back to " << old_ << ": " << ec.message();
    }
    std::filesystem::remove_all(path_, ec);
    if (ec) ADD_FAILURE() << "cannot remove " << path_ << ": " << ec.message();
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory, without a "/" at the end.
  const std::string& path() const { return path_; }
  // A name inside it.
  std::string Path(std::string_view rel) const { return path_ + "/" + std::string(rel); }

  // Writes a file, making the directories on its way.
  void Write(std::string_view rel, std::string_view bytes) const {
    const std::string p = Path(rel);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path(), ec);
    if (!WriteFile(p, bytes)) ADD_FAILURE() << "cannot write " << p;
  }
  std::string Read(std::string_view rel) const { return ReadFile(Path(rel)); }
  bool Exists(std::string_view rel) const { return PathExists(Path(rel)); }
  void MakeDir(std::string_view rel) const { std::filesystem::create_directories(Path(rel)); }

 private:
  std::string path_;
  std::filesystem::path old_;
  bool entered_ = false;
};

}  // namespace vm::test_support
