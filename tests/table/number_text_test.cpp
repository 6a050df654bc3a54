/*
 * Checks how real numbers become printed text, and the divisor helpers beside that, by calling the
 * functions directly without a document or session. Texts are compared exactly, so blanks, signs
 * and digit counts are part of the contract. ScientificText produces the "E" form that ExpText
 * rewrites as a power of ten, and FractionText gives results in that rewritten form when it finds
 * no short fraction. Failures come back through a flag or an IntResult, not as exceptions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "table/number_text.h"

namespace vm {
namespace {

TEST(ScientificText, ElevenDigitsByDefault) {
  EXPECT_EQ(ScientificText(1.0 / 3), " 3.3333333333E-01");
  EXPECT_EQ(ScientificText(-15), "-1.5000000000E+01");
  EXPECT_EQ(ScientificText(0), " 0.0000000000E+00");
  EXPECT_EQ(ScientificText(2.675), " 2.6750000000E+00");
  EXPECT_EQ(ScientificText(123456789012.0), " 1.2345678901E+11");
  EXPECT_EQ(ScientificText(1e30), " 1.0000000000E+30");
  EXPECT_EQ(ScientificText(-2.5e-20), "-2.5000000000E-20");
}

// The width counts the sign place, leading digit, point and four exponent characters, leaving
// width minus 7 decimals: 9 gives two, 8 gives one. At one decimal 1.25 becomes 1.3, where
// rounding half to even would give 1.2.
TEST(ScientificText, RoundsHalfAwayAndCarries) {
  EXPECT_EQ(ScientificText(9.99999999999), " 1.0000000000E+01");
  EXPECT_EQ(ScientificText(0.125, 9), " 1.25E-01");
  EXPECT_EQ(ScientificText(0.125, 8), " 1.3E-01");
  EXPECT_EQ(ScientificText(-0.125, 8), "-1.3E-01");
  EXPECT_EQ(ScientificText(2.0 / 3, 14), " 6.6666667E-01");
}

TEST(ScientificText, WidthAndRange) {
  EXPECT_EQ(ScientificText(2.0 / 3, 5), " 6.7E-01");  // at least one digit after the point
  EXPECT_EQ(ScientificText(1e-40), " 0.0000000000E+00");  // below the smallest real
  EXPECT_EQ(ScientificText(1e-38), " 1.0000000000E-38");
  // A three-digit exponent lengthens the text instead of costing a decimal.
  EXPECT_EQ(ScientificText(1.5e150), " 1.5000000000E+150");
}

// Halves are judged on the decimal value: 2.675 is stored slightly below the half, yet must give
// 2.68. The width only pads and never cuts, a negative count of decimals acts as 0, and a value
// rounding to zero loses its minus sign.
TEST(FixedText, DecimalsAndWidth) {
  struct {
    double v;
    int decimals, width;
    const char* text;
  } cases[] = {
      {2.0 / 3, 2, 6, "  0.67"}, {2.5, 0, 0, "3"},        {-2.5, 0, 0, "-3"},      {0.5, 0, 0, "1"},
      {0.125, 2, 0, "0.13"},     {2.675, 2, 0, "2.68"},   {1.005, 2, 0, "1.01"},   {-0.001, 2, 0, "0.00"},
      {1234.5, 1, 3, "1234.5"},  {7, 0, 4, "   7"},     {0.05, 1, 0, "0.1"},     {0.04, 1, 0, "0.0"},
      {1e20, 2, 0, "100000000000000000000.00"},          {0.1 + 0.2, 10, 0, "0.3000000000"},
      {-12.345, 1, 8, "   -12.3"}, {0, 3, 0, "0.000"}, {123.456, -2, 0, "123"},
  };
  for (const auto& c : cases) EXPECT_EQ(FixedText(c.v, c.decimals, c.width), c.text) << c.v;
}

TEST(ExpText, RewritesScientificTexts) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {" 3.3333333333E-01", "3.3333333333*10^(-1)"},
      {" 2.0000000000E+00", "2.0000000000"},
      {" 1.5000000000E+01", "1.5000000000*10"},
      {" 1.5000000000E+10", "1.5000000000*10^(10)"},
      {"-1.5000000000E+01", "-1.5000000000*10"},
      {" 1.0000000000E+01", "1.0000000000*10"},
      {" 1.0000000000E-01", "1.0000000000*10^(-1)"},
      {"7E-01", "7*10^(-1)"},
      {"-7E+00", "-7"},
      {" 12.50", " 12.50"},  // no "E": unchanged, leading blank included
      {"", ""},
  };
  for (const auto& c : cases) {
    // ExpText rewrites its argument in place, so it needs a modifiable copy.
    std::string t = c.in;
    ExpText(t);
    EXPECT_EQ(t, c.out) << c.in;
  }
}

TEST(FractionText, ExactFractions) {
  struct {
    double x, y;
    const char* text;
  } cases[] = {
      {1, 3, "1/3"},
      {-1, 3, "-1/3"},
      {1, -3, "-1/3"},
      {-1, -3, "1/3"},
      {6, 3, "2"},
      {0.1, 1, "1/10"},
      {2.5, 0.75, "10/3"},
      {123456, 1000, "15432/125"},
      {0.3333333333, 1, "1/3"},
      {0, 5, "0"},
      {0, -5, "0"},
      {3.14159265358979, 1, "3.1415926536"},
      {1, 3000000000.0, "3.3333333333*10^(-10)"},
      {-1e12, 3, "-3.3333333333*10^(11)"},
  };
  for (const auto& c : cases) {
    // Starts as true so that the check below proves a successful call clears it.
    bool overflow = true;
    EXPECT_EQ(FractionText(c.x, c.y, overflow), c.text) << c.x << "/" << c.y;
    EXPECT_FALSE(overflow);
  }
}

TEST(FractionText, ZeroDivisorOverflows) {
  bool overflow = false;
  EXPECT_EQ(FractionText(1, 0, overflow), "");
  EXPECT_TRUE(overflow);
  // The quotient would be 1e600, beyond the range of a double, and is reported like a zero
  // divisor.
  EXPECT_EQ(FractionText(1e300, 1e-300, overflow), "");
  EXPECT_TRUE(overflow);
}

TEST(RealGcd, ApproximateDivisor) {
  // Euclid's steps on reals: 2.5 leaves 0.25 after three times 0.75, and 0.25 divides 0.75 evenly.
  EXPECT_NEAR(RealGcd(2.5, 0.75), 0.25, 1e-12);
  EXPECT_NEAR(RealGcd(0.75, 2.5), 0.25, 1e-12);
  EXPECT_NEAR(RealGcd(12, 18), 6, 1e-12);
  EXPECT_EQ(RealGcd(5, 0), 5);
}

TEST(IntegerHelpers, GcdAndLcm) {
  double r = 0;
  EXPECT_EQ(Gcd2(12, 18, r), IntResult::kOk);
  EXPECT_EQ(r, 6);
  EXPECT_EQ(Gcd2(0, 12, r), IntResult::kOk);
  EXPECT_EQ(r, 12);
  EXPECT_EQ(Gcd2(7.6, 0, r), IntResult::kOk);
  EXPECT_EQ(r, 8);
  EXPECT_EQ(Gcd2(12, 0.3, r), IntResult::kOk);  // a divisor rounding to 0 divides nothing
  EXPECT_EQ(r, 12);
  EXPECT_EQ(Gcd2(12, -18, r), IntResult::kDomain);
  EXPECT_EQ(Gcd2(2147483646, 7, r), IntResult::kOk);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(Gcd2(2147483648.0, 6, r), IntResult::kOverflow);
  // Arguments are rounded before the range check, so this one becomes 2147483648, one past the
  // largest 32-bit signed integer.
  EXPECT_EQ(Gcd2(0, 2147483647.5, r), IntResult::kOverflow);
  EXPECT_EQ(Lcm2(4, 6, r), IntResult::kOk);
  EXPECT_EQ(r, 12);
  EXPECT_EQ(Lcm2(0, 5, r), IntResult::kDomain);
  // Both arguments fit, but their least common multiple is 4294901760, which does not; the result
  // is then set to 0.
  EXPECT_EQ(Lcm2(65536, 65535, r), IntResult::kOverflow);
  EXPECT_EQ(r, 0);
}

TEST(WholeText, Integers) {
  EXPECT_EQ(WholeText(2), "2");
  EXPECT_EQ(WholeText(-0.2), "0");
  EXPECT_EQ(WholeText(1994), "1994");
}

}  // namespace
}  // namespace vm
