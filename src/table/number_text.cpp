/*
 * Converts reals to decimal text and computes divisors and multiples of whole or real values.
 * ScientificText and FixedText both take 15 digits from Decompose and round them as decimal text
 * in RoundDigits, so binary noise past those digits does not decide a rounding. ExpText rewrites
 * the output of ScientificText into a form with a power of ten. FractionText finds a common
 * measure with RealGcd, reduces with Gcd2 and writes through WholeText, falling back to the
 * scientific form when no good fraction exists. The functions share constants but no changing
 * state.
 */
#include "table/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace vm {

namespace {

// Smallest magnitude the calculation's reals hold; anything below is zero.
constexpr double kTiny = 2.9e-39;
constexpr double kTwo31 = 2147483648.0;
constexpr size_t kExpTextMax = 64;

// A positive finite value as 15 significant digits: value = d[0].d[1..14] x 10^exp.
struct Digits {
  std::string d;
  int exp = 0;
};

Digits Decompose(double a) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.14e", a);
  Digits x;
  x.d.reserve(15);
  x.d.push_back(buf[0]);
  const char* p = buf + 2;
  while (*p >= '0' && *p <= '9') x.d.push_back(*p++);
  if (*p == 'e' || *p == 'E') x.exp = std::atoi(p + 1);
  return x;
}

// Keeps the first `keep` digits, rounding half away from zero (the digits
// are a magnitude). Returns true when the rounding carried into a new
// leading digit (the text then has keep + 1 digits).
bool RoundDigits(std::string& d, size_t keep) {
  if (keep >= d.size()) {
    d.append(keep - d.size(), '0');
    return false;
  }
  // The first dropped digit alone decides. Keeping 2 of 996 turns 99 into 00 and then 100, and the
  // function returns true.
  const bool up = d[keep] >= '5';
  d.resize(keep);
  if (!up) return false;
  for (size_t i = d.size(); i-- > 0;) {
    if (d[i] != '9') {
      ++d[i];
      return false;
    }
    d[i] = '0';
  }
  d.insert(d.begin(), '1');
  return true;
}

std::string ExponentText(int e) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  return buf;
}

}  // namespace

// The 7 taken from the width covers sign, leading digit, point, E, exponent sign and two exponent
// digits. Width 17 writes 1500 as " 1.5000000000E+03"; a three-digit exponent makes the text one
// longer. Non-finite values are written as zero.
std::string ScientificText(double v, int width) {
  const int n = std::max(1, width - 7);
  const size_t sig = static_cast<size_t>(n) + 1;
  const double a = std::fabs(v);
  std::string out;
  out.reserve(sig + 8);
  if (!std::isfinite(a) || a < kTiny) {
    out = " 0.";
    out.append(static_cast<size_t>(n), '0');
    out += "E+00";
    return out;
  }
  Digits x = Decompose(a);
  // A carry, as from 9.99999999996 at 11 digits, leaves one digit too many; the extra zero is
  // dropped and the exponent raised.
  if (RoundDigits(x.d, sig)) {
    ++x.exp;
    x.d.resize(sig);
  }
  out += v < 0 ? '-' : ' ';
  out += x.d[0];
  out += '.';
  out.append(x.d, 1, std::string::npos);
  out += 'E';
  out += ExponentText(x.exp);
  return out;
}

std::string FixedText(double v, int decimals, int width) {
  decimals = std::max(decimals, 0);
  const double a = std::fabs(v);
  std::string D = "0";
  if (std::isfinite(a) && a >= kTiny) {
    Digits x = Decompose(a);
    // D = round(digits x 10^p) as an integer.
    const int p = x.exp - 14 + decimals;
    if (p >= 0) {
      D = x.d;
      D.append(static_cast<size_t>(p), '0');
    } else {
      const int drop = -p;
      if (drop > 15) {
        D = "0";
      } else if (drop == 15) {
        // The value lies one place below the last decimal kept, so its first digit decides: 0.05
        // with 1 decimal becomes 0.1.
        D = x.d[0] >= '5' ? "1" : "0";
      } else {
        D = x.d;
        RoundDigits(D, static_cast<size_t>(15 - drop));
      }
    }
    const size_t nz = D.find_first_not_of('0');
    D = nz == std::string::npos ? "0" : D.substr(nz);
  }
  std::string s;
  if (decimals > 0) {
    // Guarantees a digit before the point: 0.05 with 2 decimals has D = "5", padded to "005" and
    // split into "0.05".
    if (D.size() < static_cast<size_t>(decimals) + 1) D.insert(0, static_cast<size_t>(decimals) + 1 - D.size(), '0');
    s = D.substr(0, D.size() - static_cast<size_t>(decimals));
    s += '.';
    s.append(D, D.size() - static_cast<size_t>(decimals), std::string::npos);
  } else {
    s = D;
  }
  // A value that rounds to zero loses its sign: -0.001 with 2 decimals is "0.00".
  if (v < 0 && D.find_first_not_of('0') != std::string::npos) s.insert(s.begin(), '-');
  if (width > 0 && s.size() < static_cast<size_t>(width)) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

// Works in place: "E+03" becomes "*10^(3)", "E-05" becomes "*10^(-5)", "E+01" becomes "*10" and
// "E+00" disappears. Text without an E is left as it is.
void ExpText(std::string& text) {
  size_t e = text.find('E');
  if (e == std::string::npos) return;
  if (!text.empty() && text[0] == ' ') {
    text.erase(0, 1);
    --e;
  }
  const std::string mantissa = text.substr(0, e);
  std::string rest = text.substr(e + 1);
  std::string sign;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    sign = rest.substr(0, 1);
    rest.erase(0, 1);
  }
  const size_t nz = rest.find_first_not_of('0');
  rest = nz == std::string::npos ? std::string() : rest.substr(nz);
  if (rest.empty()) {
    text = mantissa;
  } else {
    if (sign == "+") sign.clear();
    const std::string exponent = sign + rest;
    if (exponent == "1")
      text = mantissa + "*10";
    else
      text = mantissa + "*10^(" + exponent + ")";
  }
  if (text.size() > kExpTextMax) text.resize(kExpTextMax);
}

