// Cells that depend on themselves, deep and wide chains of references, large
// ranges, and the counting rules over mixed cells: exact messages, bounded
// work, no crash.
#include <gtest/gtest.h>

#include <string>

#include "calc_test_support.h"

namespace vm {
namespace {

using calc_test::CalcSession;

const char kBadNumber[] = "数値かセル名の誤り";

struct CycleCase {
  std::vector<std::string> rows;  // table rows
  const char* line;
};

TEST(CircularReferences, EndWithBadNumber) {
  const CycleCase cases[] = {
      {{"A1+1"}, "calc(A1)"},
      {{"1+A1"}, "calc(A1)"},
      {{"B1*2 | A1+1"}, "calc(A1)"},
      {{"B1 | C1 | D1 | A1"}, "calc(C1)"},
      {{"1", "2", "SUM(A1..A3)"}, "calc(A3)"},
      {{"1", "2", "SUM(A1..A3)"}, "calc(SUM(A1..A3))"},
      {{"1", "2", "AVG(A1..A3)"}, "round(MAX(A1..A3))"},
      {{"@RANK(A1,A1..A2)", "3"}, "calc(A1)"},
      {{"SUMFN(A1..A2,SQR)", "3"}, "calc(A1)"},
      {{"@@(A(B1)) | A1"}, "calc(A1)"},
      {{"2", "A1+A2"}, "calc(A2)"},
      {{"A2", "A1"}, "round(A1)  round(A2)"},
  };
  for (const CycleCase& c : cases) {
    CalcSession s;
    std::vector<std::string> doc = {"!Table"};
    doc.insert(doc.end(), c.rows.begin(), c.rows.end());
    doc.push_back("!TableEnd");
    doc.push_back("x");
    s.SetDocument(doc);
    EXPECT_EQ(s.Print(c.line), std::string("error: ") + kBadNumber) << c.line << " / " << c.rows[0];
    // Nothing of the failed run stays behind.
    EXPECT_TRUE(s.calc.State().active.empty());
    EXPECT_FALSE(s.calc.State().abort);
    EXPECT_EQ(s.calc.State().evalDepth, 0);
  }
}

TEST(CircularReferences, OtherCellsStillWork) {
  CalcSession s;
  s.SetDocument({"!Table", "A1+1", "5", "!TableEnd", "x"});
  EXPECT_EQ(s.Print("round(A2*2)"), "10");
  // An "if" condition that fails only chooses the second text.
  EXPECT_EQ(s.Print("if(A1,yes,no)"), "no");
  EXPECT_EQ(s.Print("round(A2+1)"), "6");
}

TEST(CircularReferences, LayoutRecursionThroughCellTexts) {
  CalcSession s;
  s.SetDocument({"!Table", "@@(A1)", "!TableEnd", "x"});
  EXPECT_EQ(s.Print("calc(A1)"), "error: Err:Syntax#L");
}

TEST(CircularReferences, ClearedCellFailureDoesNotStopTheJob) {
  CalcSession s;
  s.SetDocument({"!Table", "@@(A1)", "5", "!TableEnd", "x"});
  // The first cell's layout fails; SUM clears that failure, and with it the
  // formatter's stop flag that the failure raised.
  const std::string printed = s.Print("round(SUM(A1..A2))");
  ASSERT_FALSE(s.printed.empty()) << printed;
  EXPECT_EQ(s.printed.back(), "5");
  EXPECT_EQ(s.Error(), "");
  EXPECT_FALSE(s.state().stopFlag);
}

TEST(DeepReferences, RunningTotalOverManyRows) {
  CalcSession s;
  std::vector<std::string> doc = {"!Table", "1 | 1"};
  for (int k = 2; k <= 400; ++k) doc.push_back(std::to_string(k) + " | B" + std::to_string(k - 1) + "+A" + std::to_string(k));
  doc.push_back("!TableEnd");
  doc.push_back("x");
  s.SetDocument(doc);
  // B400 = 1 + 2 + ... + 400, through a chain of 400 cells.
  EXPECT_EQ(s.Print("round(B400)"), "80200");
}

TEST(DeepReferences, ChainsBeyondTheLimitFail) {
  CalcSession s;
  // A1 -> B1 -> A2 -> B2 -> ... -> A999: about 2000 cells deep.
  std::vector<std::string> doc = {"!Table"};
  for (int k = 1; k < 999; ++k) doc.push_back("B" + std::to_string(k) + " | A" + std::to_string(k + 1));
  doc.push_back("1 | 1");
  doc.push_back("!TableEnd");
  doc.push_back("x");
  s.SetDocument(doc);
  EXPECT_EQ(s.Print("round(A1)"), std::string("error: ") + kBadNumber);
  EXPECT_TRUE(s.calc.State().active.empty());
  // From row 600 on the chain is about 800 cells deep: within the limit.
  EXPECT_EQ(s.Print("round(A600)"), "1");
}

TEST(DeepReferences, FanOutIsBounded) {
  CalcSession s;
  std::vector<std::string> doc = {"!Table"};
  for (int k = 1; k < 80; ++k) doc.push_back("A" + std::to_string(k + 1) + "+A" + std::to_string(k + 1));
  doc.push_back("1");
  doc.push_back("!TableEnd");
  doc.push_back("x");
  s.SetDocument(doc);
  // 2^79 needs more cell evaluations than one formula may cause.
  EXPECT_EQ(s.Print("calc(A1)"), std::string("error: ") + kBadNumber);
  // Near the end of the chain the remembered cells carry it.
  EXPECT_EQ(s.Print("round(A70)"), "1024");
}

TEST(LargeRanges, TwentySixBy999) {
  CalcSession s;
  std::vector<std::string> doc = {"!Table"};
  for (int row = 1; row <= 999; ++row) {
    std::string line;
    for (int col = 0; col < 26; ++col) line += (col ? "," : "") + std::to_string(row % 10);
    doc.push_back(line);
  }
  doc.push_back("!TableEnd");
  doc.push_back("x");
  s.SetDocument(doc);
  // Each column holds 0..9 repeated: 999 rows sum to 4495 per column.
  EXPECT_EQ(s.Print("round(SUM(A1..Z999))"), "117000");
  EXPECT_EQ(s.Print("round(COUNT(A1..Z999))"), "25974");
  EXPECT_EQ(s.Print("round(AVG(A1..Z999),4)"), "4.5045");
  EXPECT_EQ(s.Print("round(MAX(A1..Z999)-MIN(A1..Z999))"), "9");
  EXPECT_EQ(s.Print("calc(@RANK(9,A1..Z999))"), "1|1.0000000");
  EXPECT_EQ(s.Print("calc(@RANK(8,A1..Z999))"), "2601|2.6010000*10^(3)");
  // A row number has at most three digits: Z1001 is Z100.
  EXPECT_EQ(s.Print("round(SUM(A1..Z1001))"), "11700");
}

// Cells 1, 2, empty, abc, 5 in A1..A5.
TEST(Counting, MixedCells) {
  struct {
    const char* formula;
    const char* printed;
  } cases[] = {
      {"round(SUM(A1..A5),4)", "8.0000"},      {"round(COUNT(A1..A5))", "4"},
      {"round(PURECOUNT(A1..A5))", "3"},       {"round(AVG(A1..A5),4)", "2.0000"},
      {"round(PUREAVG(A1..A5),4)", "2.6667"},  {"round(MAX(A1..A5))", "5"},
      {"round(ISNUMBER(A1..A5))", "0"},        {"round(ISERR(A1..A5))", "1"},
      {"round(ISNA(A3))", "1"},                {"round(MAX(A1..A5,A3))", "5"},
      {"round(SUMFN(A1..A3,SQR))", "5"},       {"round(GCD(A1..A5))", "error: 数値かセル名の誤り"},
      {"round(GCD(A1..A3,A5))", "1"},          {"round(LCM(A1,A2,A5))", "10"},
      {"round(VAR(A1..A5),4)", "3.5000"},      {"round(PUREVAR(A1..A5),4)", "2.8889"},
      {"round(SUMPRODUCT(A1..A5,A1..A5))", "30"},
  };
  CalcSession s;
  s.SetDocument({"!Table", "1", "2", "   ", "abc", "5", "!TableEnd", "x"});
  for (const auto& c : cases) EXPECT_EQ(s.Print(c.formula), c.printed) << c.formula;
}

TEST(Counting, NonRowLinesInsideARange) {
  CalcSession s;
  s.SetDocument({"!Table", "1 | 10", "!English", "3 | 30", "", "!FMT KW=30", "5 | 50", "!Math", "!TableEnd", "x"});
  EXPECT_EQ(s.Print("round(COUNT(A1..A3))"), "3");
  EXPECT_EQ(s.Print("round(AVG(A1..A3))"), "3");
  EXPECT_EQ(s.Print("round(SUMPRODUCT(A1..A3,B1..B3))"), "350");
  EXPECT_EQ(s.Print("round(SUMFN(A1..A3,EXP),4)"), "171.2170");
  EXPECT_EQ(s.Print("calc(@RANK(3,A1..A3,1))"), "2|2.0000000");
}

TEST(Limits, FormulaTextsAndNesting) {
  CalcSession s;
  s.SetDocument({"x"});
  EXPECT_EQ(s.Print("calc(1/0.00000000001)"), "error: 数値かセル名の誤り");
  EXPECT_EQ(s.Print("round(1/0.0000000001)"), "10000000000");
  EXPECT_EQ(s.Print("round(" + std::string(9, '(') + "1" + std::string(9, ')') + ")"), "1");
  EXPECT_EQ(s.Eval(std::string(12, '(') + "1" + std::string(12, ')')), 0);
  EXPECT_EQ(s.Error(), "Too Many Nest '(,{,['");
  // A formula text is taken up to 200 characters.
  std::string longSum;
  for (int i = 0; i < 60; ++i) longSum += "1000+";
  EXPECT_DOUBLE_EQ(s.Eval(longSum), 40000);
  EXPECT_EQ(s.Error(), "");
  // More operators than the layout nests fail as a syntax error.
  std::string deep = "1";
  for (int i = 0; i < 90; ++i) deep += "+1";
  EXPECT_EQ(s.Eval(deep, -1), -1);
  EXPECT_EQ(s.Error(), "Err:Syntax#L");
}

}  // namespace
}  // namespace vm
