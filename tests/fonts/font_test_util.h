// Shared helpers of the font tests: images from dot pictures, FONT records,
// a scratch font tree on disk and a console that records what it is sent.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../support/fake_console.h"
#include "../support/scratch_dir.h"
#include "fonts/glyph_files.h"
#include "fonts/glyph_image.h"

namespace vm::fonttest {

using Bytes = std::vector<uint8_t>;

// A four-plane image from rows of '#' (dot) and '.' (no dot), all planes alike.
inline Bytes ImageFromArt(const std::vector<std::string>& rows) {
  const int h = int(rows.size()), w = int(rows.at(0).size());
  const int c = PlaneRowBytes(w);
  Bytes img(size_t(GlyphImageBytes(uint32_t(w - 1), uint32_t(h - 1))), 0);
  WriteLe16(img.data(), uint16_t(w - 1));
  WriteLe16(img.data() + 2, uint16_t(h - 1));
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x)
      if (rows[size_t(r)][size_t(x)] == '#')
        for (int p = 0; p < 4; ++p) img[size_t(4 + (r * 4 + p) * c + x / 8)] |= uint8_t(0x80 >> (x % 8));
  return img;
}

// A solid w x h image.
inline Bytes SolidImage(int w, int h) {
  return ImageFromArt(std::vector<std::string>(size_t(h), std::string(size_t(w), '#')));
}

// One plane row set (0 = value 8 ... 3 = value 1) of an image as dot picture.
inline std::vector<std::string> ArtOfPlane(const uint8_t* img, int plane, int planes = 4) {
  const int w = ImageWidth(img), h = ImageHeight(img), c = PlaneRowBytes(w);
  std::vector<std::string> rows;
  for (int r = 0; r < h; ++r) {
    std::string s;
    for (int x = 0; x < w; ++x)
      s += (img[size_t(4 + (r * planes + plane) * c + x / 8)] >> (7 - x % 8)) & 1 ? '#' : '.';
    rows.push_back(s);
  }
  return rows;
}
inline std::vector<std::string> Art(const uint8_t* img) { return ArtOfPlane(img, 0); }

// Image in a load-buffer-sized block (what the transforms work on).
inline GlyphBuffer InBuffer(const Bytes& img) {
  GlyphBuffer b{};
  std::copy(img.begin(), img.end(), b.begin());
  return b;
}

// One FONT record: length byte, name, image.
inline void AppendRecord(std::string& font, const std::string& name, const Bytes& img) {
  font += char(uint8_t(name.size()));
  font += name;
  font.append(img.begin(), img.end());
}

inline std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A fresh font tree below the build tree, removed at the end.
class TempDir : public test_support::ScratchDir {
 public:
  TempDir() : ScratchDir("fonts", kStay, VELMORA_BINARY_DIR) {}
  // The directory with the "/" the glyph files put their names after.
  std::string Root() const { return path() + "/"; }
  // Sets the modification time (seconds) of a file.
  void SetTime(const std::string& rel, long sec) const {
    struct timespec ts[2] = {{sec, 0}, {sec, 0}};
    ::utimensat(AT_FDCWD, Path(rel).c_str(), ts, 0);
  }
  long long TimeNs(const std::string& rel) const {
    struct stat st;
    if (::stat(Path(rel).c_str(), &st) != 0) return -1;
    return (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  }
};

// A console that records the output and answers every poll with ESC.
struct RecordingBackend : test_support::FakeConsole {
  RecordingBackend() : FakeConsole(WhenDone::kEscape) {}
};

// A fixture: glyph files over a scratch font tree whose font path (below
// the tree) is fontPath, on a console that records their messages.
class GlyphFilesFixture : public ::testing::Test {
 protected:
  explicit GlyphFilesFixture(const std::string& fontPath = "FONTS\\")
      : console_(backend_), files_(console_, buffer_.data(), dir_.Root(), fontPath) {}

  TempDir dir_;
  RecordingBackend backend_;
  Console console_;
  GlyphBuffer buffer_{};
  GlyphFiles files_;
};

}  // namespace vm::fonttest
