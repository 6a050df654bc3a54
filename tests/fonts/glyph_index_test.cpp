// The index file "VMTBL.TMP" and its time-stamp rule.
#include <gtest/gtest.h>

#include "font_test_util.h"
#include "fonts/glyph_files.h"

namespace vm {
namespace {

using test_support::ReadFixture;

const char* const kFont24 = "FONTS/Font24/FONT";
const char* const kIndex24 = "FONTS/Font24/VMTBL.TMP";

// One program start on the same directory tree.
struct Start {
  explicit Start(const fonttest::TempDir& dir) : console(backend), files(console, buffer.data(), dir.Root(), "FONTS\\") {
    // Indexing is part of the start, so the open counts and the output a test sees already include
    // it.
    files.BuildGlyphIndex();
  }
  // Members are initialised in this order, and it matters: the console takes the backend, and
  // files takes the console and the buffer.
  fonttest::RecordingBackend backend;
  Console console;
  GlyphBuffer buffer{};
  GlyphFiles files;
};

class GlyphIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Complete 12- and 16-dot directories, so only the 24-dot one matters.
    for (const char* d : {"FONTS/Font12/FONT", "FONTS/Font16/FONT"}) dir_.Write(d, "");
    dir_.Write(kFont24, ReadFixture("font_small.bin"));
    // A fixed time lets a test give FONT and its index equal or different stamps on purpose.
    dir_.SetTime(kFont24, 1700000000);
  }
  fonttest::TempDir dir_;
};

TEST_F(GlyphIndexTest, FirstStartScansAndWritesTheIndexWithTheFontTime) {
  Start s(dir_);
  EXPECT_EQ(s.backend.out, "");
  EXPECT_EQ(s.files.OpenCounts().combined, 3);  // 24, 16 and 12 dots
  EXPECT_EQ(dir_.Read(kIndex24), ReadFixture("vmtbl_small.bin"));
  // Equal stamps are what make the index valid at the next start, so the scan copies the time of
  // FONT instead of leaving the time of writing.
  EXPECT_EQ(dir_.TimeNs(kIndex24), dir_.TimeNs(kFont24));
  ASSERT_EQ(s.files.Index().size(), 4u);
  EXPECT_EQ(s.files.Index()[3].name, "BRAUL");
  EXPECT_EQ(s.files.Index()[3].position, 67);
}

TEST_F(GlyphIndexTest, SecondStartReadsTheIndexAndOpensFontOnlyForItsTime) {
  { Start first(dir_); }
  Start second(dir_);
  // No FONT is scanned, as the 24-, 16- and 12-dot directories each have a valid index from the
  // first start.
  EXPECT_EQ(second.files.OpenCounts().combined, 0);
  EXPECT_EQ(second.files.OpenCounts().indexFile, 3);
  ASSERT_EQ(second.files.Index().size(), 4u);
  EXPECT_TRUE(second.files.FindGlyph(4, "braul"));
  EXPECT_EQ(ImageWidth(second.files.Image()), 4);
  // The lookup is what opens FONT, to read the image at the indexed position.
  EXPECT_EQ(second.files.OpenCounts().combined, 1);
}

TEST_F(GlyphIndexTest, NanosecondsCount) {
  // utimensat takes the access time first and the modification time second; both get the extra 500
  // ns.
  struct timespec ts[2] = {{1700000000, 500}, {1700000000, 500}};
  ::utimensat(AT_FDCWD, (dir_.Root() + kFont24).c_str(), ts, 0);
  { Start first(dir_); }
  // An index stamped with whole seconds only would differ from FONT by 500 ns and be scanned anew
  // at each start.
  EXPECT_EQ(dir_.TimeNs(kIndex24), 1700000000LL * 1000000000LL + 500);
  Start second(dir_);
  EXPECT_EQ(second.files.OpenCounts().combined, 0);
}

TEST_F(GlyphIndexTest, TouchedFontIsRescannedAndTheIndexRewrittenAlike) {
  { Start first(dir_); }
  // Only this stamp changes, so the 16- and 12-dot indexes stay valid and one scan is expected.
  dir_.SetTime(kFont24, 1700000100);
  Start second(dir_);
  EXPECT_EQ(second.files.OpenCounts().combined, 1);  // the 24-dot FONT rescanned
  EXPECT_EQ(dir_.Read(kIndex24), ReadFixture("vmtbl_small.bin"));
  EXPECT_EQ(dir_.TimeNs(kIndex24), 1700000100LL * 1000000000LL);
}

TEST_F(GlyphIndexTest, WithoutThirtyTwoDotFontSizeSixUsesTwentyFour) {
  Start s(dir_);
  EXPECT_TRUE(s.files.Font32Replaced());
  EXPECT_EQ(s.files.DirCodeOfSize(6), 4);
  EXPECT_EQ(s.files.Directory(6), "Font24\\");
  EXPECT_FALSE(dir_.Exists("FONTS/Font32/VMTBL.TMP"));
  EXPECT_TRUE(s.files.FindGlyph(s.files.DirCodeOfSize(6), "SUM"));

  dir_.Write("FONTS/Font32/FONT", ReadFixture("font_small.bin"));
  // A new start is made to pick up the added directory; size 6 then has its own directory again.
  Start t(dir_);
  EXPECT_FALSE(t.files.Font32Replaced());
  EXPECT_EQ(t.files.DirCodeOfSize(6), 6);
  EXPECT_TRUE(dir_.Exists("FONTS/Font32/VMTBL.TMP"));
  EXPECT_EQ(t.files.Index().size(), 8u);
  // The four 24-dot entries come first, so the 32-dot ones begin at 4; the empty 16- and 12-dot
  // files add none.
  EXPECT_EQ(t.files.Index()[4].dirCode, 6);
}

