// The function library: unary functions of the argument value, and list
// functions that walk the elements of their bracket group, cell by cell
// where an element is a range.
//
// Statistical functions come in two variants: the plain one counts every
// non-empty cell (a cell whose formula fails counts as 0), the PURE one
// counts only cells computed without failure. An expression element counts
// only when its top node has a text, so a product, power, root or call
// standing alone as an element takes no part in counting.
#include <cmath>
#include <functional>

#include "table/calc.h"
#include "table/number_text.h"
#include "util/sjis.h"

namespace vm {

namespace {

constexpr double kPi = 3.14159265358979323846;

enum Fn : int {
  // unary
  kAbs, kAtan, kAcos, kAsin, kCos, kExp, kFact, kFrac, kLn, kLog, kDegrees, kRadians, kNot, kSin, kSign,
  kSqr, kTrunc, kInt, kSqrt,
  // Marks the boundary between the two groups. kSum takes this same value, and FindFunction
  // reports an id below it as unary, so a new unary function belongs above this entry and a new
  // list function below it.
  kFirstList,
  // list
  kSum = kFirstList, kAvg, kPureAvg, kCount, kPureCount, kVar, kPureVar, kVars, kPureVars, kStd, kPureStd,
  kStds, kPureStds, kMax, kPureMax, kMin, kPureMin, kGcd, kLcm, kSumProduct, kCovar, kSumFn, kSumFn2,
  kIsErr, kIsNa, kIsNumber, kIsString, kChipr,
};

struct FnName {
  const char* name;
  int id;
};

// FindFunction compares these names exactly, so lookup text must already be in upper case.
constexpr FnName kFunctions[] = {
    {"ABS", kAbs},           {"ATAN", kAtan},         {"ACOS", kAcos},           {"ASIN", kAsin},
    {"COS", kCos},           {"EXP", kExp},           {"FACT", kFact},           {"FRAC", kFrac},
    {"LN", kLn},             {"LOG", kLog},           {"DEGREES", kDegrees},     {"RADIANS", kRadians},
    {"NOT", kNot},           {"SIN", kSin},           {"SIGN", kSign},           {"SQR", kSqr},
    {"TRUNC", kTrunc},       {"INT", kInt},           {"SQRT", kSqrt},           {"SUM", kSum},
    {"AVG", kAvg},           {"PUREAVG", kPureAvg},   {"COUNT", kCount},         {"PURECOUNT", kPureCount},
    {"VAR", kVar},           {"PUREVAR", kPureVar},   {"VARS", kVars},           {"PUREVARS", kPureVars},
    {"STD", kStd},           {"PURESTD", kPureStd},   {"STDS", kStds},           {"PURESTDS", kPureStds},
    {"MAX", kMax},           {"PUREMAX", kPureMax},   {"MIN", kMin},             {"PUREMIN", kPureMin},
    {"GCD", kGcd},           {"LCM", kLcm},           {"SUMPRODUCT", kSumProduct}, {"COVAR", kCovar},
    {"SUMFN", kSumFn},       {"SUMFN2", kSumFn2},     {"ISERR", kIsErr},         {"ISNA", kIsNa},
    {"ISNUMBER", kIsNumber}, {"ISSTRING", kIsString}, {"CHIPR", kChipr},
};

// One element of an argument list: its node with brackets looked through,
// and, for a range, its text.
struct Element {
  // Null for an empty element, which still takes a place in the list.
  const Box* node = nullptr;
  // Set when the text contains "..", before it is known whether the text parses as a reference.
  bool range = false;
  std::string text;  // as the evaluator reads it (upper case)
};

// Peels nested "()" and "{}" groups, so ((A1)) yields the node of A1. Other bracket kinds stay in
// place, and an empty pair yields null.
const Box* LookThrough(const Box* b) {
  while (b && b->kind == kBoxBrackets && (b->Text() == "()" || b->Text() == "{}")) b = b->B;
  return b;
}

// Walks the comma nodes depth first, left operand before right, which keeps the elements in
// written order. Brackets are looked through after the comma test, so a bracketed list inside the
// list, as in (A1,(B1,C1)), stays one element.
void Flatten(const Box* n, std::vector<Element>& out) {
  if (n && n->kind == kBoxSequence && n->Text() == ",") {
    Flatten(n->A, out);
    Flatten(n->C, out);
    return;
  }
  Element e;
  e.node = LookThrough(n);
  if (e.node) {
    e.text = EvalWord(e.node->Text());
    e.range = e.text.find("..") != std::string::npos;
  }
  out.push_back(std::move(e));
}

// The elements of a call's bracket group, left to right.
std::vector<Element> Elements(const Box* group) {
  std::vector<Element> out;
  // No group gives no elements, but a bracket pair with nothing inside gives one element with a
  // null node. The size checks in List see that difference.
  if (!group) return out;
  Flatten(LookThrough(group), out);
  return out;
}

bool HasText(const Element& e) { return e.node && e.node->textLen > 0; }

// The running mean and population variance of counted values.
struct Running {
  double n = 0, m = 0, V = 0;
  void Add(double x) {
    n += 1;
    // V has to be updated before m, because the formula needs the mean of the earlier values.
    // Adding 1 and then 3 gives V = 1/2 * (0 + 2*2/2) = 1 and m = 1 + 2/2 = 2.
    V = (n - 1) / n * (V + (x - m) * (x - m) / n);
    m += (x - m) / n;
  }
};

// Gamma(y) for whole and half-whole y by its recurrence, ending at
// Gamma(1/2) = sqrt(pi) or at 1 for any other y <= 1.
double GammaRecurrence(double y) {
  double r = 1;
  while (y > 1) {
    y -= 1;
    r *= y;
  }
  if (y == 0.5) r *= std::sqrt(kPi);
  return r;
}

}  // namespace

// Leaves id untouched when the name is unknown, so the caller must test the returned kind first.
Calc::FunctionKind Calc::FindFunction(std::string_view name, int& id) {
  for (const FnName& f : kFunctions) {
    if (name == f.name) {
      id = f.id;
      return f.id < kFirstList ? FunctionKind::kUnary : FunctionKind::kList;
    }
  }
  return FunctionKind::kNone;
}

double Calc::Unary(int id, double x) {
  // Records the failure and supplies 0 as the value, so a caller has to look at the failure state
  // to tell this from a true 0.
  auto domain = [&] {
    Fail(calc_msg::kBadNumber);
    return 0.0;
  };
  switch (id) {
    case kAbs: return std::fabs(x);
    case kAtan: return std::atan(x);
    case kAcos:
      if (std::fabs(x) > 1) return domain();
      // Two arctangent forms share the range so that neither divides by zero: this one would at
      // |x| = 1, the one below at x = 0.
      if (std::fabs(x) <= 0.5) return kPi / 2 - std::atan(x / std::sqrt(1 - x * x));
      {
        const double t = std::atan(std::sqrt(1 - x * x) / x);
        // For negative x the arctangent lies between -pi/2 and 0, and adding pi moves it into the
        // upper half of the arccosine's range. For x = -1 the result is 0 + pi.
        return x < 0 ? t + kPi : t;
      }
    case kAsin:
      if (std::fabs(x) > 1) return domain();
      if (std::fabs(x) < 0.5) return std::atan(x / std::sqrt(1 - x * x));
      // Same split as for the arccosine. For x = 0.5 this is pi/2 - atan(sqrt(0.75)/0.5) = pi/2 -
      // pi/3 = pi/6.
      return (x < 0 ? -1 : 1) * kPi / 2 - std::atan(std::sqrt(1 - x * x) / x);
    case kCos: return std::cos(x);
    case kExp: return std::exp(x);
    case kFact: return Factorial(x);
    // The fraction keeps the sign of x: -2.7 gives -0.7.
    case kFrac: return x - std::trunc(x);
    case kLn:
      // Written as a negated comparison so that NaN is refused along with zero and negative
      // values.
      if (!(x > 0)) return domain();
      return std::log(x);
    case kLog:
      if (!(x > 0)) return domain();
      return std::log(x) / std::log(10.0);
    case kDegrees: return x * 180 / kPi;
    case kRadians: return x * kPi / 180;
    case kNot: return x == 0 ? 1 : 0;
    case kSin: return std::sin(x);
    case kSign: return x > 0 ? 1 : (x < 0 ? -1 : 0);
    case kSqr: return x * x;
    case kTrunc:
      // A 32-bit integer: beyond it there is no such value.
      if (!(std::fabs(x) < 2147483648.0)) {
        Fail(calc_msg::kOverflow);
        return 0;
      }
      return std::trunc(x);
    // Rounds toward zero like TRUNC, so -2.7 gives -2, but without the 32-bit limit.
    case kInt: return std::trunc(x);
    case kSqrt:
      if (!(x > 0)) return domain();
      return std::sqrt(x);
    default: return 0;
  }
}

// Evaluates one list function over the elements of its group. Ranges are read cell by cell and
// other elements through EvalTree. Most branches clear errors between values, so that one failed
// value does not affect the next; finish then puts back a remembered range failure. GCD and LCM
// instead let the first failure stand.
double Calc::List(int id, const Box* group) {
  const std::vector<Element> elems = Elements(group);
  const bool pure = id == kPureAvg || id == kPureCount || id == kPureVar || id == kPureVars || id == kPureStd ||
                    id == kPureStds || id == kPureMax || id == kPureMin;

  // A range that does not parse adds nothing; its failure is reported when
  // the function ends (clearing after later elements does not hide it).
  bool rangeFailed = false;
  FailState rangeFailure;
  auto parseRange = [&](const Element& e, CellRect& r) {
    if (ParseRef(e.text, r)) return true;
    // Keeps the first range failure; later ones do not replace it.
    if (!rangeFailed) {
      rangeFailed = true;
      rangeFailure = SaveFailure();
    }
    return false;
  };
  auto finish = [&](double v) {
    if (rangeFailed) {
      RestoreFailure(rangeFailure);
      st.calcError = true;
    }
    return v;
  };
  // Visits the cells of a range column by column, every line of the range
  // that holds cells.
  auto forEachCell = [&](const CellRect& r, const std::function<void(int, int, const std::string&)>& fn) {
    for (int c = r.col1; c <= r.col2 && !st.abort; ++c)
      for (int l = r.line1; l <= r.line2 && !st.abort; ++l) {
        if (!HoldsCells(l)) continue;
        const std::string text = CellText(c, l);
        fn(c, l, text);
      }
  };
  // An expression element counts when its top node has a text, no cell it
  // read was empty, and (PURE) nothing failed.
  auto counts = [&](const Element& e, bool p) { return HasText(e) && !st.blank && !(p && StepFailed()); };

  switch (id) {
    case kSum: {
      double sum = 0;
      for (const Element& e : elems) {
        if (st.abort) break;
        if (e.range) {
          CellRect r;
          if (!parseRange(e, r)) continue;
          ClearErrors();
          forEachCell(r, [&](int c, int l, const std::string& text) {
            // Empty cells are passed to EvalCell too; unlike COUNT and AVG, this branch makes no
            // test for empty text.
            sum += EvalCell(c, l, text, 0);
            ClearErrors();
          });
        } else {
          sum += EvalTree(e.node);
          ClearErrors();
        }
      }
      return finish(sum);
    }

    case kCount:
    case kPureCount: {
      double n = 0;
      for (const Element& e : elems) {
        if (st.abort) break;
        if (e.range) {
          CellRect r;
          if (!parseRange(e, r)) continue;
          forEachCell(r, [&](int c, int l, const std::string& text) {
            ClearCalcErrors();
            if (text.empty()) return;
            bool ok = true;
            // The plain count takes a non-empty cell without evaluating it. PURECOUNT has to
            // evaluate it to learn whether it fails.
            if (pure) {
              EvalCell(c, l, text, 0);
              ok = !StepFailed();
            }
            if (ok) n += 1;
            ClearCalcErrors();
          });
        } else {
          ClearCalcErrors();
          // An expression is evaluated even for the plain count, because whether it read an empty
          // cell is known only afterwards.
          EvalTree(e.node);
          if (counts(e, pure)) n += 1;
          ClearCalcErrors();
        }
      }
      return finish(n);
    }

    case kAvg:
    case kPureAvg:
    case kVar:
    case kPureVar:
    case kVars:
    case kPureVars:
    case kStd:
    case kPureStd:
    case kStds:
    case kPureStds: {
      Running run;
      for (const Element& e : elems) {
        if (st.abort) break;
        if (e.range) {
          CellRect r;
          if (!parseRange(e, r)) continue;
          forEachCell(r, [&](int c, int l, const std::string& text) {
            if (!text.empty()) {
              const double v = EvalCell(c, l, text, 0);
              if (!(pure && StepFailed())) run.Add(v);
            }
            ClearCalcErrors();
          });
        } else {
          st.blank = false;
          const double v = EvalTree(e.node);
          if (counts(e, pure)) run.Add(v);
          ClearCalcErrors();
        }
      }
      const double var = run.n > 1 ? run.V : 0;
      // Turns the population variance into the sample variance. For 1 and 3, V is 1 and this gives
      // 1 * 2 / 1 = 2. Fewer than two values give 0, which also avoids dividing by n - 1 = 0.
      const double vars = run.n > 1 ? run.V * run.n / (run.n - 1) : 0;
      switch (id) {
        case kAvg:
        case kPureAvg: return finish(run.m);
        case kVar:
        case kPureVar: return finish(var);
        case kVars:
        case kPureVars: return finish(vars);
        case kStd:
        case kPureStd: return finish(std::sqrt(var));
        default: return finish(std::sqrt(vars));
      }
    }

    case kMax:
    case kPureMax:
    case kMin:
    case kPureMin: {
      const bool max = id == kMax || id == kPureMax;
      double extreme = max ? -1e30 : 1e30;
      int count = 0;
      auto take = [&](double v) {
        ++count;
        if (max ? v > extreme : v < extreme) extreme = v;
      };
      for (const Element& e : elems) {
        if (st.abort) break;
        if (e.range) {
          CellRect r;
          if (!parseRange(e, r)) continue;
          ClearErrors();
          forEachCell(r, [&](int c, int l, const std::string& text) {
            if (!text.empty()) {
              const double v = EvalCell(c, l, text, 0);
              if (!(pure && StepFailed())) take(v);
            }
            ClearErrors();
          });
        } else {
          st.blank = false;
          const double v = EvalTree(e.node);
          if (counts(e, pure)) take(v);
          ClearErrors();
        }
      }
      // With nothing counted there is no extreme to return. A range that did not parse is the more
      // exact cause, so in that case finish reports it instead of the general bad-number failure.
      if (count == 0 && !rangeFailed) {
        Fail(calc_msg::kBadNumber);
        return 0;
      }
      return finish(count == 0 ? 0 : extreme);
    }

    case kGcd:
    case kLcm: {
      const bool gcd = id == kGcd;
      // Neutral start values: the divisor of 0 and v is v, and the multiple of 1 and v is v. GCD
      // of 12 and 18 goes 0, 12, 6.
      double acc = gcd ? 0 : 1;
      ClearCalcErrors();
      auto take = [&](double v) {
        double r = 0;
        const IntResult res = gcd ? Gcd2(acc, v, r) : Lcm2(acc, v, r);
        if (res == IntResult::kOk)
          acc = r;
        else
          Fail(res == IntResult::kOverflow ? calc_msg::kOverflow : calc_msg::kBadNumber);
      };
      // After the first failure no further value counts.
      for (const Element& e : elems) {
        // Errors are deliberately left uncleared in this loop, since StepFailed is what stops it.
        // Clearing here would let values after a failure count again.
        if (st.abort || StepFailed()) break;
        if (e.range) {
          CellRect r;
          if (!ParseRef(e.text, r)) break;
          forEachCell(r, [&](int c, int l, const std::string& text) {
            if (StepFailed() || text.empty()) return;
            const double v = EvalCell(c, l, text, 0);
            if (!StepFailed()) take(v);
          });
        } else {
          st.blank = false;
          const double v = EvalTree(e.node);
          if (counts(e, true)) take(v);
        }
      }
      return StepFailed() ? 0 : acc;
    }

    case kSumProduct:
    case kCovar:
    case kSumFn2: {
      const size_t want = id == kSumFn2 ? 3 : 2;
      if (elems.size() != want) return 0;
      CellRect r1, r2;
      if (!ParseRef(elems[0].text, r1) || !ParseRef(elems[1].text, r2)) return 0;
      // The pairing loop below reads a cell before it checks the column limit, so reversed columns
      // have to be refused here.
      if (r1.col1 > r1.col2 || r2.col1 > r2.col2) return 0;
      std::string name;
      if (id == kSumFn2 && elems[2].node) name = CutSJ(elems[2].node->Text(), 12);
      ClearErrors();
      double sum = 0;
      Running ra, rb;
      double C = 0;
      const DocumentLines* doc = ctx.document;
      const int last = doc ? doc->LineCount() : 0;
      // Lines without cells are passed over separately for each range, so the ranges are paired by
      // their used lines and not by line number.
      auto skipped = [&](int n) {
        const std::string_view line = doc->Line(n);
        return line.empty() || line == "!" || !HoldsCells(n);
      };
      int c = r1.col1, i = r1.line1, d = r2.col1, j = r2.line1;
      // Both ranges are read line by line, left to right, with independent cursors. Their shapes
      // may differ: A1..B1 against D1..D2 pairs A1 with D1 and B1 with D2 when both lines hold
      // cells. The walk ends when either range runs out.
      while (i <= r1.line2 && j <= r2.line2 && !st.abort) {
        while (i <= last && skipped(i)) ++i;
        while (j <= last && skipped(j)) ++j;
        // Skipping lines may have carried a cursor past the end of its range, so the limits are
        // tested again before reading.
        if (i <= r1.line2 && j <= r2.line2) {
          const double a = EvalCell(c, i, CellText(c, i), 0);
          ClearErrors();
          const double b = EvalCell(d, j, CellText(d, j), 0);
          ClearErrors();
          if (id == kSumProduct) {
            sum += a * b;
          } else if (id == kCovar) {
            const double n = ra.n + 1;
            // Uses the means from before this pair, so it must precede both Add calls. For (1,2)
            // and (3,6) it gives 1/2 * (0 + 2*4/2) = 2, the population covariance.
            C = (n - 1) / n * (C + (a - ra.m) * (b - rb.m) / n);
            ra.Add(a);
            rb.Add(b);
          } else {
            // The arguments travel as text in a newly built call. Width 17 leaves 11 significant
            // digits, so the called function sees values rounded to that precision.
            std::string ta = ScientificText(a, 17), tb = ScientificText(b, 17);
            ExpText(ta);
            ExpText(tb);
            sum += EvalText(name + "(" + ta + "," + tb + ")", 1);
            ClearErrors();
          }
        }
        if (++c > r1.col2) {
          c = r1.col1;
          ++i;
        }
        if (++d > r2.col2) {
          d = r2.col1;
          ++j;
        }
      }
      ClearErrors();
      return id == kCovar ? C : sum;
    }

    case kSumFn: {
      if (elems.empty()) return 0;
      const Element& last = elems.back();
      // The last element names the function to apply, and the loop below stops before it. With a
      // name alone there are no terms and the sum is 0.
      const std::string name = last.node ? CutSJ(last.node->Text(), 12) : std::string();
      double sum = 0;
      auto term = [&](double v) {
        std::string t = ScientificText(v, 17);
        ExpText(t);
        sum += EvalText(name + "(" + t + ")", 1);
        ClearErrors();
      };
      for (size_t k = 0; k + 1 < elems.size() && !st.abort; ++k) {
        const Element& e = elems[k];
        if (e.range) {
          CellRect r;
          if (!parseRange(e, r)) continue;
          ClearErrors();
          forEachCell(r, [&](int c, int l, const std::string& text) {
            const double v = EvalCell(c, l, text, 0);
            ClearErrors();
            term(v);
          });
        } else {
          const double v = EvalTree(e.node);
          ClearErrors();
          term(v);
        }
      }
      return finish(sum);
    }

    case kIsErr:
    case kIsNa:
    case kIsNumber:
    case kIsString: {
      // Classifies by comparing the two counts, which means evaluating expression elements twice.
      // One empty cell gives C = 0, so ISNA and ISERR are 1. One failing cell gives C = 1, P = 0,
      // so ISERR and ISSTRING are 1.
      const double C = List(kCount, group);
      const double P = List(kPureCount, group);
      // The counts may have restored a range failure; the test answers 0 or 1 and drops it.
      ClearCalcErrors();
      switch (id) {
        case kIsNa: return C == 0 ? 1 : 0;
        case kIsErr: return (C == 0 || C > P) ? 1 : 0;
        case kIsNumber: return (P > 0 && P == C) ? 1 : 0;
        default: return (C > 0 && P == 0) ? 1 : 0;
      }
    }

    case kChipr: {
      if (elems.size() != 2) {
        Fail(calc_msg::kBadNumber);
        return 0;
      }
      const double n = EvalTree(elems[0].node);
      const double x = EvalTree(elems[1].node);
      if (StepFailed()) return 0;
      // Must come before the logarithm below, which needs x > 0. It also precedes the check of n,
      // so a tiny x returns 1 whatever n is.
      if (x <= 1e-6) return 1;
      if (n < 1 || n > 60 || x > 120) {
        Fail(calc_msg::kBadNumber);
        return 0;
      }
      double s = 1, t = 1;
      for (int k = 1; k <= 100; ++k) {
        t = t * x / (n + 2 * k);
        s += t;
      }
      // One minus the lower tail, from the series s = 1 + x/(n+2) + x*x/((n+2)(n+4)) + ... For n =
      // 2 and x = 2, s is about 1.71828, the exponential 0.36788 and the gamma factor 1, giving
      // 0.36788.
      return 1 - s * std::exp((n / 2) * std::log(x / 2) - x / 2) / GammaRecurrence(n / 2 + 1);
    }

    default:
      return 0;
  }
}

// Returns one plus the number of cells strictly beyond x, so equal values share a rank. With cells
// 5, 3, 3, 1 and x = 3, order 0 finds one larger cell and returns 2. Empty and failing cells do
// not take part.
double Calc::Rank(double x, std::string_view range, int order) {
  double rank = 1;
  // The caller's failure is set aside so that StepFailed below speaks for the cell just read. Both
  // exits merge it back.
  const FailState outer = SaveFailure();
  ClearErrors();
  CellRect r;
  if (!ParseRef(range.substr(0, 16), r)) {
    MergeFailure(outer);
    return 1;
  }
  for (int c = r.col1; c <= r.col2 && !st.abort; ++c) {
    for (int l = r.line1; l <= r.line2 && !st.abort; ++l) {
      if (!HoldsCells(l)) continue;
      const std::string text = CellText(c, l);
      if (text.empty()) continue;
      const double v = EvalCell(c, l, text, 0);
      if (!StepFailed() && (order == 0 ? v > x : v < x)) rank += 1;
      ClearCalcErrors();
    }
  }
  MergeFailure(outer);
  return rank;
}

}  // namespace vm
