// The glyph-file readers against arbitrary bytes: the input is taken as a
// combined FONT file (scanned in memory, indexed from disk and searched), as
// a single glyph file, and as a "VMTBL.TMP" trusted by its time stamp; each
// image found is transformed in a load buffer between guard bytes, which
// must stay untouched.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fonts/glyph_files.h"
#include "fonts/glyph_image.h"

namespace {

class EscBackend : public vm::ConsoleBackend {
 public:
  void Write(std::string_view) override {}
  bool PollKey(vm::KeyEvent& ev) override {
    ev.ch = 0x1B;
    return true;
  }
};

const std::string& Home() {
  static const std::string home = [] {
    char tmpl[] = "/tmp/fonts_glyph_fuzz-XXXXXX";
    static std::string h = ::mkdtemp(tmpl);
    ::mkdir((h + "/Font24").c_str(), 0755);
    std::atexit([] { std::filesystem::remove_all(h); });
    return h + "/";
  }();
  return home;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

struct Guarded {
  uint8_t before[32];
  vm::GlyphBuffer buf;
  uint8_t after[32];
  void Arm() {
    std::memset(before, 0xA5, sizeof before);
    std::memset(after, 0xA5, sizeof after);
  }
  void Check() const {
    for (uint8_t b : before)
      if (b != 0xA5) std::abort();
    for (uint8_t b : after)
      if (b != 0xA5) std::abort();
  }
};

void Transform(Guarded& g, const uint8_t* data, size_t size) {
  const uint8_t k = size ? data[size - 1] : 0;
  vm::GlyphBuffer saved = g.buf;
  vm::Orient(g.buf.data(), g.buf.size(), k & 7);
  vm::Reduce(g.buf.data(), g.buf.size(), (k >> 3) & 3);
  vm::ColourImage(g.buf.data(), g.buf.size(), k >> 4);
  vm::ToThreePlanes(g.buf.data(), g.buf.size());
  g.Check();
  g.buf = saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<vm::FontRecord> records;
  std::string why;
  vm::ScanFontRecords(bytes, records, &why);

  EscBackend backend;
  vm::Console console(backend);
  static Guarded g;
  g.Arm();
  const std::string dir = Home() + "Font24/";
  ::unlink((dir + "VMTBL.TMP").c_str());
  WriteFile(dir + "FONT", data, size);
  WriteFile(dir + "X.chr", data, size);
  {
    vm::GlyphFiles files(console, g.buf.data(), Home(), "");
    files.IndexDirectory(4);
    // Names from the records, one that is not there, and the single file.
    for (size_t i = 0; i < records.size() && i < 4; ++i)
      if (files.FindGlyph(4, records[i].name)) Transform(g, data, size);
    files.FindGlyph(4, "NOWHERE");
    if (files.FindGlyph(4, "X")) Transform(g, data, size);
    g.Check();
  }
  {
    // The same bytes as a trusted index file over an empty FONT.
    WriteFile(dir + "FONT", nullptr, 0);
    WriteFile(dir + "VMTBL.TMP", data, size);
    struct timespec ts[2] = {{1000000, 0}, {1000000, 0}};
    ::utimensat(AT_FDCWD, (dir + "FONT").c_str(), ts, 0);
    ::utimensat(AT_FDCWD, (dir + "VMTBL.TMP").c_str(), ts, 0);
    ::unlink((dir + "X.chr").c_str());
    vm::GlyphFiles files(console, g.buf.data(), Home(), "");
    files.IndexDirectory(4);
    for (size_t i = 0; i < files.Index().size() && i < 4; ++i) files.FindGlyph(4, files.Index()[i].name);
    g.Check();
  }
  return 0;
}
