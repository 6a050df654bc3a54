// The calculation macros, laid out as parts of text lines: what each one
// prints, and integer macro arguments that are formulas.
#include <gtest/gtest.h>

#include "../support/golden.h"
#include "calc_test_support.h"
#include "layout/dictionary.h"
#include "layout/layout_dump.h"
#include "layout/user_functions.h"

namespace vm {
namespace {

using calc_test::CalcSession;
using calc_test::Sj;

const std::vector<std::string> kTable = {
    "!Table Sales",
    "100, 200",
    "300, 400",
    "!TableEnd",
    "!Table",
    "3 | 1",
    "5 | 2",
    "7 | 3",
    "!TableEnd",
    "the line being formatted",
};

struct PrintCase {
  const char* line;
  const char* printed;  // the texts the macros printed, "|" between them; or "error: ..."
};

const PrintCase kPrintCases[] = {
    {"calc(2/3)", "6.6666667*10^(-1)"},
    {"calc(2/3,1)", "7*10^(-1)"},
    {"calc(2/3,0)", "7*10^(-1)"},
    {"calc(-2/3,1)", "-7*10^(-1)"},
    {"calc(0.96,1)", "10*10^(-1)"},
    {"calc(15)", "1.5000000*10"},
    {"calc(2)", "2.0000000"},
    {"calc(0)", "0.0000000"},
    {"calc(1/3,12)", "3.33333333333*10^(-1)"},
    {"calc(1/3,40)", "3.33333333333*10^(-1)"},
    {"calc(1/3,2)", "3.3*10^(-1)"},
    {"calc(12345678)", "1.2345678*10^(7)"},
    {"calc(A1+B3)", "6.0000000"},
    {"@FP(2/3,3)", "6.67*10^(-1)"},
    {"@fp(2/3,3)", "6.67*10^(-1)"},
    {"calcp(2/3)", " 6.6666667E-01"},
    {"calcp(-2/3,1)", "-7E-01"},
    {"round(2/3,2,6)", "  0.67"},
    {"round(2/3)", "1"},
    {"round(2.5)", "3"},
    {"round(-2.5)", "-3"},
    {"round(1/3,12)", "0.3333333333"},
    {"round(1/3,2,40)", "                0.33"},
    {"@ROUND(7/8,2)", "0.88"},
    {"@round(SUM(A1..A3)/3,1,5)", "  5.0"},
    {"roundp(KW,0,4)", "  30"},
    {"@FR(2.5,0.75)", "10/3"},
    {"@FR(0.5)", "1/2"},
    {"@FR(A1,B3)", "1"},
    {"@FR(1,3000000000)", "3.3333333333*10^(-10)"},
    {"@@(B2)", "2"},
    {"@@(A3)", "7"},
    {"@@(Sales:B2)", "400"},
    {"@@(A(3,2))", "3"},
    {"@@(B(1+1))", "2"},
    {"@@(sales:B2)", "error: !Table salesがない"},
    {"@@(B9)", "error: 表かセル名の誤り"},
    {"if(0,a,b)", "b"},
    {"if(1,a,b)", "a"},
    {"if(-1,a,b)", "b"},
    {"if(A1>4,big,small)", "small"},
    {"@IF(A2>4,big,small)", "big"},
    {"if(XYZ,a,b)", "b"},  // the failure of the condition is not reported
    {"@RANK(5,A1..A3)", ""},  // outside a calculation an ordinary name
    {"calc(@RANK(5,A1..A3))", "2|2.0000000"},
    {"calc(@RANK(7,A1..A3))", "1|1.0000000"},
    {"calc(@RANK(5,A1..A3,1))", "2|2.0000000"},
    {"calc(@RANK(3,A1..A3,1))", "1|1.0000000"},
    {"calc(@RANK(4,A1..B3))", "3|3.0000000"},
    {"@MID(ABCDE,2,3)", "BCD"},
    {"@MID(ABCDE,4,9)", "DE"},
    {"@MID(ABCDE,0,2)", "AB"},
    {"@MID(ABCDE,2)", ""},
    {"@MID(あいうえ,2,2)", "いう"},
    {"@MID(あいうえ,2,2,1)", "  "},
    {"@MID(あいうえ,3,4,1)", "いう"},
    {"@MID(aあい,2,3,1)", "あ "},
    {"@NOW(1)", "1994"},
    {"@NOW(2)", "3"},
    {"@NOW(3)", "9"},
    {"@NOW(4)", "3"},
    {"@NOW(5)", "13"},
    {"@NOW(6)", "45"},
    {"@NOW(7)", "7"},
    {"@NOW(9)", "0"},
    {"@now(0)", "0"},
    {"calc(XYZ)", "error: 数値かセル名の誤り"},
    {"calc(1/0)", "error: 数値かセル名の誤り"},
    {"calc(10^40)", "error: オーバーフロー"},
    {"@FR(1,0)", "error: オーバーフロー"},
    {"calc(round(2/3,2)*3)", "0.67|2.0100000"},
    {"calc(round(2/3,2,8)+1)", "0.67|1.6700000"},
    {"calc(calc(2/3,2)*3)", "6.7*10^(-1)|2.0100000"},
    {"calc(@@(B2)*10)", "2|2.0000000*10"},
    {"calc(if(A1>2,10,20))", "10|1.0000000*10"},
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.line; }

class CalcMacros : public ::testing::TestWithParam<PrintCase> {};

TEST_P(CalcMacros, Prints) {
  CalcSession s;
  s.SetDocument(kTable);
  EXPECT_EQ(s.Print(GetParam().line), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(Lines, CalcMacros, ::testing::ValuesIn(kPrintCases));

TEST(CalcMacros, PageNumberInThePrintersFont) {
  CalcSession s;
  s.state().page.pageCounter = 7;
  EXPECT_EQ(s.Print("roundp(PG)"), "7");
  Box* root = s.session->LayoutLine(Sj("roundp(PG)"), false);
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->B, nullptr);
  // Laid out in English mode: one printer-font character.
  EXPECT_EQ(root->B->kind, kBoxChar);
  EXPECT_EQ(root->B->Text(), "7");
  EXPECT_EQ(root->Text(), "");
  s.session->Free(root);
}

TEST(CalcMacros, ResultBoxHasTheTextsSize) {
  CalcSession s;
  Box* root = s.session->LayoutLine(Sj("calc(2)"), false);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->kind, kBoxSequence);
  ASSERT_NE(root->B, nullptr);
  EXPECT_EQ(root->width, root->B->width);
  EXPECT_GT(root->width, 0);
  EXPECT_EQ(root->height, Bottom(root->B) - Top(root->B) + 1);
  s.session->Free(root);
}

TEST(CalcMacros, EscapedInEnglishLines) {
  CalcSession s;
  s.SetDocument(kTable);
  EXPECT_EQ(s.Print("Total: {@calc(SUM(A1..A3),2)} units", true), "1.5*10");
  EXPECT_EQ(s.Print("Page @{roundp(PG+1)}", true), "1");
}

// Integer arguments of other macros that are formulas.
TEST(EvalIntFormulas, MacroArguments) {
  CalcSession s;
  s.SetDocument(kTable);
  Box* root = s.session->LayoutLine(Sj("spc(KW*2)"), false);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->width, 60);
  s.session->Free(root);

