/*
 * Loads one glyph image into memory, replaces files through an output file that must be committed,
 * and builds combined-file records in a string without touching a file.
 */
#include "fonts/chr_file.h"

#include <cstdio>
#include <memory>

#include "fonts/glyph_image.h"
#include "platform/output_file.h"

namespace vm {

ChrRead ReadChrFile(const std::string& hostPath, std::vector<uint8_t>& image, int maxDots) {
  image.clear();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(hostPath.c_str(), "rb"), &std::fclose);
  if (!f) return ChrRead::kNotFound;
  uint8_t head[4];
  if (std::fread(head, 1, 4, f.get()) != 4) return ChrRead::kReadError;
  // The header holds width - 1 and height - 1, so with maxDots 128 a stored 127 (128 dots) passes
  // and 128 is refused.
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
  OutputFile out;
  if (!out.Open(hostPath)) return FileWrite::kCannotCreate;
  out.Write(bytes);
  return out.Commit() ? FileWrite::kOk : FileWrite::kWriteError;
}

void AppendFontRecord(std::string& out, std::string_view name, const uint8_t* image, size_t size) {
  // The length byte can't state more than 255, so the name is cut first and length and bytes
  // agree.
  if (name.size() > 255) name = name.substr(0, 255);
  out += char(uint8_t(name.size()));
  out += name;
  out.append(reinterpret_cast<const char*>(image), size);
}

}  // namespace vm
