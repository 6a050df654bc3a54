// Contents and index collection: the exact lines of "Contents.src" and
// "Index.src", appending across calls, the collector of a print job, and
// the index file read back by idxsort's own reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/files.h"
#include "../support/scratch_dir.h"
#include "index/collect.h"
#include "index/idxsort.h"
#include "layout/layout_session.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

// Each test runs in a scratch directory of its own (the files are written
// to the current directory).
class CollectTest : public ::testing::Test {
 protected:
  static std::string Read(const std::string& name) { return test_support::ReadFile(name); }
  test_support::ScratchDir dir_{"collect", test_support::ScratchDir::kEnter};
};

TEST_F(CollectTest, ANewContentsFileStartsWithTheDefinitionLine) {
  EXPECT_EQ(AddContents(kContentsFileName, "1. Introduction", 3), 0);
  EXPECT_EQ(Read("Contents.src"), "!cnt(%1,%2)=linec(,11,%1  , %2)\r\ncnt(1. Introduction,3)\r\n");
  EXPECT_EQ(AddContents(kContentsFileName, "2. Methods", 10), 0);
  EXPECT_EQ(Read("Contents.src"),
            "!cnt(%1,%2)=linec(,11,%1  , %2)\r\ncnt(1. Introduction,3)\r\ncnt(2. Methods,10)\r\n");
}

TEST_F(CollectTest, ContentsTextsAreWrittenUnchanged) {
  ASSERT_EQ(AddContents(kContentsFileName, "a, b) c", -1), 0);
  EXPECT_EQ(Read("Contents.src"), "!cnt(%1,%2)=linec(,11,%1  , %2)\r\ncnt(a, b) c,-1)\r\n");
}

TEST_F(CollectTest, IndexLines) {
  struct Case {
    const char *term, *reading;
    int page, line;
    const char* written;
  } cases[] = {
      {"matrix", "", 12, 5, "matrix,matrix,12,5\r\n"},
      {"\x8d\x73\x97\xf1", "\x82\xac\x82\xe5\x82\xa4\x82\xea\x82\xc2", 3, 1,  // 行列, ぎょうれつ
       "\x8d\x73\x97\xf1,\x82\xac\x82\xe5\x82\xa4\x82\xea\x82\xc2,3,1\r\n"},
      {"a|b", "ab", 1, 20, "a|b,ab,1,20\r\n"},
      {"", "nothing", 1, 1, ""},  // an empty term writes nothing
  };
  for (const Case& c : cases) {
    fs::remove("Index.src");
    AddIndex(kIndexFileName, c.term, c.reading, c.page, c.line);
    EXPECT_EQ(Read("Index.src"), c.written) << c.term;
  }
  EXPECT_FALSE(fs::exists("Index.src"));  // the empty term did not create it
}

TEST_F(CollectTest, LongTextsAreCutToTheirFields) {
  ASSERT_EQ(AddContents(kContentsFileName, std::string(200, 'c'), 1), 0);
  EXPECT_EQ(Read("Contents.src"),
            std::string(kContentsDefinition) + "\r\ncnt(" + std::string(128, 'c') + ",1)\r\n");
  AddIndex(kIndexFileName, std::string(100, 't'), std::string(70, 'r'), 2, 3);
  EXPECT_EQ(Read("Index.src"), std::string(64, 't') + "," + std::string(64, 'r') + ",2,3\r\n");
  // A two-byte character is not split at the cut.
  fs::remove("Index.src");
  AddIndex(kIndexFileName, std::string(63, 'x') + "\x88\x9f", "", 1, 1);
  EXPECT_EQ(Read("Index.src"), std::string(63, 'x') + "," + std::string(63, 'x') + ",1,1\r\n");
}

TEST_F(CollectTest, AFileThatCannotBeWrittenIsSkipped) {
  EXPECT_NE(AddContents("NODIR\\Contents.src", "x", 1), 0);
  AddIndex("NODIR\\Index.src", "x", "", 1, 1);
  EXPECT_FALSE(fs::exists("NODIR"));
}

TEST_F(CollectTest, TheJobCollectsOnlyTheLinesItPublishes) {
  JobState job;
  Collection collection(job);
  collection.Contents("before");  // not collecting
  job.collectContents = true;
  collection.Contents("not this line");
  job.collectThisLine = true;
  job.collectPage = 4;
  job.collectLine = 9;
  collection.Contents("Heading");
  collection.Index("term", "");  // the job collects contents only
  job.collectIndex = true;
  collection.Index("term", "key");
  EXPECT_FALSE(fs::exists("Contents.src"));  // the entries wait for the job's end
  EXPECT_TRUE(collection.Flush());
  EXPECT_EQ(Read("Contents.src"), std::string(kContentsDefinition) + "\r\ncnt(Heading,4)\r\n");
  EXPECT_EQ(Read("Index.src"), "term,key,4,9\r\n");
}

// Glyph sizes for the layout: every character 12 x 24.
class FlatGlyphs : public GlyphMetrics {
 public:
  bool CharGlyph(unsigned char, bool, int, int& w, int& h, std::string&) override {
    w = 12;
    h = 24;
    return true;
  }
  bool NamedGlyph(std::string_view, int, int& w, int& h, std::string&) override {
    w = 12;
    h = 24;
    return true;
  }
};

TEST_F(CollectTest, MarksOfALaidOutLineReachTheFilesAndIdxsortReadsThem) {
  PageSettings s;
  ApplySettingsDefaults(s);
  FlatGlyphs glyphs;
  LayoutSession session(s, glyphs);
  JobState job;
  job.collectContents = job.collectIndex = job.collectThisLine = true;
  Collection collection(job);
  session.ctx.marks = &collection;
  job.collectPage = 12;
  job.collectLine = 5;
  Box* root = session.LayoutLine("contents(Matrices) index(matrix) index(determinant,det)", false);
  ASSERT_NE(root, nullptr);
  session.Free(root);
  job.collectPage = 3;
  job.collectLine = 1;
  root = session.LayoutLine("index(matrix)", false);
  session.Free(root);
  EXPECT_TRUE(collection.Flush());
  EXPECT_EQ(Read("Contents.src"), std::string(kContentsDefinition) + "\r\ncnt(Matrices,12)\r\n");
  const std::string index = Read("Index.src");
  EXPECT_EQ(index, "matrix,matrix,12,5\r\ndeterminant,det,12,5\r\nmatrix,matrix,3,1\r\n");
  std::vector<std::string> entries = idx::ReadEntries(index);
  idx::SortEntries(entries);
  EXPECT_EQ(idx::FormatIndex(entries),
            "!idx(%1,%2)=linec(34,11,%1  ,( %2))\r\nidx(determinant,(12))\r\nidx(matrix,(3,12))\r\n");
}

}  // namespace
}  // namespace vm
