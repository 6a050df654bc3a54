// One table of formulas with their values or error texts, evaluated against
// a small table in the document:
//
//   A B C          D (empty)  E
//   1 2 3                     abc
//   4 5 6                     =A1+1
//   7 8 9                     2.5
#include <gtest/gtest.h>

#include <cmath>

#include "calc_test_support.h"

namespace vm {
namespace {

using calc_test::CalcSession;

// kCases reads this during its own start-up initialisation; both sit in one translation unit,
// where initialisation follows definition order, so kPi is set first.
const double kPi = std::acos(-1.0);

struct Case {
  const char* formula;
  // Compared even when an error is expected, so a failing row must state the result left behind,
  // which is 0 in every such row.
  double value;
  const char* error;  // UTF-8; "" = no error
};

const char kBadNumber[] = "数値かセル名の誤り";
// Differs from kBadNumber by where the lookup fails. A5 lies past the table and finds no line,
// while A4 lands on "!TableEnd" itself, whose text is then read as a formula and is no number.
const char kBadTable[] = "表かセル名の誤り";
// Covers results too small as well as too large: 10^26 passes, but 10^31 and 10^(-27) both end
// here. Whole-number functions reach it sooner, past 2147483647, as TRUNC(2147483648) shows.
const char kOverflow[] = "オーバーフロー";
const char kBadInput[] = "入力誤りか未入力";

// Row n stands on document line n+1. Column D is blank and E1 is text because the list functions
// treat them differently: COUNT(A1..E3) skips the blanks but takes the text, 9+3 = 12, and
// PURECOUNT drops the text too, giving 11. Changing a cell shifts many expected values below.
const std::vector<std::string> kDocument = {
    "!Table",
    "1 | 2 | 3 |   | abc",
    "4 | 5 | 6 |   | =A1+1",
    "7 | 8 | 9 |   | 2.5",
    "!TableEnd",
    "the line being formatted",
};

// Some values need working out. Powers bind to the right, so 2^3^2 is 2^9 = 512. A divisor as
// small as 1E-11 is refused like zero. FACT rounds its argument, so 4.6 gives 5! = 120. VAR
// divides by the count and VARS by one less: 1,2,3,4 has squared deviations summing to 5, hence
// 5/4 and 5/3. COVAR also divides by the count, (9+0+9)/3 = 6. SUMFN takes blank cells as 0, so
// EXP over D1..D3 adds 1 three times.
const Case kCases[] = {
    // Operators and their binding.
    {"2^3^2", 512, ""},
    {"8/4/2", 1, ""},
    {"9-4-3", 2, ""},
    {"2+3*4", 14, ""},
    {"12\\4", 3, ""},
    {"3>2", 1, ""},
    {"3>=3", 1, ""},
    {"3<>3", 0, ""},
    {"2<=1", 0, ""},
    {"2=2", 1, ""},
    {"1+2>2", 1, ""},
    {"-2^2", -4, ""},
    {"(-2)^3", -8, ""},
    {"(-2)^0.5", 0, kBadNumber},
    {"0^0", 1, ""},
    {"0^3", 0, ""},
    {"2^(-1)", 0.5, ""},
    {"5/0", 0, kBadNumber},
    {"5/0.00000000001", 0, kBadNumber},
    {"1E21/2", 0, kBadNumber},
    {"sqrt(16)", 4, ""},
    {"root(27,3)", 3, ""},
    {"root(8,0)", 0, kBadNumber},
    {"sqrt(-4)", 0, kBadNumber},
    {"sqrt(0)", 0, ""},
    {"$pi", kPi, ""},
    {"$times", 1, ""},
    {"2*$times*3", 6, ""},
    {"5!", 120, ""},
    {"0!", 1, ""},
    {"12!", 479001600, ""},
    {"13!", 0, kOverflow},
    {"2 3", 6, ""},
    {"7(2)", 14, ""},
    {"(2)(3)", 6, ""},
    {"CalcOn", 0, ""},
    {"1E16*1E15", 0, kOverflow},
    {"10^31", 0, kOverflow},
    {"10^26", 1e26, ""},
    {"10^(-27)", 0, kOverflow},
    {"1,2", 0, kBadNumber},
    {"=3+4", 7, ""},
    {" 12.5 ", 12.5, ""},
    {"-1.5E+3", -1500, ""},
    {"3.3333333333*10^(-1)", 0.33333333333, ""},
    // Constants and settings names.
    {"PI", kPi, ""},
    {"E", std::exp(1.0), ""},
    {"DEG*180", kPi, ""},
    {"KW", 30, ""},
    {"EW*2", 36, ""},
    {"PRINTER", 2, ""},
    {"NECPR+NECNM+EPSON", 3, ""},
    // Cells, ranges and names.
    {"A1+B2", 6, ""},
    {"c3", 9, ""},
    {"a1*2", 2, ""},
    {"E2", 2, ""},
    {"E3*2", 5, ""},
    {"D1", 0, ""},
    {"E1", 0, kBadNumber},
    {"A1234", 0, kBadTable},
    {"A4", 0, kBadNumber},
    {"A5", 0, kBadTable},
    {"A0", 0, kBadNumber},
    {"XYZ", 0, kBadNumber},
    {"FOO(2)", 0, kBadInput},
    {"SALES:B2", 0, "!Table SALESがない"},
    {"(A1..C3)", 0, ""},
    // Unary functions.
    {"ABS(-3)", 3, ""},
    {"abs(2-5)", 3, ""},
    {"SIN PI/2", 1, ""},
    {"SIN(PI/2)", 1, ""},
    {"COS(0)", 1, ""},
    {"ATAN(1)*4", kPi, ""},
    {"ASIN(1)", kPi / 2, ""},
    {"ASIN(-1)", -kPi / 2, ""},
    {"ASIN(0.25)", std::asin(0.25), ""},
    {"ACOS(-1)", kPi, ""},
    {"ACOS(1)", 0, ""},
    {"ACOS(0.25)", std::acos(0.25), ""},
    {"ACOS(-0.75)", std::acos(-0.75), ""},
    {"ACOS(2)", 0, kBadNumber},
    {"ASIN(-1.5)", 0, kBadNumber},
    {"EXP(1)", std::exp(1.0), ""},
    {"EXP(80)", 0, kOverflow},
    {"EXP(1000)", 0, kOverflow},
    {"EXP(1000)-EXP(1000)", 0, kOverflow},
    {"FACT(12)", 479001600, ""},
    {"FACT(-3)", 1, ""},
    {"FACT(4.6)", 120, ""},
    {"FACT(13)", 0, kOverflow},
    {"FACT(3000000000)", 0, kOverflow},
    {"FRAC(-2.7)", -0.7, ""},
    {"LN(E)", 1, ""},
    {"LN(0)", 0, kBadNumber},
    {"LOG(1000)", 3, ""},
    {"LOG(-1)", 0, kBadNumber},
    {"DEGREES(PI)", 180, ""},
    {"RADIANS(180)", kPi, ""},
    {"NOT(0)", 1, ""},
    {"NOT(2)", 0, ""},
    {"SIGN(-4)", -1, ""},
    {"SIGN(0)", 0, ""},
    {"SQR(-3)", 9, ""},
    {"TRUNC(-2.7)", -2, ""},
    {"TRUNC(2147483647.5)", 2147483647, ""},
    {"TRUNC(2147483648)", 0, kOverflow},
    {"TRUNC(-3000000000)", 0, kOverflow},
    {"INT(-2.7)", -2, ""},
    {"INT(5000000000.5)", 5000000000.0, ""},
    {"SQRT(0)", 0, kBadNumber},
    {"SQRT(2)^2", 2, ""},
    // List functions.
    {"SUM(A1..C3)", 45, ""},
    {"SUM(A1..A3,10,B1)", 24, ""},
    {"SUM(1,2,3)", 6, ""},
    {"SUM(A1..A9)", 0, kBadTable},
    {"SUM(A1..E3)", 49.5, ""},
    {"SUM A1..A3", 0, ""},
    {"COUNT(A1..E3)", 12, ""},
    {"PURECOUNT(A1..E3)", 11, ""},
    {"AVG(A1..C1)", 2, ""},
    {"AVG(D1..D3)", 0, ""},
    {"MAX(A1..C3)", 9, ""},
    {"MIN(A1..C3,-2)", -2, ""},
    {"MAX(2*3,5)", 5, ""},
    {"MAX(A1+10,5)", 11, ""},
    {"MAX(D1..D3)", 0, kBadNumber},
    {"MAX()", 0, kBadNumber},
    {"PUREMAX(E1..E3)", 2.5, ""},
    {"MAX(E1..E3)", 2.5, ""},
    {"MIN(E1..E3)", 0, ""},
    {"PUREMIN(E1..E3)", 2, ""},
    {"VAR(1,2,3,4)", 1.25, ""},
    {"VARS(1,2,3,4)", 5.0 / 3, ""},
    {"STD(1,2,3,4)", std::sqrt(1.25), ""},
    {"STDS(1,2,3,4)", std::sqrt(5.0 / 3), ""},
    {"VAR(7)", 0, ""},
    {"VARS(7)", 0, ""},
    {"GCD(12,18,8)", 2, ""},
    {"GCD(12,-18)", 0, kBadNumber},
    {"GCD(A1..C3)", 1, ""},
    {"GCD(3000000000,6)", 0, kOverflow},
    {"LCM(4,6)", 12, ""},
    {"LCM(A1..C1)", 6, ""},
    {"LCM(0,5)", 0, kBadNumber},
    {"LCM(65536,65535)", 0, kOverflow},
    {"LCM(3000000000,2)", 0, kOverflow},
    {"SUMPRODUCT(A1..B2,C1..C3)", 1 * 3 + 2 * 6 + 4 * 9, ""},
    {"SUMPRODUCT(A1..A3,B1..B3)", 1 * 2 + 4 * 5 + 7 * 8, ""},
    {"SUMPRODUCT(A1..A3)", 0, ""},
    {"COVAR(A1..A3,B1..B3)", 6, ""},
    {"COVAR(A1..A3,C3..C1)", 0, ""},
    {"SUMFN(A1..A3,SQR)", 1 + 16 + 49, ""},
    {"SUMFN(1,2,3,SQR)", 14, ""},
    {"SUMFN(D1..D3,EXP)", 3, ""},
    {"SUMFN2(A1..A3,B1..B3,MAX)", 2 + 5 + 8, ""},
    {"ISNUMBER(A1..C3)", 1, ""},
    {"ISNUMBER(E1..E3)", 0, ""},
    {"ISERR(E1..E3)", 1, ""},
    {"ISERR(A1..C3)", 0, ""},
    {"ISNA(D1..D3)", 1, ""},
    {"ISNA(A1)", 0, ""},
    {"ISSTRING(E1)", 1, ""},
    {"ISSTRING(A1..A3)", 0, ""},
    {"CHIPR(2,0)", 1, ""},
    {"CHIPR(2,2)", std::exp(-1.0), ""},
    {"CHIPR(1,3.84)", 0.050043521248705, ""},
    {"CHIPR(61,5)", 0, kBadNumber},
    {"CHIPR(2,121)", 0, kBadNumber},
    {"CHIPR(2)", 0, kBadNumber},
    // A failure inside a list function is cleared with its element, but an
    // earlier failure of the formula is not.
    {"SUM(1,XYZ)", 1, ""},
    {"XYZ+SUM(1,2)", 0, kBadNumber},
    {"SUM(1,2)+XYZ", 0, kBadNumber},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failing row would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.formula; }

class FormulaTable : public ::testing::TestWithParam<Case> {};

TEST_P(FormulaTable, ValueOrError) {
  const Case& c = GetParam();
  // A new session for each row keeps remembered cells and error texts of one formula from reaching
  // the next.
  CalcSession s;
  s.SetDocument(kDocument);
  const double v = s.Eval(c.formula, 0);
  // Also checked for rows that should succeed, where "" catches an unexpected failure. Being an
  // EXPECT, it lets the value check below run too.
  EXPECT_EQ(s.Error(), c.error) << c.formula;
  // The tolerance scales with the expected value, since results run from about 0.05 to 1E26: for
  // 479001600 it is about 0.48. An expected 0 would make that tolerance zero, so it gets a fixed
  // 1e-12 instead.
  if (std::isfinite(c.value) && c.value != 0)
    EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-9) << c.formula;
  else
    EXPECT_NEAR(v, c.value, 1e-12) << c.formula;
}

// Tests are numbered by position in kCases, so a row inserted in the middle renumbers those after
// it; append rows if test filters use the numbers.
INSTANTIATE_TEST_SUITE_P(Formulas, FormulaTable, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace vm