IntResult Gcd2(double a, double b, double& result) {
  result = 0;
  if (!std::isfinite(a) || !std::isfinite(b)) return IntResult::kOverflow;
  // With the smaller value in b, one test of b catches a negative argument on either side, and the
  // limit on a covers b as well.
  if (a < b) std::swap(a, b);
  if (b == 0) {
    const double p = std::round(a);
    if (std::fabs(p) >= kTwo31) return IntResult::kOverflow;
    result = p;
    return IntResult::kOk;
  }
  if (b < 0) return IntResult::kDomain;
  const double pa = std::round(a);
  if (pa >= kTwo31) return IntResult::kOverflow;
  int64_t p = static_cast<int64_t>(pa);
  int64_t q = static_cast<int64_t>(std::round(b));
  // A divisor that rounds to 0 divides nothing: the other value stands.
  if (q == 0) {
    result = static_cast<double>(p);
    return IntResult::kOk;
  }
  while (p % q != 0) {
    const int64_t r = p % q;
    p = q;
    q = r;
  }
  result = static_cast<double>(q);
  return IntResult::kOk;
}

IntResult Lcm2(double a, double b, double& result) {
  result = 0;
  if (!(a > 0) || !(b > 0)) return IntResult::kDomain;
  double g = 0;
  const IntResult r = Gcd2(a, b, g);
  if (r != IntResult::kOk) return r;
  // Both values can round to 0, as 0.2 and 0.3 do, and the division below would then have a zero
  // divisor.
  if (g == 0) return IntResult::kDomain;
  const double l = a * b / g;
  if (!(std::fabs(l) <= 2147483647.0)) return IntResult::kOverflow;
  result = std::round(l);
  return IntResult::kOk;
}

double RealGcd(double a, double b) {
  if (a < b) std::swap(a, b);
  const double e = a * 1e-5;
  if (b == 0) return a;
  auto reduce = [&] {
    if (2 * b < a) {
      // Subtracts one multiple fewer than the rounded quotient, so a stays positive even when the
      // quotient rounds up: 10 and 3 leave 10 - 2*3 = 4.
      const double n = std::round(a / b);
      a = a - (n - 1) * b;
    } else {
      a = a - b;
    }
  };
  reduce();
  // The values shrink like Euclid's; the cap only guards against a value
  // that floating point keeps from shrinking.
  for (int guard = 0; b > 0 && a > e && guard < 100000; ++guard) {
    if (b > a) std::swap(a, b);
    reduce();
  }
  return b;
}

std::string FractionText(double x, double y, bool& overflow) {
  overflow = false;
  const bool negative = (x > 0) != (y > 0);
  x = std::fabs(x);
  y = std::fabs(y);
  if (y == 0 || !std::isfinite(x) || !std::isfinite(y)) {
    overflow = true;
    return std::string();
  }
  if (x == 0) return "0";
  const double q0 = x / y;
  if (!std::isfinite(q0)) {
    overflow = true;
    return std::string();
  }
  auto decimal = [&] {
    std::string s = ScientificText(q0, 17);
    ExpText(s);
    if (negative) s.insert(s.begin(), '-');
    return s;
  };
  constexpr double kMax = 2147483647.0;
  if (y * kMax <= x || x * kMax <= y) return decimal();
  const double g = RealGcd(x, y);
  if (!(g > 0) || g * kMax <= x || g * kMax <= y) return decimal();
  double p = std::round(x / g);
  double q = std::round(y / g);
  double d = 0;
  if (Gcd2(p, q, d) == IntResult::kOk && d > 0) {
    p /= d;
    q /= d;
  }
  // The tolerance in RealGcd can yield a mere approximation, so the fraction must match the
  // quotient to 1e-9 of its value. 355/113 for pi is off by about 8.5e-8 and would be refused.
  if (q == 0 || !(std::fabs(p / q - q0) < 1e-9 * q0)) return decimal();
  std::string s = negative ? "-" : "";
  s += WholeText(p);
  if (q != 1) {
    s += '/';
    s += WholeText(q);
  }
  return s;
}

std::string WholeText(double v) {
  if (!std::isfinite(v)) return "0";
  char buf[64];
  // Rounding first sends halves away from zero: 2.5 gives "3", where "%.0f" alone would usually
  // give "2".
  std::snprintf(buf, sizeof buf, "%.0f", std::round(v));
  std::string s = buf;
  if (s == "-0") s = "0";
  return s;
}

}  // namespace vm
