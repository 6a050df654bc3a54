// The dictionary, named texts and user functions.
#include <gtest/gtest.h>

#include <string>

#include "../support/files.h"
#include "../support/scratch_dir.h"
#include "layout/dictionary.h"
#include "layout/user_functions.h"
#include "layout_test_support.h"

namespace vm {
namespace {

using layout_test::Session;

TEST(LayoutDictionary, ParsesArgumentListsWithTheFirstCharacterAsBracket) {
  Dictionary d;
  d.Parse(
      "(alpha,$alpha)\r\n"
      "\r\n"
      "Xkey,K\r\n"
      "(averyveryverylongkey,(a,b),calc text)\r\n"
      "(only)\r\n");
  ASSERT_EQ(d.Entries().size(), 4u);
  EXPECT_EQ(d.Entries()[0].key, "alpha");
  EXPECT_EQ(d.Entries()[0].text, "$alpha");
  EXPECT_EQ(d.Entries()[0].calc, "");
  EXPECT_EQ(d.Entries()[1].key, "key");  // "X" counted as the bracket
  EXPECT_EQ(d.Entries()[1].text, "K");
  EXPECT_EQ(d.Entries()[2].key, "averyveryver");  // cut to 12
  EXPECT_EQ(d.Entries()[2].text, "a,b");         // one "(" group loses its parentheses
  EXPECT_EQ(d.Entries()[2].calc, "calc text");
  EXPECT_EQ(d.Entries()[3].text, "");
}

TEST(LayoutDictionary, KeepsAtMostFiftyEntries) {
  std::string file;
  for (int i = 0; i < 60; ++i) file += "(k" + std::to_string(i) + ",v)\r\n";
  Dictionary d;
  d.Parse(file);
  EXPECT_EQ(d.Entries().size(), 50u);
  EXPECT_EQ(d.Entries().back().key, "k49");
}

TEST(LayoutDictionary, AppliesEntriesInOrderAndTheCalculationText) {
  Dictionary d;
  d.Parse("(ab,X)\r\n(X,Y,Z)\r\n(,never)\r\n");
  std::string t = "ab+X", err;
  EXPECT_TRUE(d.ApplyDictionary(t, err));
  EXPECT_EQ(t, "Y+Y");  // the second entry sees what the first made; the empty key is skipped
  bool calculating = true;
  d.SetCalculationFlag(&calculating);
  t = "ab+X";
  EXPECT_TRUE(d.ApplyDictionary(t, err));
  EXPECT_EQ(t, "Z+Z");
  EXPECT_TRUE(err.empty());
}

TEST(LayoutDictionary, AKeyMadeOnlyByAnEarlierEntryIsReplacedToo) {
  Dictionary d;
  d.Parse("(ab,Q\x81\x40)\r\n(Q\x81\x40,R)\r\n(R,S)\r\n");
  std::string t = "1ab2", err;
  EXPECT_TRUE(d.ApplyDictionary(t, err));
  EXPECT_EQ(t, "1S2");
}

// Keys are looked for only where their bytes occur together; bytes that
// occur apart, or in another order, leave the text as it is.
TEST(LayoutDictionary, ReplacesWhereTheKeyOccursAndOnlyThere) {
  Dictionary d;
  d.Parse("(<=>,A)\r\n(->,B)\r\n(=,C)\r\n(\x83\xbf,D)\r\n");
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"<=>", "A"},
      {"x<=y>", "x<Cy>"},         // every byte of "<=>", not together
      {">-", ">-"},               // the bytes of "->" the other way round
      {"a->", "aB"},              // at the end
      {"->a", "Ba"},              // at the start
      {"\x83\xbf", "D"},        // a double-byte key
      {"\x83\x40\x82\xbf", "\x83\x40\x82\xbf"},  // its bytes in two other characters
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string t = c.text, err;
    EXPECT_TRUE(d.ApplyDictionary(t, err)) << c.text;
    EXPECT_EQ(t, c.expected) << c.text;
  }
}

