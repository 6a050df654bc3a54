// Golden tests of the layout dump. Each fixtures/layout/*.golden file holds
// one case:
//   input: <the line, UTF-8>
//   english                  lay it out in English mode
//   syntax: <Syntax= value>  e.g. 5, 3, 8
//   input-bytes: <hex>       the line as Shift-JIS bytes instead
//   missing: <characters>    characters whose glyph does not exist
//   kw: <KW>
//   doc: <definition line>   document lines above the current line (repeatable)
//   fun: <function line>     "VQFUN.VM8" entries (repeatable)
//   dict: <dictionary line>  "VQDIC.VM8" lines (repeatable)
//   ---
//   <the expected dump, or "error: <message>">
// Run with VELMORA_UPDATE_GOLDENS=1 to rewrite the part after "---"; read
// every changed dump before it is committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/golden.h"
#include "layout_test_support.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

struct GoldenCase {
  std::string path;
  std::string header;  // everything up to and including the "---" line
  std::string input;
  bool english = false;
  std::string syntax;
  int kw = 0;
  std::string inputBytes;  // "input-bytes: 61 2B 81": the line as Shift-JIS bytes
  std::string missing;     // "missing: q": characters without a glyph
  std::vector<std::string> doc, fun, dict;
  std::string expected;
};

GoldenCase ParseCase(const std::string& path) {
  GoldenCase c;
  c.path = path;
  const test_support::GoldenParts g = test_support::SplitGolden(test_support::ReadFile(path));
  const std::string& head = g.head;
  c.header = g.Header();
  c.expected = g.expected;
  std::istringstream lines(head);
  std::string line;
  while (std::getline(lines, line)) {
    auto value = [&](const char* key) -> bool {
      const std::string k = std::string(key) + ": ";
      return line.compare(0, k.size(), k) == 0;
    };
    auto rest = [&](const char* key) { return line.substr(std::string(key).size() + 2); };
    if (value("input")) c.input = rest("input");
    else if (value("input-bytes")) {
      std::istringstream hex(rest("input-bytes"));
      std::string byte;
      while (hex >> byte) c.inputBytes += static_cast<char>(std::stoi(byte, nullptr, 16));
    } else if (value("missing")) c.missing = rest("missing");
    else if (line == "english") c.english = true;
    else if (value("syntax")) c.syntax = rest("syntax");
    else if (value("kw")) c.kw = std::atoi(rest("kw").c_str());
    else if (value("doc")) c.doc.push_back(rest("doc"));
    else if (value("fun")) c.fun.push_back(rest("fun"));
    else if (value("dict")) c.dict.push_back(rest("dict"));
  }
  return c;
}

std::string RunCase(const GoldenCase& c) {
  PageSettings s = layout_test::TestSettings();
  if (!c.syntax.empty()) ApplyFormatKeys(s, "Syntax=" + c.syntax);
  if (c.kw > 0) s.KW = static_cast<uint8_t>(c.kw);
  layout_test::Session session(s);
  for (const std::string& d : c.doc) session->document.lines().push_back(hostfs::Utf8ToSjis(d));
  session->state.lineNo = session->document.LineCount() + 1;
  session->document.lines().push_back("");  // the current line itself
  for (const std::string& f : c.fun) session->functions.Add(hostfs::Utf8ToSjis(f));
  std::string dict;
  for (const std::string& d : c.dict) dict += hostfs::Utf8ToSjis(d) + "\r\n";
  session->dictionary.Parse(dict);
  session.glyphs.missingChars = c.missing;
  std::string out = c.inputBytes.empty() ? session.Dump(c.input, c.english) : session.DumpSjis(c.inputBytes, c.english);
  EXPECT_EQ(session->pool.Live(), 0u) << c.path << ": boxes left after the tree was freed";
  return out;
}

std::vector<std::string> GoldenFiles() {
  std::vector<std::string> files;
  const fs::path dir = fs::path(VELMORA_TEST_DIR) / "fixtures" / "layout";
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".golden") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(LayoutGolden, EveryCaseMatchesItsDump) {
  const bool update = test_support::UpdatingGoldens();
  const std::vector<std::string> files = GoldenFiles();
  ASSERT_GE(files.size(), 40u);
  for (const std::string& path : files) {
    const GoldenCase c = ParseCase(path);
    ASSERT_FALSE(c.input.empty() && c.inputBytes.empty()) << path << ": no input line";
    const std::string got = RunCase(c);
    if (update) {
      if (got != c.expected) {
        ASSERT_TRUE(test_support::WriteFile(path, c.header + got)) << path;
        std::printf("updated %s\n", path.c_str());
      }
      continue;
    }
    EXPECT_EQ(got, c.expected) << fs::path(path).filename().string() << "  input: " << c.input;
  }
}

}  // namespace
}  // namespace vm
