// The number texts of the calculation: the scientific text that results are
// written in, its rewrite into a formula the layout prints as a power of ten
// (and the evaluator reads back), fixed-point texts, and exact fractions.
//
// Reals are doubles here. Digits are taken from the value rounded to 15
// significant digits first (which removes the noise of the binary fraction:
// 2.675 is written as 2.68 at two decimals), then rounded half away from
// zero to the digits asked for.
#pragma once
#include <string>
#include <string_view>

namespace vm {

// The scientific text of v at width w (17 gives 11 significant digits):
// sign position (blank or "-"), one digit, ".", max(1, w - 7) digits, "E",
// the exponent sign and two exponent digits (three for exponents beyond 99,
// which the calculation's own values never reach). Zero, and magnitudes
// below 2.9e-39, are written with mantissa 0 and exponent +00.
//   ScientificText(1.0/3, 17) == " 3.3333333333E-01"
std::string ScientificText(double v, int width = 17);

// The fixed-point text of v with the given decimals (0 = no point),
// right-aligned in width (a wider number is not cut). A result that is zero
// after rounding carries no sign.
//   FixedText(2.0/3, 2, 6) == "  0.67"
std::string FixedText(double v, int decimals, int width);

// Rewrites a scientific text in place into a formula (at most 64 bytes):
// " 3.3333333333E-01" -> "3.3333333333*10^(-1)", " 2.0000000000E+00" ->
// "2.0000000000", " 1.5000000000E+01" -> "1.5000000000*10". A text without
// "E" is left as it is.
void ExpText(std::string& text);

// Outcome of the integer helpers of the function library.
enum class IntResult {
  kOk,
  kDomain,    // an argument outside the function's domain
  kOverflow,  // a value that does not fit a 32-bit integer
};

// Greatest common divisor of two reals taken as integers (rounded): after
// swapping so that a >= b, b = 0 gives a rounded; b < 0 is outside the
// domain; a value whose magnitude reaches 2^31 overflows.
IntResult Gcd2(double a, double b, double& result);

// Least common multiple: a <= 0 or b <= 0 is outside the domain; a result
// beyond 2147483647 overflows (result 0).
IntResult Lcm2(double a, double b, double& result);

// An approximate greatest common divisor of two positive reals (tolerance
// 1e-5 of the larger), used to find fractions.
double RealGcd(double a, double b);

// x / y as a fraction ("1/3", "-10/3", "2"), or, when no fraction of 32-bit
// terms fits within 1e-9, as the scientific text of x / y rewritten by
// ExpText. y = 0 gives an empty text and sets overflow (the caller reports
// "オーバーフロー").
std::string FractionText(double x, double y, bool& overflow);

// The decimal text of an integer value (the "@RANK" and "@NOW" results).
std::string WholeText(double v);

}  // namespace vm