TEST(LayoutDictionary, ReportsASubstitutionCutShort) {
  Dictionary d;
  d.Parse("(a,aaaaa)\r\n");
  std::string t(60, 'a'), err;
  EXPECT_FALSE(d.ApplyDictionary(t, err));
  EXPECT_EQ(err, "Err:#EXC(Params)");
}

TEST(LayoutDictionary, MissingFilesLeaveEverythingEmpty) {
  Dictionary d;
  d.Parse("(a,b)\r\n");
  FunctionList f;
  f.Add("!f(x)=x");
  EXPECT_FALSE(LoadDictionary(d, "/nonexistent-velmora-home/"));
  EXPECT_FALSE(LoadFunctions(f, "/nonexistent-velmora-home/"));
  EXPECT_TRUE(d.Entries().empty());
  EXPECT_TRUE(f.Entries().empty());
}

TEST(LayoutDictionary, FilesAUserWritesInUtf8WithLfAreRead) {
  test_support::ScratchDir home("utf8home");
  // "→" and "∞" in UTF-8, LF line ends.
  test_support::WriteFile(home.Path("VQDIC.VM8"), "(\xe2\x86\x92,$rarr )\n(\xe2\x88\x9e,$infty )\n");
  test_support::WriteFile(home.Path("VQFUN.VM8"), "!half(%1)=%1/2\n!twice(%1)=2*%1\n");
  Dictionary d;
  FunctionList f;
  ASSERT_TRUE(LoadDictionary(d, home.path() + "/"));
  ASSERT_TRUE(LoadFunctions(f, home.path() + "/"));
  ASSERT_EQ(d.Entries().size(), 2u);
  EXPECT_EQ(d.Entries()[0].key, "\x81\xa8");  // "→" in Shift-JIS
  EXPECT_EQ(d.Entries()[1].key, "\x81\x87");  // "∞"
  ASSERT_EQ(f.Entries().size(), 2u);
  EXPECT_EQ(f.Entries()[1], "!twice(%1)=2*%1");

  // A character without a Shift-JIS form leaves the file unread.
  test_support::WriteFile(home.Path("VQDIC.VM8"), "(\xf0\x9f\x98\x80,x)\n");
  EXPECT_FALSE(LoadDictionary(d, home.path() + "/"));
  EXPECT_TRUE(d.Entries().empty());
}

TEST(LayoutFunctionList, KeepsNonEmptyLinesCutTo200) {
  FunctionList f;
  f.Parse("!a(%1)=%1\r\n\r\n!b(%1)=" + std::string(300, 'x') + "\r\n");
  ASSERT_EQ(f.Entries().size(), 2u);
  EXPECT_EQ(f.Entries()[1].size(), 200u);
}

struct NamedCase {
  const char* name;
  const char* expected;
};

TEST(LayoutNamedText, NearestDefinitionAboveOrAtTheCurrentLine) {
  Session s;
  s->document.lines() = {"!Foot=far", "!Foot=near", "!Head=x+y", "!VeryLongName12=long",
                         "!Bad=" + std::string(11, '(') + "x", "current line", "!Foot=below"};
  s->state.lineNo = 6;
  const NamedCase cases[] = {
      {"!Foot", "near"},                // the nearer of two wins; the one below is not seen
      {"!Head", "x+y"},
      {"!VeryLongName12", "long"},      // more than 11 characters: a prefix match
      {"!Missing", "?!Missing"},
      {"!Bad", "?(((((((((((x"},        // the value cannot be prepared
  };
  for (const NamedCase& c : cases) EXPECT_EQ(NamedText(s->ctx, c.name), c.expected) << c.name;
  s->state.lineNo = 7;
  EXPECT_EQ(NamedText(s->ctx, "!Foot"), "below");
}

struct ExpandCase {
  const char* call;
  const char* expected;
};

