// Golden files: the expected output of a test kept as a fixture beside it.
// With VELMORA_UPDATE_GOLDENS=1 in the environment a test writes what it got
// into its golden instead of comparing (read every changed golden before
// committing it).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "files.h"

namespace vm::test_support {

inline bool UpdatingGoldens() {
  const char* u = std::getenv("VELMORA_UPDATE_GOLDENS");
  return u != nullptr && std::strcmp(u, "1") == 0;
}

// A golden file split at its "\n---\n" line: what describes the case, and
// what the test must produce.
struct GoldenParts {
  bool split = false;   // the file has the "---" line
  std::string head;     // up to the "---" line, without it
  std::string expected; // after it
  std::string Header() const { return head + "\n---\n"; }
};
inline GoldenParts SplitGolden(const std::string& all) {
  GoldenParts g;
  const size_t sep = all.find("\n---\n");
  g.split = sep != std::string::npos;
  g.head = g.split ? all.substr(0, sep) : all;
  if (g.split) g.expected = all.substr(sep + 5);
  return g;
}

#ifdef VELMORA_TEST_DIR
// Compares text with the fixture rel (tests/<folder>/fixtures/rel), or
// rewrites the fixture when goldens are being updated.
inline void ExpectGolden(const std::string& rel, const std::string& actual, const std::string& context = {}) {
  const std::string path = FixturePath(rel);
  if (UpdatingGoldens()) {
    if (!WriteFile(path, actual)) ADD_FAILURE() << "cannot write golden " << path;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing golden " << path << " (VELMORA_UPDATE_GOLDENS=1 makes it)";
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), actual) << "golden " << rel << (context.empty() ? "" : " ") << context;
}

// The same as a result: true when text matches the fixture rel (or the
// fixture was rewritten); otherwise diff names the first line that differs.
inline bool MatchesGolden(const std::string& rel, const std::string& text, std::string& diff) {
  const std::string path = FixturePath(rel);
  if (UpdatingGoldens()) return WriteFile(path, text);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    diff = "missing golden " + path + " (run with VELMORA_UPDATE_GOLDENS=1 to create it)";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string want = ss.str();
  if (want == text) return true;
  std::istringstream a(want), b(text);
  std::string la, lb;
  int line = 1;
  while (true) {
    const bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
    if (!ga && !gb) break;
    if (!ga || !gb || la != lb) {
      diff = path + " line " + std::to_string(line) + ":\n  want: " + (ga ? la : "<end>") + "\n  got:  " +
             (gb ? lb : "<end>");
      break;
    }
    ++line;
  }
  return false;
}
#endif

}  // namespace vm::test_support
