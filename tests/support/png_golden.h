// PNG goldens, compared dot by dot after decoding (so that another zlib
// cannot break them); VELMORA_UPDATE_GOLDENS=1 rewrites them (golden.h).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files.h"
#include "golden.h"
#include "graphics/png_writer.h"

namespace vm::test_support {

// Compares the picture png with the PNG file at path.
inline void ExpectPngGolden(const std::string& path, const std::vector<uint8_t>& png, const std::string& what) {
  if (UpdatingGoldens()) {
    ASSERT_TRUE(WritePngFile(path, png)) << path;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << path;
  const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int gw = 0, gh = 0, aw = 0, ah = 0;
  std::vector<uint8_t> g, a;
  ASSERT_TRUE(DecodePngRgb(reinterpret_cast<const uint8_t*>(golden.data()), golden.size(), gw, gh, g)) << path;
  ASSERT_TRUE(DecodePngRgb(png.data(), png.size(), aw, ah, a));
  EXPECT_EQ(gw, aw);
  EXPECT_EQ(gh, ah);
  EXPECT_TRUE(g == a) << what << " differs from " << path;
}

}  // namespace vm::test_support