TEST_F(GlyphIndexTest, MissingFontLeavesAnIndexThatIsNeverValid) {
  std::filesystem::remove(dir_.Root() + "FONTS/Font16/FONT");
  // The second run finds the empty index left by the first. Its time of 0 keeps it from being
  // accepted, so the missing file is reported again.
  for (int run = 0; run < 2; ++run) {
    Start s(dir_);
    EXPECT_EQ(s.backend.out, "\r\nSet \"FONTS\\Font16\\FONT\" and restart !");
    EXPECT_EQ(dir_.Read("FONTS/Font16/VMTBL.TMP"), "");
    EXPECT_EQ(dir_.TimeNs("FONTS/Font16/VMTBL.TMP"), 0);
  }
}

TEST_F(GlyphIndexTest, MissingDirectoriesAreReportedAndWorkGoesOn) {
  std::filesystem::remove_all(dir_.Root() + "FONTS/Font12");
  std::filesystem::remove_all(dir_.Root() + "FONTS/Font16");
  Start s(dir_);
  EXPECT_EQ(s.backend.out,
            "\r\nSet \"FONTS\\Font16\\FONT\" and restart !"
            "\r\nSet \"FONTS\\Font12\\FONT\" and restart !");
  // Writing an index does not create the directory for it.
  EXPECT_FALSE(dir_.Exists("FONTS/Font12"));
  EXPECT_EQ(s.files.Index().size(), 4u);
  EXPECT_FALSE(s.files.FindGlyph(1, "I41"));
}

TEST_F(GlyphIndexTest, WholeFontDirectoryMissing) {
  fonttest::TempDir empty;
  Start s(empty);
  EXPECT_TRUE(s.files.Index().empty());
  EXPECT_TRUE(s.files.Font32Replaced());
  EXPECT_FALSE(s.files.FindGlyph(4, "SUM"));
}

TEST_F(GlyphIndexTest, EntryForAGlyphThatMovedStillLeadsToIt) {
  { Start first(dir_); }
  // Same time stamp, but a 41-byte record in front: BRAUL's old position 67
  // now holds SUM's record, from which the walk goes on to BRAUL.
  std::string moved;
  // The record takes 1 length byte, 2 name bytes and an image of 8 x 4 + 6 = 38 bytes, 41 in all,
  // so SUM moves from 26 to 67.
  fonttest::AppendRecord(moved, "NW", fonttest::SolidImage(8, 8));
  moved += ReadFixture("font_small.bin");
  dir_.Write(kFont24, moved);
  dir_.SetTime(kFont24, 1700000000);
  dir_.SetTime(kIndex24, 1700000000);
  Start second(dir_);
  // The stamps agree, so the old index is taken although the contents of FONT no longer match it.
  EXPECT_EQ(second.files.OpenCounts().combined, 0);
  EXPECT_TRUE(second.files.FindGlyph(4, "BRAUL"));
  EXPECT_EQ(ImageWidth(second.files.Image()), 4);
  EXPECT_FALSE(second.files.FindGlyph(4, "NW"));  // not indexed: invisible
}

TEST_F(GlyphIndexTest, CorruptIndexRecordsAreSkipped) {
  std::string idx = ReadFixture("vmtbl_small.bin");
  idx[14] = '\x20';  // the second record claims a 32-character name
  idx += "\x03" "ABC";  // and a partial record at the end
  dir_.Write(kIndex24, idx);
  // With the stamp of FONT the damaged index is accepted and read; otherwise a scan would replace
  // it and the bad records would go untested.
  dir_.SetTime(kIndex24, 1700000000);
  Start s(dir_);
  EXPECT_EQ(s.files.OpenCounts().combined, 2);  // the 24-dot index was trusted
  // Of four records only the damaged one is lost, and the four bytes at the end add no entry.
  // Reading goes on at the right place after the bad length, so the step to the next record does
  // not depend on it.
  ASSERT_EQ(s.files.Index().size(), 3u);
  EXPECT_EQ(s.files.Index()[1].name, "");
  // The skipped entry was SUM's; its record is still in FONT, but without an entry it is not
  // looked for there.
  EXPECT_FALSE(s.files.FindGlyph(4, "SUM"));
}

TEST_F(GlyphIndexTest, ZeroTimeIsNeverValid) {
  { Start first(dir_); }
  dir_.SetTime(kFont24, 0);
  // Both stamps are equal here, which would otherwise make the index valid. Zero is the time an
  // index gets when its FONT is missing, so it has to be refused even on a match.
  dir_.SetTime(kIndex24, 0);
  Start second(dir_);
  EXPECT_EQ(second.files.OpenCounts().combined, 1);
}

}  // namespace
}  // namespace vm
