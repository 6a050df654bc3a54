/*
 * Checks the index sorter at two levels. The IdxSort tests pass text through reading, sorting and
 * formatting, or call the comparison directly, and pin down ordering, merging of pages and the
 * size limits. The IdxSortRun tests drive the whole command with files held in memory and a
 * console that collects its bytes, so that the exit status, the messages and the files left behind
 * can be compared. The last group repeats parts of this with real files in a scratch directory
 * that is made the current one.
 */
#include "index/idxsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "../support/files.h"
#include "../support/hostile_text.h"
#include "../support/scratch_dir.h"
#include "util/visible_text.h"

namespace vm::idx {
namespace {

namespace fs = std::filesystem;

const std::string kGyoretsu = "\x8D\x73\x97\xF1";            // 行列
const std::string kGyoretsuYomi = "\x82\xAC\x82\xE5\x82\xA4\x82\xEA\x82\xC2";  // ぎょうれつ
const std::string kA = "\x82\xA0";                            // あ
const std::string kHeader = "!idx(%1,%2)=linec(34,11,%1  ,( %2))\r\n";

using test_support::ReadFile;
using test_support::ReadFixture;

// Sorts and formats a whole input text.
std::string SortText(const std::string& text) {
  // The sort has to come before the formatting, because FormatIndex merges the pages of a term
  // only where its entries are neighbours.
  std::vector<std::string> entries = ReadEntries(text);
  SortEntries(entries);
  return FormatIndex(entries);
}

// In-memory files; a name listed in failWrites cannot be written.
class MemoryFiles : public IndexFiles {
 public:
  // A missing name returns false with the reader untouched, whereas an empty file returns true
  // after feeding no bytes. RunIdxsort sees these as different results, although it reports both
  // in the same way.
  bool Read(const std::string& name, EntryReader& reader) override {
    auto it = files.find(name);
    if (it == files.end()) return false;
    reader.Feed(it->second);
    reader.Finish();
    return true;
  }
  // The refusal comes before the map is changed, so a failed write leaves an earlier file of that
  // name as it was.
  bool Write(const std::string& name, const std::string& bytes) override {
    if (name == failWrite) return false;
    files[name] = bytes;
    return true;
  }
  std::map<std::string, std::string> files;
  std::string failWrite;
};

LocaleEncoding Sjis() { return LocaleEncoding::FromLocaleName("ja_JP.SJIS"); }

TEST(IdxSort, GoldenDocument) {
  EXPECT_EQ(SortText(ReadFixture("basic_Index.src")), ReadFixture("basic_Index1.src"));
}

TEST(IdxSort, EdgeCases) {
  struct Case {
    const char* what;
    std::string input, output;
  };
  // The common start of a line, term and reading, so that the first case adds only page and line.
  // Its pages 12, 3, 12 come out as 3,12,12: they are sorted as numbers and the repeated 12 is
  // kept.
  const std::string g = kGyoretsu + "," + kGyoretsuYomi + ",";
  const Case cases[] = {
      {"pages of one term merge, duplicates stay", g + "12,1\r\n" + g + "3,2\r\n" + g + "12,3\r\n",
       "idx(" + kGyoretsu + ",(3,12,12))\r\n"},
      {"no reading: sorted by the term", "b,,1,1\r\na,,2,1\r\n", "idx(a,(2))\r\nidx(b,(1))\r\n"},
      {"the shorter reading first", "x,abc,1,1\r\ny,ab,1,1\r\n", "idx(y,(1))\r\nidx(x,(1))\r\n"},
      {"\"|\" is part of the term", "a|b,k,1,1\r\n", "idx(a|b,(1))\r\n"},
      {"equal keys sort by page as a number", "t,k,10,1\r\nt,k,9,1\r\n", "idx(t,(9,10))\r\n"},
      {"a bracketed field loses its brackets", "(a,b),(k),(3),1\r\n", "idx(a,b,(3))\r\n"},
      {"bytes compare unsigned", "z,\x82\xA0,1,1\r\ny,a,2,1\r\n", "idx(y,(2))\r\nidx(z,(1))\r\n"},
      {"LF and lone CR end lines too", "b,,1,1\na,,2,1\rc,,3,1", "idx(a,(2))\r\nidx(b,(1))\r\nidx(c,(3))\r\n"},
      {"an entry without a term is left out", "\r\n,k,4,1\r\nt,,5,1\r\n", "idx(t,(5))\r\n"},
      {"terms are grouped only when adjacent", "a,1,1,1\r\nb,2,2,1\r\na,3,3,1\r\n",
       "idx(a,(1))\r\nidx(b,(2))\r\nidx(a,(3))\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(SortText(c.input), kHeader + c.output) << c.what;
}

TEST(IdxSort, EqualEntriesKeepTheQuicksortOrder) {
  // All three compare equal (same reading, same page); the partitioning
  // leaves them as B, A, C.
  std::vector<std::string> e = {"(A,k,1)", "(B,k,1)", "(C,k,1)"};
  // A stable sort would leave A, B, C here. The order of equal entries is visible in the written
  // index, so replacing the algorithm by another sort would change the output.
  SortEntries(e);
  EXPECT_EQ(e, (std::vector<std::string>{"(B,k,1)", "(A,k,1)", "(C,k,1)"}));
}

TEST(IdxSort, Compare) {
  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {"(t,ab,1)", "(t,abc,1)", -1}, {"(t,abc,1)", "(t,ab,1)", 1}, {"(t,,1)", "(s,,1)", 1},
      {"(,,1)", "(a,,1)", -1},       {"(,,1)", "(,,1)", 0},        {"(t,k,2)", "(t,k,10)", -1},
      {"(t,k,x)", "(t,k,0)", 0},     {"(a,k,1)", "(b,k,1)", 0},
  };
  for (const auto& c : cases) {
    // Only the sign of the result counts, so it is reduced to -1, 0 or 1 first. Pages compare as
    // numbers: 2 comes before 10, although as text it would come after, and a page that is no
    // number, such as x, equals 0.
    const int r = Compare(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(IdxSort, LinesAndEntriesHaveTheirCapacities) {
  // A line is read up to 128 bytes and the entry cut to 128 with its "(".
  std::vector<std::string> e = ReadEntries(std::string(200, 'a') + "\r\nb\r\n");
  // Two entries and not three: the 72 bytes beyond the first line's limit are dropped and do not
  // become an entry of their own.
  ASSERT_EQ(e.size(), 2u);
  // The bracket and 127 letters fill the 128 bytes, which leaves no room for the closing bracket
  // that the short entry has.
  EXPECT_EQ(e[0], "(" + std::string(127, 'a'));
  EXPECT_EQ(e[1], "(b)");
  // The output line is cut to 128 bytes without splitting a character.
  EXPECT_EQ(SortText(std::string(200, 'a')), kHeader + "idx(" + std::string(124, 'a') + "))\r\n");
  std::string kana;
  for (int i = 0; i < 100; ++i) kana += kA;
  std::string want;
  // After the 4 bytes of "idx(" there is room for 124, which is 62 characters of two bytes. The
  // closing "))" is added after the cut and does not count towards the 128.
  for (int i = 0; i < 62; ++i) want += kA;
  EXPECT_EQ(SortText(kana), kHeader + "idx(" + want + "))\r\n");
}

TEST(IdxSort, PagesBeyondTheLineAreDroppedWhole) {
  std::string in;
  for (int p = 100; p <= 160; ++p) in += "T,k," + std::to_string(p) + ",1\r\n";
  std::string pages = "100";
  // The start "idx(T,(" takes 7 bytes, page 100 takes 3 and the 29 further pages take 4 each with
  // their comma: 7 + 3 + 116 = 126. Page 130 would bring the line to 130 bytes, so it and the
  // later pages are left out.
  for (int p = 101; p <= 129; ++p) pages += "," + std::to_string(p);
  const std::string line = "idx(T,(" + pages;
  ASSERT_EQ(line.size(), 126u);  // ",130" would not fit in 128
  EXPECT_EQ(SortText(in), kHeader + line + "))\r\n");
}

TEST(IdxSort, OnlyTheFirst5000LinesAreRead) {
  std::string in;
  char buf[32];
  for (int i = 6000; i >= 1; --i) {  // descending, so the kept ones are 6000..1001
    std::snprintf(buf, sizeof buf, "T%04d,,%d,1\r\n", i, i);
    in += buf;
  }
  const std::string out = SortText(in);
  std::string want = kHeader;
  // The terms have no reading and sort by their own bytes; the four digits with leading zeros make
  // that the same as number order. If the limit were applied after sorting, T0001 to T5000 would
  // remain instead.
  for (int i = 1001; i <= 6000; ++i) {
    std::snprintf(buf, sizeof buf, "idx(T%04d,(%d))\r\n", i, i);
    want += buf;
  }
  EXPECT_EQ(out, want);
}

TEST(IdxSort, BinaryInputNeverBreaks) {
  std::string bin;
  // The formula gives the same bytes on each run, so a failure can be repeated. The tail adds NUL
  // bytes, a two-byte lead directly before a line end, unbalanced brackets and a lead byte as the
  // very last one.
  for (int i = 0; i < 20000; ++i) bin += static_cast<char>((i * 7919 + i / 13) & 0xFF);
  bin += std::string(3, '\0') + "\x88" + "\r\n(((((,,,]]]\r\n\x81";
  const std::string out = SortText(bin);
  EXPECT_EQ(out.compare(0, kHeader.size(), kHeader), 0);
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
}

TEST(IdxSortRun, ConsoleMessagesAndFiles) {
  MemoryFiles files;
  files.files["Index.src"] = "b,,2,1\r\na,,1,1\r\n";
  StringSink sink;
  LocaleOut console(sink, Sjis());
  // Without arguments the names are Index.src for the input and Index1.src for the output.
  EXPECT_EQ(RunIdxsort({}, files, console), 0);
  EXPECT_EQ(files.files["Index1.src"], kHeader + "idx(a,(1))\r\nidx(b,(2))\r\n");
  EXPECT_EQ(sink.text,
            "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x81\x46" "Index.src\n"
            "\x83\x5C\x81\x5B\x83\x67\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42.....\n"
            "\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x81\x46" "Index1.src\n"
            "OK\n");
}

TEST(IdxSortRun, MissingOrEmptyInputLeavesTheOutputAlone) {
  const std::string notFound =
      "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x81\x46" "IN.SRC\n"
      "IN.SRC \x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42\n"
      "\x83\x70\x83\x58\x82\xC6\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xF0\x8A\x6D\x82\xA9\x82\xDF\x82\xC4"
      "\x89\xBA\x82\xB3\x82\xA2\x81\x42\n";
  // A missing input and an empty one give the same message and status 0. OUT.SRC must survive
  // both, so the output may not be touched before the input has yielded something.
  for (bool present : {false, true}) {
    MemoryFiles files;
    if (present) files.files["IN.SRC"] = "";
    files.files["OUT.SRC"] = "keep";
    StringSink sink;
    LocaleOut console(sink, Sjis());
    EXPECT_EQ(RunIdxsort({"IN.SRC", "OUT.SRC"}, files, console), 0);
    EXPECT_EQ(sink.text, notFound);
    EXPECT_EQ(files.files["OUT.SRC"], "keep");
  }
}

TEST(IdxSortRun, AWriteFailureIsReportedAndFails) {
  MemoryFiles files;
  files.files["Index.src"] = "a,,1,1\r\n";
  files.failWrite = "Index1.src";
  StringSink sink;
  LocaleOut console(sink, Sjis());
  EXPECT_EQ(RunIdxsort({}, files, console), 1);
  const std::string tail =
      "Index1.src\n"
      "Index1.src \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\n";
  // Without this check a shorter text would make the subtraction below wrap around, and substr
  // would throw instead of the test failing cleanly.
  ASSERT_GE(sink.text.size(), tail.size());
  EXPECT_EQ(sink.text.substr(sink.text.size() - tail.size()), tail);
  EXPECT_EQ(sink.text.find("OK"), std::string::npos);
}

TEST(IdxSortRun, NamesAreShownWithoutTheirControlBytes) {
  for (const auto& h : test_support::HostileTexts()) {
    for (const LocaleEncoding& enc : {Sjis(), LocaleEncoding::FromLocaleName("C.UTF-8")}) {
      for (bool present : {false, true}) {
        MemoryFiles files;
        if (present) files.files[h.bytes] = "a,,1,1\r\n";
        files.failWrite = h.bytes + "1";  // reported by its name too
        StringSink sink;
        LocaleOut console(sink, enc);
        // With the input present, the run gets as far as the refused write and returns 1; without
        // it, the run ends at the missing input with status 0.
        EXPECT_EQ(RunIdxsort({h.bytes, h.bytes + "1"}, files, console), present ? 1 : 0);
        // The message names the file that failed: the output, whose name ends in an added 1, or
        // the input. The space after the name is where the message text begins.
        EXPECT_NE(sink.text.find(h.shown + (present ? "1 " : " ")), std::string::npos)
            << h.what << ": " << sink.text;
        if (enc.kind == OutEncoding::kUtf8) {
          EXPECT_EQ(test_support::RawControls(sink.text), "") << h.what;
        } else {
          std::string lines = sink.text;
          // The console's own line ends are control bytes too, so they are taken out before the
          // rest is required to be visible.
          lines.erase(std::remove(lines.begin(), lines.end(), '\n'), lines.end());
          EXPECT_TRUE(IsVisibleSjis(lines)) << h.what << ": " << sink.text;
        }
      }
    }
    // Refused as its own output, by its name too.
    MemoryFiles files;
    files.files[h.bytes] = "a,,1,1\r\n";
    StringSink sink;
    LocaleOut console(sink, Sjis());
    // The same name for both must be refused before anything else is printed, as the text has to
    // start with that name, and the input must keep its bytes.
    EXPECT_EQ(RunIdxsort({h.bytes, h.bytes}, files, console), 1);
    EXPECT_EQ(sink.text.compare(0, h.shown.size(), h.shown), 0) << h.what << ": " << sink.text;
    EXPECT_EQ(files.files[h.bytes], "a,,1,1\r\n");
  }
}

TEST(IdxSortRun, ArgumentsAreCutTo32) {
  MemoryFiles files;
  // The 40 letters are cut to 32 and so find the file stored under the shorter name; the output
  // name loses its 33rd letter in the same way.
  const std::string longName(40, 'N');
  files.files[std::string(32, 'N')] = "a,,1,1\r\n";
  StringSink sink;
  LocaleOut console(sink, Sjis());
  EXPECT_EQ(RunIdxsort({longName, std::string(33, 'O')}, files, console), 0);
  EXPECT_EQ(files.files.count(std::string(32, 'O')), 1u);
}

// The real files, through the host file layer, in a temporary directory.
class IdxSortHostTest : public ::testing::Test {
 protected:
  // Has to stay before dir_, which is initialised from it. Entering the directory lets the tests
  // use plain relative names.
  test_support::ScratchDir scratch_{"idxsort", test_support::ScratchDir::kEnter};
  const std::string dir_ = scratch_.path();
};

TEST_F(IdxSortHostTest, SortsTheFixtureFromDisk) {
  scratch_.Write("INDEX.SRC", ReadFixture("basic_Index.src"));
  HostIndexFiles files;
  StringSink sink;
  LocaleOut console(sink, Sjis());
  EXPECT_EQ(RunIdxsort({}, files, console), 0);  // "Index.src" finds "INDEX.SRC"
  EXPECT_EQ(ReadFile(dir_ + "/Index1.src"), ReadFixture("basic_Index1.src"));
}

TEST_F(IdxSortHostTest, WriteErrorsOnDisk) {
  scratch_.Write("Index.src", "a,,1,1\r\n");
  HostIndexFiles files;
  StringSink sink;
  LocaleOut console(sink, Sjis());
  // The backslash separates directories here, and the output fails because NODIR does not exist.
  EXPECT_EQ(RunIdxsort({"Index.src", "NODIR\\OUT.SRC"}, files, console), 1);
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(RunIdxsort({"Index.src", "\\dev\\full"}, files, console), 1);  // the disk is full
  }
  fs::create_directory("ADIR");
  // The name differs from ADIR in case only. It is matched to the directory, which cannot be
  // written as a file; without that match a new file adir could be created and the run would
  // succeed.
  EXPECT_EQ(RunIdxsort({"Index.src", "adir"}, files, console), 1);
  EXPECT_EQ(RunIdxsort({"missing.src"}, files, console), 0);
}

}  // namespace
}  // namespace vm::idx
