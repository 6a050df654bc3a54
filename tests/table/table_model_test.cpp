// Tables in the document: table lines and names, rows, cells, references,
// ranges and the cell cache.
#include <gtest/gtest.h>

#include "calc_test_support.h"

namespace vm {
namespace {

using calc_test::CalcSession;
using calc_test::Sj;
using calc_test::U8;

// The cells of one row line.
std::vector<std::string> Cells(const std::string& utf8Row, int count) {
  CalcSession s;
  s.SetDocument({"!Table", utf8Row, "x"});
  Calc c = s.Handle();
  std::vector<std::string> out;
  for (int k = 1; k <= count; ++k) out.push_back(U8(c.CellText(k, 2)));
  return out;
}

using V = std::vector<std::string>;

TEST(CellText, SeparatorsAndBrackets) {
  EXPECT_EQ(Cells("| 12 | 3.5 | A1*B1 |", 6), (V{"", "12", "3.5", "A1*B1", "", ""}));
  EXPECT_EQ(Cells("12 | 3.5 | A1*B1", 4), (V{"12", "3.5", "A1*B1", ""}));
  EXPECT_EQ(Cells("1,2|3", 3), (V{"1", "2", "3"}));
  EXPECT_EQ(Cells("f(1,2)|3", 2), (V{"f(1,2)", "3"}));
  EXPECT_EQ(Cells("[a,b]|{c|d}|x", 3), (V{"[a,b]", "{c|d}", "x"}));
  EXPECT_EQ(Cells("(1 + 2)| (3)*2", 2), (V{"1+2", "(3)*2"}));
  // A blank after the group: the cell is not one group, only its blanks go.
  EXPECT_EQ(Cells("(1 + 2) | 3", 2), (V{"(1+2)", "3"}));
  EXPECT_EQ(Cells("1 2 3 , 4", 2), (V{"123", "4"}));
}

TEST(CellText, LeadCharacterAndEscapes) {
  // A line beginning with a blank, "!" or "'" leads with that character.
  EXPECT_EQ(Cells(" 5 | 6", 2), (V{"5", "6"}));
  EXPECT_EQ(Cells("!PageNew", 1), (V{"PageNew"}));
  EXPECT_EQ(Cells("'x|7", 2), (V{"x", "7"}));
  EXPECT_EQ(Cells("${- } | {@12.5} | a${7,8}b | x{@3}y", 4), (V{"-", "12.5", "7", "3}"}));
  EXPECT_EQ(Cells("'", 2), (V{"", ""}));
  EXPECT_EQ(Cells("", 1), (V{""}));
  EXPECT_EQ(Cells("   ", 1), (V{""}));
}

TEST(CellText, FirstCharacters128) {
  const std::string longRow = std::string(126, '1') + "|22|3";
  EXPECT_EQ(Cells(longRow, 2), (V{std::string(126, '1'), "2"}));
}

TEST(CellText, KeiLinesHaveNoCells) {
  CalcSession s;
  s.SetDocument({"!Table", "!Kei", "-+-+-", "1|2", "x"});
  Calc c = s.Handle();
  EXPECT_EQ(c.CellText(1, 2), "");
  EXPECT_TRUE(s.calc.State().blank);
  EXPECT_EQ(c.CellText(1, 3), "");
  EXPECT_EQ(c.CellText(2, 4), "2");
  EXPECT_FALSE(s.calc.State().blank);
}

TEST(FindTable, NearestAndNamed) {
  CalcSession s;
  s.SetDocument({"!Table", "1", "!TableEnd", "!Table Sales", "2", "!TableEnd", "!Table SALES", "3", "!TableEnd",
                 "x"});
  Calc c = s.Handle();
  std::string ref = "B2";
  EXPECT_EQ(c.FindTable(ref), 7);
  EXPECT_EQ(ref, "B2");
  ref = "Sales:B2";
  EXPECT_EQ(c.FindTable(ref), 4);
  EXPECT_EQ(ref, "B2");
  ref = "SALES:B2";
  EXPECT_EQ(c.FindTable(ref), 7);
  // The search starts at the current line.
  s.state().lineNo = 3;
  ref = "Sales:B2";
  EXPECT_EQ(c.FindTable(ref), 0);
  EXPECT_EQ(s.Error(), "!Table Salesがない");
  EXPECT_TRUE(s.calc.State().calcError);
  EXPECT_TRUE(s.calc.State().blank);
}

TEST(FindTable, MissingTableAndLongNames) {
  CalcSession s;
  s.SetDocument({"!Table ABCDEFGHIJ", "1", "!Table ABCDEFGHI", "2", "!TableEnd", "x"});
  EXPECT_EQ(s.Print("@@(ABCDEFGHI:A1)"), "2");
  // The key holds at most 16 characters: a name of ten is cut to nine.
  EXPECT_EQ(s.Print("@@(ABCDEFGHIJ:A1)"), "2");
  EXPECT_EQ(s.Print("@@(ABCDEFGHIJKLMNOP:A1)"), "2");
  s.SetDocument({"!Table ABCDEFGHIJ", "1", "!TableEnd", "x"});
  EXPECT_EQ(s.Print("@@(ABCDEFGHIJ:A1)"), "error: !Table ABCDEFGHIがない");
  s.SetDocument({"no table here", "x"});
  EXPECT_EQ(s.Print("@@(A1)"), "error: !Tableがない");
  EXPECT_EQ(s.Print("calc(A1)"), "error: !Tableがない");
}

TEST(RowLine, RowsAndNonRows) {
  CalcSession s;
  s.SetDocument({
      "!Table",       // 1
      "!English",     // 2: not a row
      "1",            // 3: row 1
      "",             // 4: not a row
      "!FMT KW=30",   // 5: not a row
      "!Math",        // 6: not a row
      "!PageNew",     // 7: row 2
      "'",            // 8: row 3 (no cells)
      "4",            // 9: row 4
      "!TableEnd",    // 10: row 5
      "9",            // 11
      "x",
  });
  Calc c = s.Handle();
  EXPECT_EQ(c.RowLine(1, 1), 3);
  EXPECT_EQ(c.RowLine(1, 2), 7);
  EXPECT_EQ(c.RowLine(1, 3), 8);
  EXPECT_EQ(c.RowLine(1, 4), 9);
  EXPECT_EQ(c.RowLine(1, 5), 10);  // the row after the last is "!TableEnd" itself
  EXPECT_EQ(s.Error(), "");
  EXPECT_EQ(c.RowLine(1, 6), 0);
  EXPECT_EQ(s.Error(), "表かセル名の誤り");
  EXPECT_TRUE(s.calc.State().blank);
}

TEST(RowLine, KeiBlocks) {
  const std::vector<std::string> doc = {
      "!Table",   // 1
      "!Kei",     // 2
      "-+-+-",    // 3
      "1|2",      // 4: row 1
      "3|4",      // 5: row 2
      "!KeiEnd",  // 6: row 3 below level 8, and the end
      "5|6",      // 7
      "!TableEnd",
      "x",
  };
  {
    CalcSession s;
    s.SetDocument(doc);
    Calc c = s.Handle();
    EXPECT_EQ(c.RowLine(1, 1), 4);
    EXPECT_EQ(c.RowLine(1, 2), 5);
    EXPECT_EQ(c.RowLine(1, 3), 6);
    EXPECT_EQ(c.RowLine(1, 4), 0);
    EXPECT_EQ(s.Print("calc(A1+B2)"), "5.0000000");
  }
  {
    PageSettings level8 = calc_test::DefaultSettings();
    level8.syntaxLevel = 8;
    level8.level8Rule = true;
    CalcSession s(level8);
    s.SetDocument(doc);
    Calc c = s.Handle();
    EXPECT_EQ(c.RowLine(1, 3), 7);
    EXPECT_EQ(s.Print("calc(B3)"), "6.0000000");
  }
}

TEST(RowLine, TableWithoutEndRunsToTheLastLine) {
  CalcSession s;
  s.SetDocument({"!Table", "1", "2", "3"}, 4);
  EXPECT_EQ(s.Print("calc(A3)"), "3.0000000");
  EXPECT_EQ(s.Print("calc(A4)"), "error: 表かセル名の誤り");
}

TEST(ParseRef, CornersAndRanges) {
  CalcSession s;
  s.SetDocument({"!Table", "1|2|3", "4|5|6", "7|8|9", "!TableEnd", "x"});
  Calc c = s.Handle();
  CellRect r;
  EXPECT_TRUE(c.ParseRef("b2..C3", r));
  EXPECT_EQ(r.col1, 2);
  EXPECT_EQ(r.line1, 3);
  EXPECT_EQ(r.col2, 3);
  EXPECT_EQ(r.line2, 4);
  EXPECT_TRUE(c.ParseRef("A(1+1,3)", r));
  EXPECT_EQ(r.col1, 3);
  EXPECT_EQ(r.line1, 3);
  EXPECT_EQ(r.col2, 3);
  EXPECT_TRUE(c.ParseRef("@2", r));  // below "A": column 1
  EXPECT_EQ(r.col1, 1);
  EXPECT_FALSE(c.ParseRef("A(0)", r));
  EXPECT_EQ(s.Error(), "数値かセル名の誤り");
  EXPECT_EQ(r.col1, 1);
  EXPECT_EQ(r.line1, 0);
  EXPECT_FALSE(c.ParseRef("A1..B7", r));
  EXPECT_EQ(s.Error(), "表かセル名の誤り");
  EXPECT_EQ(r.line1, 2);
  EXPECT_EQ(r.line2, 0);
  EXPECT_TRUE(c.ParseRef("", r));
  EXPECT_GT(r.col1, r.col2);
  EXPECT_EQ(c.RefText("A3"), "7");
  EXPECT_EQ(c.RefText("A1234"), "");
}

TEST(References, AfterTableEndAndByName) {
  CalcSession s;
  s.SetDocument({"!Table SALES", "10|20", "!TableEnd", "text", "!Table Sales", "1|2", "!TableEnd", "x"});
  // The nearest table line at or before the current line.
  EXPECT_EQ(s.Print("calc(A1)"), "1.0000000");
  // In a formula a name is upper-cased; as text it is kept.
  EXPECT_EQ(s.Print("calc(Sales:B1)"), "2.0000000*10");
  EXPECT_EQ(s.Print("@@(Sales:B1)"), "2");
  EXPECT_EQ(s.Print("@@(SALES:B1)"), "20");
}

TEST(CellCache, RemembersThirtyCells) {
  CalcSession s;
  std::vector<std::string> doc = {"!Table"};
  for (int i = 1; i <= 31; ++i) doc.push_back(std::to_string(i));
  doc.push_back("!TableEnd");
  doc.push_back("x");
  s.SetDocument(doc);
  std::string sum = "A1";
  for (int i = 2; i <= 30; ++i) sum += "+A" + std::to_string(i);
  EXPECT_DOUBLE_EQ(s.Eval(sum), 465);
  EXPECT_EQ(s.calc.State().cache.Size(), 30u);
  EXPECT_DOUBLE_EQ(s.Eval("A31"), 31);
  EXPECT_EQ(s.calc.State().cache.Size(), 30u);
  // Change the document under the cache: remembered cells keep their
  // value, the 31st is computed again each time.
  s.SetLine(2, "100");
  s.SetLine(32, "200");
  EXPECT_DOUBLE_EQ(s.Eval("A1"), 1);
  EXPECT_DOUBLE_EQ(s.Eval("A31"), 200);
  s.calc.ClearCellCache();
  EXPECT_DOUBLE_EQ(s.Eval("A1"), 100);
}

TEST(CellCache, FailedCellsAreNotRemembered) {
  CalcSession s;
  s.SetDocument({"!Table", "1/0", "2", "!TableEnd", "x"});
  EXPECT_DOUBLE_EQ(s.Eval("A1+A2"), 0);
  EXPECT_EQ(s.Error(), "数値かセル名の誤り");
  EXPECT_DOUBLE_EQ(s.Eval("A1"), 0);
  EXPECT_EQ(s.Error(), "数値かセル名の誤り");
  EXPECT_EQ(s.calc.State().cache.Size(), 1u);  // A2
}

}  // namespace
}  // namespace vm
