/*
 * Checks which PNG files ScreenShots writes, how they are numbered and what they show. Each test
 * attaches the same page, text and patterns, calls Take, and then looks into a scratch directory.
 * Take(false) stands for a pause of the program and Take(true) for a shot the script asks for.
 */
#include "platform/screen_shots.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "presenter_fakes.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using testing_fakes::FakeGraphics;
using testing_fakes::FakePatterns;

class ScreenShotsTest : public ::testing::Test {
 protected:
  // The current directory is changed for the whole process, because shots without a prefix are
  // written there.
  void SetUp() override {
    // mkdtemp writes the final name over the Xs, so this must be a writable array.
    char tmpl[] = "/tmp/vm_shots_XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_ = fs::current_path();
    fs::current_path(dir_);
    g_.Fill(0, 0, 639, 399, 1);
    text_.Feed("\x1b[32mAA");
  }
  void TearDown() override {
    // Leave the scratch directory before it is deleted, so that later tests start from one that
    // exists.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  std::string dir_;
  fs::path old_;
  FakeGraphics g_;
  FakePatterns patterns_;
  TextScreen text_;
};

TEST_F(ScreenShotsTest, PausesWriteOnlyWithAPrefixAndScriptShotsAlways) {
  ScreenShots none;
  none.Attach(&g_, &text_, &patterns_);
  EXPECT_FALSE(none.OnAtPauses());
  EXPECT_TRUE(none.Take(false));
  EXPECT_EQ(none.Count(), 0);
  EXPECT_TRUE(none.Take(true));
  // The pause before wrote nothing and used up no number, so the first script shot is 001.
  EXPECT_TRUE(fs::exists(dir_ + "/shot-001.png"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST_F(ScreenShotsTest, ComposedAndGraphicsOnlyPicturesShareTheirNumbers) {
  ScreenShots shots("c", "g");
  shots.Attach(&g_, &text_, &patterns_);
  ASSERT_TRUE(shots.Take(false));
  ASSERT_TRUE(shots.Take(true));
  RgbImage composed, graphics, want;
  ASSERT_TRUE(ReadRgbPng(dir_ + "/c-002.png", composed));
  ASSERT_TRUE(ReadRgbPng(dir_ + "/g-002.png", graphics));
  EXPECT_TRUE(fs::exists(dir_ + "/c-001.png"));
  EXPECT_TRUE(fs::exists(dir_ + "/g-001.png"));
  shots.ComposeNow(want);
  EXPECT_EQ(composed.pixels, want.pixels);
  // The text's dots are in the composed picture only.
  EXPECT_EQ(composed.At(9, 3), (Rgb{0, 255, 0}));
  // Dot (9, 3) is a set dot of the second A, which covers x 8 to 15; the graphics-only picture has
  // the page's colour 1 there.
  EXPECT_EQ(graphics.At(9, 3), g_.ShownPalette()[1]);
  EXPECT_EQ(composed.At(5, 3), graphics.At(5, 3));
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 4u) << "no temporary file is left";
}

TEST_F(ScreenShotsTest, APictureThatCannotBeWrittenIsReportedAndTheNumbersGoOn) {
  ScreenShots shots(dir_ + "/missing/c", "");
  shots.Attach(&g_, &text_, &patterns_);
  std::string error;
  EXPECT_FALSE(shots.Take(false, &error));
  EXPECT_NE(error.find("cannot write " + dir_ + "/missing/c-001.png"), std::string::npos) << error;
  fs::create_directory(dir_ + "/missing");
  // The failed picture has used number 001, so the next one is 002 even though the directory now
  // exists.
  EXPECT_TRUE(shots.Take(false));
  EXPECT_TRUE(fs::exists(dir_ + "/missing/c-002.png"));
}

}  // namespace
}  // namespace vm
