/*
 * Checks the PNG encoders and the text dump of images by taking their results apart again. The
 * encoder tests set dots in a raster, encode a page or a single plane through the raster's view,
 * decode the PNG to three bytes per dot and compare chosen dots with the expected colours. A whole
 * drawing is compared with a stored picture, and one test goes through a file on disk.
 */
#include "graphics/png_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../support/png_golden.h"
#include "graphics/graphics_device.h"
#include "graphics/hires_raster.h"
#include "graphics/raster_dump.h"
#include "graphics_test_support.h"

namespace vm {
namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Rows follow one another without padding, so dot (1, 2) of a 640 wide picture starts at byte (2 *
// 640 + 1) * 3 = 3843. The caller keeps x and y inside the picture.
Rgb At(const std::vector<uint8_t>& rgb, int width, int x, int y) {
  const size_t i = (size_t(y) * width + x) * 3;
  return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PngWriter, PageInThePaletteColours) {
  auto raster = std::make_unique<PageRaster>();
  const int colours[] = {0, 15, 4, 12, 8, 11, 7};
  for (int i = 0; i < 7; ++i) raster->SetDot(0, i, 0, colours[i]);
  raster->SetDot(1, 0, 0, 2);
  std::vector<uint8_t> png, rgb;
  ASSERT_TRUE(EncodePagePng(raster->View(), 0, Pc98Palette16(), png));
  int w = 0, h = 0;
  ASSERT_TRUE(DecodePngRgb(png.data(), png.size(), w, h, rgb));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  const Rgb expected[] = {{0, 0, 0},       {255, 255, 255}, {0x77, 0, 0},      {255, 0, 0},
                          {0x44, 0x44, 0x44}, {0, 255, 255},   {0x77, 0x77, 0x77}};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(At(rgb, w, i, 0), expected[i]) << "colour " << colours[i];
  EXPECT_EQ(At(rgb, w, 639, 399), (Rgb{0, 0, 0}));

  ASSERT_TRUE(EncodePagePng(raster->View(), 1, Pc98Palette8(), png));
  ASSERT_TRUE(DecodePngRgb(png.data(), png.size(), w, h, rgb));
  EXPECT_EQ(At(rgb, w, 0, 0), (Rgb{0, 255, 0}));
  EXPECT_FALSE(EncodePagePng(raster->View(), 2, Pc98Palette16(), png));
}

TEST(PngWriter, OnePlaneAsBlackDotsOnWhite) {
  auto raster = std::make_unique<HiResRaster>();
  // Colour 4 is bit 2 alone and so lies in plane 2, while colour 3 has only bits 0 and 1. Using
  // the last dot of the raster also shows that the picture reaches its full size.
  raster->SetDot(0, 1119, 749, 4);
  raster->SetDot(0, 0, 0, 3);  // not in the red plane
  std::vector<uint8_t> png, rgb;
  ASSERT_TRUE(EncodePlanePng(raster->View(), 0, 2, png));
  int w = 0, h = 0;
  ASSERT_TRUE(DecodePngRgb(png.data(), png.size(), w, h, rgb));
  EXPECT_EQ(w, 1120);
  EXPECT_EQ(h, 750);
  EXPECT_EQ(At(rgb, w, 1119, 749), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(rgb, w, 0, 0), (Rgb{255, 255, 255}));
  EXPECT_FALSE(EncodePlanePng(raster->View(), 0, 4, png));
  EXPECT_FALSE(EncodePlanePng(raster->View(), 1, 0, png));
}

// A small drawing against a stored PNG, compared dot by dot (so that a new
// zlib cannot break it). VELMORA_UPDATE_GOLDENS=1 rewrites the file.
TEST(PngWriter, GoldenPicture) {
  auto raster = std::make_unique<PageRaster>();
  GraphicsDevice dev(*raster);
  ASSERT_EQ(dev.Open(GraphicsDevice::kDetect, 16), GraphicsDevice::kGrOk);
  dev.SetColour(14);
  dev.Circle(40, 30, 20);
  dev.SetFillStyle(GraphicsDevice::kXHatchFill, 4);
  dev.SetColour(15);
  dev.Sector(100, 40, 20, 160, 30, 20);
  dev.SetLineStyle(GraphicsDevice::kDashedLine, 0, 3);
  dev.SetColour(11);
  dev.Line(5, 60, 150, 70);
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePagePng(raster->View(), 0, Pc98Palette16(), png));
  test_support::ExpectPngGolden(test_support::FixturePath("shapes.png"), png, "the picture");
}

TEST(PngWriter, WritesFiles) {
  auto raster = std::make_unique<PageRaster>();
  raster->SetDot(0, 3, 3, 15);
  const std::string path = ::testing::TempDir() + "velmora_page.png";
  ASSERT_TRUE(WritePagePng(path, raster->View(), 0));
  std::vector<uint8_t> bytes = ReadBytes(path), rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(DecodePngRgb(bytes.data(), bytes.size(), w, h, rgb));
  EXPECT_EQ(At(rgb, w, 3, 3), (Rgb{255, 255, 255}));
  std::remove(path.c_str());
  EXPECT_FALSE(WritePlanePng("/nonexistent-dir/x.png", raster->View(), 0, 0));
}

TEST(RasterDump, ImagesThatDoNotFitGiveNothing) {
  // The first four bytes hold width and height less one. Each row then has one byte per plane, the
  // highest plane first: 0x80 and 0x40 give dot 0 the value 2 and dot 1 the value 1. Two planes
  // need 4 + 2 * 2 = 8 bytes, so 7 are too few; three planes would need 10 and four 12.
  const uint8_t img[8] = {1, 0, 1, 0, 0x80, 0x40, 0, 0};  // 2 x 2
  EXPECT_EQ(DumpImage(img, 8, 4), "");
  EXPECT_EQ(DumpImage(img, 8, 3), "");
  EXPECT_EQ(DumpImage(img, 7, 2), "");
  EXPECT_EQ(DumpImage(img, 8, 2), "21\n..\n");
}

}  // namespace
}  // namespace vm