TEST(LayoutExpandCall, DocumentAndFunctionFile) {
  Session s;
  s->document.lines() = {"!f(%1,%2)=%1^%2", "!g(%1)=(%1)+1", "!e(%1)=", "!noeq(%1)", "!bad(%1)=" + std::string(11, '[')};
  s->state.lineNo = 5;
  s->functions.Add("!g(%1)=hidden");
  s->functions.Add("!h(%1,%2)=%2/%1");
  s->functions.Add("!@NORM(%1)=bra(44,%1)");
  s->functions.Add("!worse(%1)=" + std::string(11, '('));
  const ExpandCase cases[] = {
      {"f(a,b)", "a^b"},
      {"f(a)", "a^"},                  // a missing argument is empty
      {"f((a,b),c)", "a,b^c"},         // an argument in parentheses loses them
      {"!f(x,y)", "x^y"},
      {"g(x)", "(x)+1"},               // the document hides the function file
      {"h(x,y)", "y/x"},
      {"e(x)", ""},                    // an empty body
      {"noeq(x)", ""},
      {"bad(x)", "?!bad()"},
      {"worse(x)", "?!worse():@BadDef."},
      {"nothing(x)", ""},              // not in the function file either
      {"!nothing(x)", "?!nothing(x)"},  // a "!" call is looked up in the document only
      {"noparen", "?!noparen:@Err."},
  };
  for (const ExpandCase& c : cases) {
    s->state.errorText.clear();
    EXPECT_EQ(ExpandCall(s->ctx, c.call), c.expected) << c.call;
    EXPECT_TRUE(s->state.errorText.empty()) << c.call;
  }
}

TEST(LayoutExpandCall, AtNamesMatchTheFunctionFileInUpperCase) {
  Session s;
  s->functions.Add("!@NORM(%1)=bra(44,%1)");
  EXPECT_EQ(ExpandCall(s->ctx, "@norm(v)"), "bra(44,v)");
  // While calculating the interpreter expands "@" names; when typesetting
  // it leaves them as ordinary calls.
  s->ctx.calculating = true;
  Box* root = s->LayoutLine("@norm(v)", false);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->kind, kBoxBrackets);
  s->Free(root);
}

TEST(LayoutExpandCall, LevelFourNeedsTheBang) {
  PageSettings st = layout_test::TestSettings();
  ApplyFormatKeys(st, "Syntax=4");
  Session s(st);
  s->document.lines() = {"!g(%1)=%1+1"};
  s->state.lineNo = 1;
  s->functions.Add("!g(%1)=file");
  EXPECT_EQ(ExpandCall(s->ctx, "!g(x)"), "x+1");
  EXPECT_EQ(ExpandCall(s->ctx, "g(x)"), "?g(x)");  // no "!" added: not looked up
}

TEST(LayoutExpandCall, ParameterSubstitutionCutShort) {
  Session s;
  s->document.lines() = {"!big(%1)=%1%1%1%1%1%1"};
  s->state.lineNo = 1;
  EXPECT_EQ(ExpandCall(s->ctx, "big(" + std::string(60, 'x') + ")"), "");
  EXPECT_EQ(s->state.errorText, "Err:#EXC(Params)");
}

TEST(LayoutExpandCall, RefusesBeyondEightyLevels) {
  Session s;
  s->document.lines() = {"!f(%1)=%1"};
  s->state.lineNo = 1;
  s->ctx.depth = 81;
  EXPECT_EQ(ExpandCall(s->ctx, "f(x)"), "");
  EXPECT_EQ(s->state.errorText, "Err:Syntax#L");
  EXPECT_TRUE(s->state.stopFlag);
}

TEST(LayoutExpandCall, SelfReferenceStopsWithTheDepthError) {
  Session s;
  s->document.lines() = {"!f(%1)=f(%1)f(%1)", "!T=a !T"};
  s->state.lineNo = 2;
  for (const char* line : {"f(x)", "!T", "a+f(f(f(x)))"}) {
    EXPECT_EQ(s->LayoutLine(line, false), nullptr) << line;
    EXPECT_EQ(s->state.errorText, "Err:Syntax#L") << line;
    EXPECT_EQ(s->pool.Live(), 0u);
  }
}

}  // namespace
}  // namespace vm
