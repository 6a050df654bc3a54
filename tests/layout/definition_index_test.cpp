// The sorted definition index of a print job: the same nearest definition as
// the backward search through the document, for named texts and user
// functions, at every current line.
#include "layout/definition_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/user_functions.h"
#include "layout_test_support.h"

namespace vm {
namespace {

using layout_test::Session;

const auto kAny = [](std::string_view) { return true; };

TEST(DefinitionIndex, NearestLineAtOrAboveWithThePrefix) {
  VectorDocument doc({"!Foot=first", "text", "!Foot=second", "!Footer=other", "", "!Foot=after", "!Foo"});
  const DefinitionIndex index(doc);
  struct Case {
    const char* prefix;
    int upTo, expected;
  } cases[] = {
      {"!Foot=", 7, 6},   // the nearest of three
      {"!Foot=", 5, 3},   // a redefinition hides the one above it
      {"!Foot=", 2, 1},   // lines after the current one are not seen
      {"!Foot=", 0, 0},
      {"!Foot", 3, 3},    // a shorter prefix matches longer names too
      {"!Foot", 4, 4},
      {"!Footer=", 3, 0},  // defined only below
      {"!Foo", 7, 7},
      {"", 5, 5},          // every line begins with the empty prefix
      {"", 0, 0},
      {"tex", 7, 2},       // a text line: found without the sorted command lines
      {"tex", 1, 0},
      {"!Missing=", 7, 0},
      {"!Foot=", 100, 6},  // beyond the end
  };
  for (const Case& c : cases) EXPECT_EQ(index.Nearest(c.prefix, c.upTo, kAny), c.expected) << c.prefix << " " << c.upTo;
  // The acceptance test is applied to each candidate, nearest first.
  EXPECT_EQ(index.Nearest("!Foot=", 7, [](std::string_view l) { return l != "!Foot=after"; }), 3);
}

// The look-ups with and without the index agree on every line of a document
// with definitions above, redefinitions and definitions below.
TEST(DefinitionIndex, NamedTextsAndCallsMatchTheBackwardSearch) {
  Session s;
  s->document.lines() = {"!TL=title one",  "!f(%1)=%1+1",   "text line",      "!VeryLongName12=long",
                         "!TL=title two",  "f(x)=not a definition", "!f(%1)=%1-1", "!g(%1,%2)=%2/%1",
                         "!TLX=other",     "!Head=x+y",     "!TL=title three"};
  const char* const names[] = {"!TL", "!TLX", "!Head", "!VeryLongName12", "!VeryLongName", "f(x)", "!None"};
  const char* const calls[] = {"!f(a)", "!g(a,b)", "f(a)", "!h(a)", "!TL(a)"};
  const DefinitionIndex index(s->document);
  for (int line = 0; line <= int(s->document.lines().size()) + 1; ++line) {
    s->state.lineNo = line;
    for (const char* name : names) {
      s->ctx.definitions = nullptr;
      const std::string want = NamedText(s->ctx, name);
      s->ctx.definitions = &index;
      EXPECT_EQ(NamedText(s->ctx, name), want) << name << " at line " << line;
    }
    for (const char* call : calls) {
      s->state.errorText.clear();
      s->ctx.definitions = nullptr;
      const std::string want = ExpandCall(s->ctx, call);
      s->ctx.definitions = &index;
      EXPECT_EQ(ExpandCall(s->ctx, call), want) << call << " at line " << line;
    }
  }
  s->ctx.definitions = nullptr;
  s->state.lineNo = 11;
  EXPECT_EQ(NamedText(s->ctx, "!TL"), "title three");
  s->state.lineNo = 6;
  EXPECT_EQ(NamedText(s->ctx, "!TL"), "title two");
}

// An index of another document is not used for this one.
TEST(DefinitionIndex, AnIndexOfAnotherDocumentIsIgnored) {
  Session s;
  s->document.lines() = {"!TL=this document"};
  VectorDocument other({"!TL=other document"});
  const DefinitionIndex index(other);
  s->ctx.definitions = &index;
  s->state.lineNo = 1;
  EXPECT_EQ(NamedText(s->ctx, "!TL"), "this document");
}

}  // namespace
}  // namespace vm
