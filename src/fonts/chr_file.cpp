#include "fonts/chr_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "fonts/glyph_image.h"

namespace vm {

ChrRead ReadChrFile(const std::string& hostPath, std::vector<uint8_t>& image, int maxDots) {
  image.clear();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(hostPath.c_str(), "rb"), &std::fclose);
  if (!f) return ChrRead::kNotFound;
  uint8_t head[4];
  if (std::fread(head, 1, 4, f.get()) != 4) return ChrRead::kReadError;
  if (ReadLe16(head) >= maxDots || ReadLe16(head + 2) >= maxDots) return ChrRead::kReadError;
  const int64_t size = ImageBytes(head);
  image.assign(head, head + 4);
  image.resize(size_t(size));
  if (std::fread(image.data() + 4, 1, image.size() - 4, f.get()) != image.size() - 4) {
    image.clear();
    return ChrRead::kReadError;
  }
  return ChrRead::kOk;
}

FileWrite WriteFileReplacing(const std::string& hostPath, std::string_view bytes) {
  std::string temp = hostPath + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return FileWrite::kCannotCreate;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  // New files get the usual permissions, not mkstemp's private ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (ok && ::fchmod(fd, 0666 & ~mask) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), hostPath.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return FileWrite::kWriteError;
  }
  return FileWrite::kOk;
}

void AppendFontRecord(std::string& out, std::string_view name, const uint8_t* image, size_t size) {
  if (name.size() > 255) name = name.substr(0, 255);
  out += char(uint8_t(name.size()));
  out += name;
  out.append(reinterpret_cast<const char*>(image), size);
}

}  // namespace vm
