// The figure element record, the figure in memory and the reading of the
// figure files (".FIG", ".VMX", ".TXT", ".NAM"), with tiny byte fixtures
// written to a scratch directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/figure_records.h"
#include "../support/scratch_dir.h"
#include "figure/figure_files.h"
#include "figure/figure_model.h"

namespace vm {
namespace {

// A scratch directory of its own for each test.
class FigureFilesTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  void Write(const std::string& name, const std::string& bytes) const { dir_.Write(name, bytes); }
  // The tests that depend on an absent file, such as no .NAM beside C.VMX, need this directory to
  // start empty. GoogleTest builds a new fixture object for each test, so files written by another
  // test cannot turn up here.
  test_support::ScratchDir dir_{"figure"};
};

// Takes the fields in the order in which they lie in the file, whereas the support function wants
// the code first and the part last. For a text element (code 1), x2 holds the number of its text,
// counted from 1, so Record(2, 7, 8, 1, 2, 0) shows text 2 at (7, 8).
std::string Record(int part, int x1, int y1, int code, int x2, int y2) {
  return test_support::FigureRecord(code, x1, y1, x2, y2, part);
}

// The capacity is set well above the element count of the fixtures, so a read stops early only
// where a test sets a small capacity itself.
Figure Roomy() {
  Figure f;
  f.capacity = 5000;
  return f;
}

TEST(FigureElementTest, DecodesLittleEndianFieldsAtTheirOffsets) {
  // The code takes a single byte at offset 6, so x2 and y2 start at the odd offsets 7 and 9. The
  // words are signed: FF FF gives -1 and 00 80 gives -32768, while 90 01 gives 0x0190.
  const uint8_t bytes[11] = {0x05, 0x00, 0x34, 0x12, 0xFF, 0xFF, 0x08, 0x00, 0x80, 0x90, 0x01};
  const FigureElement e = DecodeFigureElement(bytes);
  EXPECT_EQ(e.part, 5);
  EXPECT_EQ(e.x1, 0x1234);
  EXPECT_EQ(e.y1, -1);
  EXPECT_EQ(e.code, 8);
  EXPECT_EQ(e.x2, -32768);
  EXPECT_EQ(e.y2, 0x0190);
  uint8_t back[11] = {};
  EncodeFigureElement(e, back);
  // The explicit length of 11 matters because the record contains zero bytes; a string built from
  // the pointer alone would end at the second byte.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 11), std::string(reinterpret_cast<const char*>(bytes), 11));
}

TEST(FigureElementTest, LineCodesGiveStyleAndThickness) {
  // Line codes come in pairs from 3 up, the odd one for thickness 1 and the even one for thickness
  // 3. The style is (code - 3) / 2 rounded down, so code 8 is style 2 with thickness 3, and
  // LineCode(2, 3) must lead back to 8.
  struct Case {
    int code, style, thickness;
  } cases[] = {{3, 0, 1}, {4, 0, 3}, {5, 1, 1}, {6, 1, 3}, {7, 2, 1}, {8, 2, 3}, {9, 3, 1}, {10, 3, 3}};
  for (const Case& c : cases) {
    FigureElement e;
    e.code = uint8_t(c.code);
    EXPECT_TRUE(e.IsLine());
    EXPECT_EQ(e.LineStyle(), c.style) << c.code;
    EXPECT_EQ(e.Thickness(), c.thickness) << c.code;
    EXPECT_EQ(FigureElement::LineCode(c.style, c.thickness), c.code);
  }
  FigureElement text;
  text.code = 1;
  EXPECT_TRUE(text.IsText());
  EXPECT_FALSE(text.IsLine());
}

TEST(FigureModelTest, ElementCapacityFollowsFreeMemory) {
  // The first 24576 bytes are held back, the rest is capped and rounded down, then 20 bytes come
  // off and 11 go to each element. With 1000 bytes to spare this is 972 / 11 = 88; without the
  // rounding it would be 980 / 11 = 89, so the case catches a missing rounding step.
  struct Case {
    size_t free, capacity;
  } cases[] = {
      {0, 0},
      {24576, 0},
      {24576 + 36, 1},                        // 36 -> 32 - 20 = 12 -> 1
      {24576 + 1000, (992 - 20) / 11},        // rounded down to 992
      {24576 + 65000, (64992 - 20) / 11},     // 65000 is rounded down too
      {10 * 1024 * 1024, (64992 - 20) / 11},  // at most 65000 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(ElementCapacity(c.free), c.capacity) << c.free;
}

TEST(FigureModelTest, NewPartAndFindPart) {
  Figure f = Roomy();
  FigureElement line;
  line.part = 1;
  f.elements.push_back(line);
  FigureElement text;
  text.code = 1;
  text.part = 2;  // text elements do not use a part
  text.x2 = 1;
  f.elements.push_back(text);
  f.texts.push_back("a");
  // Part 1 belongs to the line and the 2 in the text element does not count, so 2 is the lowest
  // free number. NewPart also names the part after its number.
  EXPECT_EQ(f.NewPart(), 2);
  EXPECT_EQ(f.partNames[2], "2");
  f.partNames[7] = "WHEEL";
  f.partNames[9] = "WHEEL";
  // When two parts share a name, the higher number wins. The 0 for an unknown name is also the
  // number of a real part, so a caller cannot tell the two apart by the result alone.
  EXPECT_EQ(f.FindPart("WHEEL"), 9);
  EXPECT_EQ(f.FindPart("NONE"), 0);
  // Occupies each number from 1 to 255, after which NewPart has nothing left to give and falls
  // back to part 0.
  for (int p = 1; p < 256; ++p) {
    FigureElement e;
    e.part = int16_t(p);
    f.elements.push_back(e);
  }
  EXPECT_EQ(f.NewPart(), 0);
  EXPECT_EQ(f.partNames[0], "0");
}

TEST_F(FigureFilesTest, ReadsElementsTextsAndPartNames) {
  Write("A.FIG", Record(0, 10, 20, 3, 30, 40) + Record(0, 5, 6, 1, 1, 0) + Record(2, 0, 0, 6, 100, 0) +
                     Record(2, 7, 8, 1, 2, 0));
  // The file has no marker between texts and names: the two text elements claim the first two
  // lines, and the names follow from part 0 on. The blank line is therefore part 1, and WHEEL is
  // part 2.
  Write("A.VMX", "x^2\r\nalpha\r\nFRAME\r\n\r\nWHEEL\r\n");
  Figure f = Roomy();
  std::vector<std::string> progress;
  const FigureReadResult r = ReadFigureFiles(Path("A.FIG"), f, [&](const std::string& s) { progress.push_back(s); });
  ASSERT_TRUE(r.read);
  EXPECT_EQ(r.elements, 4u);
  EXPECT_EQ(r.texts, 2u);
  ASSERT_EQ(f.elements.size(), 4u);
  EXPECT_EQ(f.elements[2].code, 6);
  EXPECT_EQ(f.texts, (std::vector<std::string>{"x^2", "alpha"}));
  EXPECT_EQ(f.partNames[0], "FRAME");
  EXPECT_EQ(f.partNames[2], "WHEEL");
  EXPECT_TRUE(f.TextsConsistent());
  EXPECT_FALSE(f.saved);
  // The figure keeps the path without its extension, whether the caller passed one, as here, or
  // left it out, as other tests do.
  EXPECT_EQ(f.fileName, Path("A"));
  EXPECT_TRUE(progress.empty());  // fewer than ten of each
}

TEST_F(FigureFilesTest, TextsWrittenInUtf8WithLfAreRead) {
  Write("U.FIG", Record(0, 10, 20, 1, 1, 0) + Record(2, 0, 0, 3, 9, 9));
  Write("U.VMX", "\xe8\xbb\xb8\n\nWHEEL\n");  // the text "軸", then the part names
  Figure f = Roomy();
  const FigureReadResult r = ReadFigureFiles(Path("U"), f);
  ASSERT_TRUE(r.read);
  EXPECT_EQ(f.texts, (std::vector<std::string>{"\x8e\xb2"}));  // in Shift-JIS
}

TEST_F(FigureFilesTest, AnOddLengthElementFileIgnoresItsLastBytes) {
  // 23 bytes: two whole records and one byte.
  Write("ODD.FIG", Record(0, 1, 1, 3, 2, 2) + Record(0, 3, 3, 4, 4, 4) + std::string(1, '\x07'));
  Write("ODD.VMX", "");
  Figure f = Roomy();
  const FigureReadResult r = ReadFigureFiles(Path("ODD"), f);
  ASSERT_TRUE(r.read);
  EXPECT_EQ(f.elements.size(), 2u);
}

TEST_F(FigureFilesTest, TxtIsAcceptedAndNamIsReadWhenTheTextsEnd) {
  Write("B.FIG", Record(0, 0, 0, 1, 1, 0) + Record(3, 0, 0, 3, 9, 9));
  Write("B.TXT", "only\r\n");  // ends after the texts
  // Names in this file also count from part 0, one to a line, with no texts before them: BASE is
  // 0, the two blank lines are 1 and 2, and LEG is 3.
  Write("B.NAM", "BASE\r\n\r\n\r\nLEG\r\n");
  Figure f = Roomy();
  const FigureReadResult r = ReadFigureFiles(Path("B"), f);
  ASSERT_TRUE(r.read);
  EXPECT_TRUE(r.namesFromNam);
  EXPECT_EQ(f.texts, (std::vector<std::string>{"only"}));
  EXPECT_EQ(f.partNames[0], "BASE");
  EXPECT_EQ(f.partNames[3], "LEG");
}

TEST_F(FigureFilesTest, MissingNamLeavesTheNamesAlone) {
  Write("C.FIG", Record(4, 0, 0, 3, 9, 9));
  Write("C.VMX", "");
  Figure f = Roomy();
  // The .VMX ends at once and there is no .NAM, so no name line exists that could replace this
  // entry.
  f.partNames[4] = "KEPT";
  const FigureReadResult r = ReadFigureFiles(Path("C"), f);
  ASSERT_TRUE(r.read);
  EXPECT_FALSE(r.namesFromNam);
  EXPECT_EQ(f.partNames[4], "KEPT");
}

TEST_F(FigureFilesTest, ALabelFileShorterThanTheTextsGivesEmptyTexts) {
  Write("D.FIG", Record(0, 0, 0, 1, 1, 0) + Record(0, 0, 0, 1, 2, 0) + Record(0, 0, 0, 1, 3, 0));
  Write("D.VMX", "first\r\n");
  Figure f = Roomy();
  const FigureReadResult r = ReadFigureFiles(Path("D"), f);
  ASSERT_TRUE(r.read);
  // Three text elements meet one line. The read still succeeds, and empty strings fill places 2
  // and 3 so that each element's text number has an entry.
  EXPECT_EQ(r.textsMissing, 2u);
  EXPECT_EQ(f.texts, (std::vector<std::string>{"first", "", ""}));
  EXPECT_TRUE(f.TextsConsistent());
}

TEST_F(FigureFilesTest, MissingFilesAreReportedWithTheQuotedName) {
  Write("E.FIG", Record(0, 0, 0, 3, 1, 1));  // no text file at all
  Figure f = Roomy();
  // E has its element file but no text file, and NOFIG has neither; both give the same message.
  for (const char* name : {"E", "NOFIG"}) {
    const FigureReadResult r = ReadFigureFiles(Path(name), f);
    EXPECT_FALSE(r.read) << name;
    EXPECT_EQ(r.message, "\"" + Path(name) + "\"" + kFigureMissingMessage);
  }
  // The element file of E exists, yet none of its records may reach the figure when the read
  // fails.
  EXPECT_TRUE(f.elements.empty());
}

TEST_F(FigureFilesTest, ReadingTwiceAppendsWithNewPartsAndTextNumbers) {
  Write("T.FIG", Record(0, 0, 0, 3, 1, 1) + Record(1, 0, 0, 3, 2, 2) + Record(1, 5, 5, 1, 1, 0) +
                     Record(2, 0, 0, 4, 3, 3));
  Write("T.VMX", "label\r\n\r\nONE\r\nTWO\r\n");
  Figure f = Roomy();
  ASSERT_TRUE(ReadFigureFiles(Path("T"), f).read);
  ASSERT_TRUE(ReadFigureFiles(Path("T"), f).read);
  ASSERT_EQ(f.elements.size(), 8u);
  EXPECT_EQ(f.elements[4].part, 0);  // part 0 stays 0
  EXPECT_EQ(f.elements[5].part, 3);  // 1 -> 3, the lowest number neither copy uses
  EXPECT_EQ(f.elements[6].part, 3);
  EXPECT_EQ(f.elements[7].part, 4);  // 2 -> 4
  EXPECT_EQ(f.elements[6].x2, 2);    // the second copy's text follows the first's
  EXPECT_EQ(f.texts, (std::vector<std::string>{"label", "label"}));
  // The name lines follow the renumbering: the line for part 1 of the file lands in entry 3 on the
  // second read, and the line for part 2 in entry 4.
  EXPECT_EQ(f.partNames[3], "ONE");
  EXPECT_EQ(f.partNames[4], "TWO");
  EXPECT_TRUE(f.TextsConsistent());
}

TEST_F(FigureFilesTest, NewPartsNeverMergeWithPartsOfTheFigureBeingRead) {
  Figure f = Roomy();
  FigureElement old;
  old.part = 1;
  f.elements.push_back(old);
  // Part 1 clashes with the element already present and needs a new number, while part 2 is free
  // in the figure and stays. Giving part 1 the number 2 would join two separate parts of the file
  // into one.
  Write("M.FIG", Record(1, 0, 0, 3, 1, 1) + Record(2, 0, 0, 3, 1, 1));
  Write("M.VMX", "");
  ASSERT_TRUE(ReadFigureFiles(Path("M"), f).read);
  EXPECT_EQ(f.elements[1].part, 3);  // not 2, which the new figure uses itself
  EXPECT_EQ(f.elements[2].part, 2);
}

TEST_F(FigureFilesTest, AFullElementListLeavesTheRestUnread) {
  Write("F.FIG", Record(0, 0, 0, 3, 1, 1) + Record(0, 0, 0, 3, 2, 2) + Record(0, 0, 0, 3, 3, 3));
  Write("F.VMX", "");
  Figure f;
  f.capacity = 2;
  const FigureReadResult r = ReadFigureFiles(Path("F"), f);
  EXPECT_TRUE(r.elementListFull);
  EXPECT_EQ(f.elements.size(), 2u);
}

TEST_F(FigureFilesTest, TheTextListStopsAt200AndDropsTextsWithoutRoom) {
  Figure f = Roomy();
  for (int k = 1; k <= 199; ++k) {
    // Element and text must be added together: element k carries k in x2 and its text sits at
    // index k - 1. That leaves room for exactly one more text.
    FigureElement e;
    e.code = 1;
    e.x2 = int16_t(k);
    f.elements.push_back(e);
    f.texts.push_back("t" + std::to_string(k));
  }
  Write("G.FIG", Record(0, 0, 0, 1, 1, 0) + Record(0, 0, 0, 1, 2, 0) + Record(5, 0, 0, 3, 1, 1));
  // Both text lines must be consumed even though only new1 fits. The five blank lines are then
  // parts 0 to 4 and FIVE is part 5; if new2 were left in the stream, each name would move up by
  // one.
  Write("G.VMX", "new1\r\nnew2\r\n\r\n\r\n\r\n\r\n\r\nFIVE\r\n");
  const FigureReadResult r = ReadFigureFiles(Path("G"), f);
  EXPECT_TRUE(r.textListFull);
  EXPECT_EQ(r.textsDropped, 1u);
  EXPECT_EQ(f.texts.size(), 200u);
  EXPECT_EQ(f.texts.back(), "new1");
  EXPECT_EQ(f.partNames[5], "FIVE");  // the unread text does not count as a part name
  EXPECT_TRUE(f.TextsConsistent());
}

TEST_F(FigureFilesTest, LongLinesAreCutToTheirFields) {
  Write("L.FIG", Record(0, 0, 0, 1, 1, 0) + Record(0, 0, 0, 3, 1, 1));
  // A text keeps 80 bytes and a part name 8. The rest of a long line is thrown away, since
  // otherwise the remaining 220 bytes would be taken for the name of part 0.
  Write("L.VMX", std::string(300, 'x') + "\r\nABCDEFGHIJ\r\n");
  Figure f = Roomy();
  ASSERT_TRUE(ReadFigureFiles(Path("L"), f).read);
  EXPECT_EQ(f.texts[0], std::string(80, 'x'));
  EXPECT_EQ(f.partNames[0], "ABCDEFGH");
}

TEST(FigureFilesBytesTest, TextFileHoldsTextsThenPartNames) {
  Figure f = Roomy();
  FigureElement line, text;
  text.code = 1;
  f.elements = {line, text, line, text};
  f.elements[1].x2 = 1;
  f.elements[3].x2 = 2;
  f.elements[2].part = 5;
  f.texts = {"a", "b"};
  f.partNames[0] = "MAIN";
  f.partNames[5] = "WHEEL";
  // Unnamed parts 1 to 4 still get a blank line, because a name is found again only by its
  // position. The list ends with part 5, the highest in use.
  EXPECT_EQ(TextFileBytes(f), "a\r\nb\r\nMAIN\r\n\r\n\r\n\r\n\r\nWHEEL\r\n");
  EXPECT_EQ(ElementFileBytes(f).size(), 44u);
}

TEST_F(FigureFilesTest, WrittenBytesReadBackTheSameFigure) {
  Figure f = Roomy();
  FigureElement a, b;
  a.part = 3;
  a.x1 = -5;
  a.y1 = 399;
  a.code = 9;
  a.x2 = 639;
  b.code = 1;
  b.x2 = 1;
  f.elements = {a, b};
  f.texts = {"sqrt(x)"};
  f.partNames[3] = "AXIS";
  Write("R.FIG", ElementFileBytes(f));
  // Both files must come from the same figure, as the reader uses the number of text elements to
  // find where the names begin. Here that is one text, three blank lines for parts 0 to 2, then
  // AXIS.
  Write("R.VMX", TextFileBytes(f));
  Figure g = Roomy();
  ASSERT_TRUE(ReadFigureFiles(Path("R"), g).read);
  EXPECT_EQ(g.elements, f.elements);
  EXPECT_EQ(g.texts, f.texts);
  EXPECT_EQ(g.partNames[3], "AXIS");
}

TEST(FigureFilesMalformedTest, BrokenStreamsKeepTheFigureConsistent) {
  // Element bytes, text bytes: every one must read without harm and leave
  // a figure whose text elements and texts agree.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {std::string(10, '\x01'), "x\r\n"},                 // shorter than a record
      {Record(0, 0, 0, 1, 77, 0), ""},                     // a text number from nowhere
      {Record(-9, 0, 0, 3, 0, 0) + Record(999, 0, 0, 3, 0, 0), "\r\r\n\n"},  // parts out of range
      {Record(0, 0, 0, 0, 0, 0) + Record(0, 0, 0, 255, 0, 0), "a\rb\nc"},    // unknown codes
      {std::string(11 * 3, '\xFF'), std::string(1000, '\n')},
      {Record(0, 0, 0, 1, 1, 0), std::string("\x81", 1)},  // a lone lead byte
  };
  for (const auto& c : cases) {
    // Opening a buffer of size 0 may fail, depending on the C library, so e can be null for the
    // empty case. This is why the close below is guarded and success is not demanded there.
    std::FILE* e = fmemopen(const_cast<char*>(c.first.data()), c.first.size(), "rb");
    std::string texts = c.second;
    // An empty text needs a real stream, so a one-byte buffer is opened with "w+", which starts
    // with no content and reports the end at the first read. Otherwise the stream reads directly
    // from the local copy, which has to live until the stream is closed.
    std::FILE* t = texts.empty() ? fmemopen(nullptr, 1, "w+") : fmemopen(texts.data(), texts.size(), "rb");
    ASSERT_NE(t, nullptr);
    Figure f = Roomy();
    const FigureReadResult r = ReadFigureStreams(e, t, {}, f);
    if (e) std::fclose(e);
    std::fclose(t);
    if (!c.first.empty()) {
      EXPECT_TRUE(r.read);
    }
    EXPECT_TRUE(f.TextsConsistent());
    // Parts index the name table, so -9, 999 and the -1 decoded from FF FF must all be brought
    // into 0 to 255 or left out.
    for (const FigureElement& el : f.elements) EXPECT_TRUE(el.part >= 0 && el.part <= 255);
  }
}

}  // namespace
}  // namespace vm
