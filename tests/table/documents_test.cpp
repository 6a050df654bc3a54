// Small documents with tables, read by the formatter's reading loop: each
// text line is laid out as in a print job and the values the calculation
// macros print are compared.
#include <gtest/gtest.h>

#include "../support/fake_console.h"
#include "calc_test_support.h"
#include "format/document_reader.h"
#include "platform/console.h"

namespace vm {
namespace {

using calc_test::CalcSession;
using calc_test::LayingSink;

// Formats the whole document; returns "line:printed" for every line whose
// macros printed something, and the error text the job ended with.
std::vector<std::string> Format(CalcSession& s, const std::vector<std::string>& utf8Lines,
                                std::string* error = nullptr) {
  s.SetDocument(utf8Lines);
  test_support::FakeConsole keys;  // no key is pressed
  Console console(keys);
  DocumentReader reader(s.session->document, s.session->settings, s.state());
  LayingSink sink(s);
  FormatRangeRequest req;
  req.firstLine = 1;
  req.lastLine = static_cast<int>(utf8Lines.size());
  reader.FormatRange(req, sink, console);
  if (error) *error = s.Error();
  return sink.results;
}

TEST(Documents, CellsByNameRangesAndComputedReferences) {
  CalcSession s;
  const std::vector<std::string> doc = {
      "!Math",                                   // 1
      "!Table Prices",                           // 2
      "Item | Price | Count",                    // 3
      "pen  | 120   | 3",                        // 4
      "ink  | 80.5  | 2",                        // 5
      "pad  | 99    | =C2*2",                    // 6
      "!TableEnd",                               // 7
      "round(B2*C2+B3*C3,1)",                    // 8
      "round(SUMPRODUCT(B2..B4,C2..C4),2,10)",   // 9
      "calc(AVG(B2..B4))",                       // 10
      "@@(A(1+2))  @@(Prices:A(2,3))",           // 11
      "@FR(B3,C3)",                              // 12
      "round(MAX(C2..C4)-MIN(C2..C4))",          // 13
  };
  std::string error;
  EXPECT_EQ(Format(s, doc, &error), (std::vector<std::string>{
                                        "8:521.0",
                                        "9:   1115.00",
                                        "10:9.9833333*10",
                                        "11:ink|3",
                                        "12:161/4",
                                        "13:4",
                                    }));
  EXPECT_EQ(error, "");
}

TEST(Documents, TableAfterKei) {
  CalcSession s;
  const std::vector<std::string> doc = {
      "!Math",          // 1
      "!Table",         // 2
      "!Kei",           // 3
      "-+----+----",    // 4
      " 12 | 30 ",      // 5: row 1
      " 7  | 1.5",      // 6: row 2
      "",               // 7
      "!KeiEnd",        // 8: below level 8 a row, and the end of the rows
      "!TableEnd",      // 9
      "round(A1*B1+A2*B2,1)",           // 10
      "round(SUM(A1..B2),1)  @@(B2)",   // 11
  };
  EXPECT_EQ(Format(s, doc), (std::vector<std::string>{"10:370.5", "11:50.5|1.5"}));
}

TEST(Documents, TableLineEmptiesTheCellCache) {
  CalcSession s;
  const std::vector<std::string> doc = {
      "!Math", "!Table", "5", "!TableEnd", "round(A1)", "!Table", "7", "!TableEnd", "round(A1)",
  };
  EXPECT_EQ(Format(s, doc), (std::vector<std::string>{"5:5", "9:7"}));
  // Without the table line's call the second line would read the first
  // table's remembered value.
  CalcSession t;
  t.SetDocument(doc);
  t.state().lineNo = 5;
  EXPECT_EQ(t.Print("round(A1)"), "5");
  t.state().lineNo = 9;
  EXPECT_EQ(t.Print("round(A1)"), "5");
}

TEST(Documents, FailureStopsTheJobAfterTheLine) {
  CalcSession s;
  const std::vector<std::string> doc = {
      "!Math", "!Table", "1|x", "!TableEnd", "round(A1)", "calc(B1)", "round(A1+1)",
  };
  std::string error;
  EXPECT_EQ(Format(s, doc, &error), (std::vector<std::string>{"5:1", "6:0.0000000"}));
  EXPECT_EQ(error, "数値かセル名の誤り");
}

TEST(Documents, EnglishDocumentWithEscapes) {
  CalcSession s;
  const std::vector<std::string> doc = {
      "!Table Q",
      "2, 3",
      "!TableEnd",
      "The product is {@round(Q:A1*Q:B1)} and the ratio @{@FR(Q:A1,Q:B1)}.",
  };
  EXPECT_EQ(Format(s, doc), (std::vector<std::string>{"4:6|2/3"}));
}

}  // namespace
}  // namespace vm