  // gx(n, t) places t at KW * n / 2 from the line's left edge.
  root = s.session->LayoutLine(Sj("gx(A1+1,x)"), false, 4, 0);
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->C, nullptr);
  EXPECT_EQ(root->C->x, 30 * 4 / 2);
  s.session->Free(root);

  // A formula that fails takes the default and leaves no error behind.
  root = s.session->LayoutLine(Sj("spc(XYZ+1)"), false);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->width, 0);
  EXPECT_EQ(s.Error(), "");
  s.session->Free(root);

  EXPECT_EQ(s.Print("spc(KW*2000)"), "error: Err: Overflow.");
}

TEST(EvalIntFormulas, CalculationFlagIsRestored) {
  CalcSession s;
  s.SetDocument(kTable);
  Box* root = s.session->LayoutLine(Sj("spc(A2)+2*3"), false);
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(s.ctx().calculating);
  // Laid out after the argument was calculated: outside a calculation "*"
  // before a digit prints as the times sign.
  ASSERT_NE(root->C, nullptr);
  EXPECT_EQ(root->C->Text(), "$times");
  s.session->Free(root);
}

// The program's own dictionary and function file: a text line is prepared
// for typesetting before "calc" sees its argument, yet ">=" and the times
// sign still calculate.
TEST(StarterFiles, DictionaryKeysCalculate) {
  CalcSession s;
  ASSERT_TRUE(LoadDictionary(s.session->dictionary, VELMORA_SOURCE_DIR "/data"));
  ASSERT_TRUE(LoadFunctions(s.session->functions, VELMORA_SOURCE_DIR "/data"));
  s.SetDocument({"!Table", "4 | 2×3", "!TableEnd", "x"});
  EXPECT_EQ(s.Print("calc(3>=2)"), "1.0000000");
  EXPECT_EQ(s.Print("if(A1>=4,yes,no)  if(A1<>4,yes,no)"), "yes|no");
  EXPECT_EQ(s.Print("calc(2×3)"), "6.0000000");
  EXPECT_EQ(s.Print("round(6÷4,1)"), "1.5");
  EXPECT_EQ(s.Print("round(B1+π,3)"), "9.142");
  EXPECT_EQ(s.Print("round(sin(PI/2)+ABS(-3))"), "4");
  EXPECT_EQ(s.Print("spc(KW×2)"), "");
}

// The printed result as the layout builds it: a kBoxSequence box without text
// whose B is the result laid out as a formula.
TEST(CalcMacroLayout, GoldenDumps) {
  const struct {
    const char* line;
    const char* golden;
  } cases[] = {
      {"calc(2/3)", "calc_two_thirds.golden"},
      {"x+@FR(1,3)", "fraction_after_x.golden"},
  };
  for (const auto& c : cases) {
    CalcSession s;
    Box* root = s.session->LayoutLine(Sj(c.line), false);
    ASSERT_NE(root, nullptr) << c.line;
    test_support::ExpectGolden(c.golden, DumpLayout(root), c.line);
    s.session->Free(root);
  }
}

}  // namespace
}  // namespace vm
