// The expression evaluator: a formula is laid out by the formula layout with
// CalcOn on, and the evaluator walks the tree. Fractions, powers and roots
// are evaluated by their kind, every other node by its text: numbers,
// operators, products and calls, constants, settings and cell names.
//
// Failures inside one evaluation stay flagged until the evaluation ends or
// a list function clears them for the cell that caused them: a failure of
// one operand is never wiped out by the successful evaluation of another.
#include <cmath>

#include "config/settings.h"
#include "layout/dictionary.h"
#include "layout/eval_int.h"
#include "layout/layout_text.h"
#include "layout/prepare_line.h"
#include "table/calc.h"
#include "table/number_text.h"
#include "util/sjis.h"

namespace vm {

namespace {

constexpr size_t kFormulaMax = 200;
constexpr double kTooLarge = 1e31;
constexpr double kPi = 3.14159265358979323846;
constexpr double kE = 2.71828182845904523536;
// Nesting of the parser at which a node is no longer evaluated.
constexpr int kMaxTreeDepth = 80;
// Stack a nested cell evaluation needs: its layout keeps its own reserve
// below this.
constexpr size_t kCellStackNeed = 2 * LayoutContext::kStackReserve;

constexpr char kGe[] = "\x81\x86";  // "≧"
constexpr char kLe[] = "\x81\x85";  // "≦"
constexpr char kNe[] = "\x81\x82";  // "≠"

bool HasDots(const Box* b) { return b->Text().find("..") != std::string_view::npos; }

// A text line is prepared for typesetting before its macros see their
// arguments, so a dictionary key with a calculation text (">=", "x") has
// already become its typesetting text ("$geq ", "$times ") there. This puts
// the calculation text back, as preparing the argument for a calculation
// would have made it.
void UndoTypesetting(std::string& text, const DictionaryHook* hook) {
  const auto* dict = dynamic_cast<const Dictionary*>(hook);
  if (!dict || text.find('$') == std::string::npos) return;
  for (const DictionaryEntry& e : dict->Entries()) {
    if (e.calc.empty() || e.text.empty() || e.text == e.calc || e.text[0] != '$') continue;
    std::string out;
    int from = 1;
    for (;;) {
      const int p = PosStrFrom(e.text, text, from);
      if (p == 0) break;
      out.append(text, static_cast<size_t>(from - 1), static_cast<size_t>(p - from));
      out += e.calc;
      from = p + static_cast<int>(e.text.size());
      if (static_cast<size_t>(from) > text.size()) break;
    }
    if (from == 1) continue;
    if (static_cast<size_t>(from) <= text.size()) out.append(text, static_cast<size_t>(from - 1), std::string::npos);
    text = out.substr(0, kWorkLineMax);
  }
}

}  // namespace

std::string EvalWord(std::string_view text) {
  if (!text.empty() && (text[0] == '$' || text[0] == '@' || text[0] == '&')) text.remove_prefix(1);
  return UpperSJ(text);
}

// ---- runs ----

void Calc::BeginRun() {
  st.active.clear();
  st.work = 0;
  st.abort = false;
  st.runStop = ctx.state.stopFlag;
}

double Calc::FinishRun(double v, double dflt) {
  if (!st.abort) return v;
  st.abort = false;
  st.active.clear();
  Fail(calc_msg::kBadNumber);
  return dflt;
}

void Calc::Abort() {
  st.abort = true;
  Fail(calc_msg::kBadNumber);
}

double Calc::EvalCell(int col, int line, std::string_view text, double dflt) {
  if (text.empty()) return dflt;
  if (st.abort) {
    st.calcError = true;
    return dflt;
  }
  const bool top = st.evalDepth == 0;
  if (top) BeginRun();
  for (const CalcState::CellKey& k : st.active) {
    if (k.col == col && k.line == line) {
      // The cell's formula leads back to the cell itself.
      Abort();
      return top ? FinishRun(dflt, dflt) : dflt;
    }
  }
  if (st.active.size() >= CalcState::kMaxCellNesting || ++st.work > CalcState::kWorkLimit ||
      StackBytesLeft() < kCellStackNeed) {
    Abort();
    return top ? FinishRun(dflt, dflt) : dflt;
  }
  st.active.push_back({col, line});
  ++st.evalDepth;
  double v = EvalText(text, dflt);
  --st.evalDepth;
  if (!st.active.empty()) st.active.pop_back();
  if (st.abort) v = dflt;
  return top ? FinishRun(v, dflt) : v;
}

// ---- EvalText and the formula path of integer arguments ----

double Calc::EvalText(std::string_view text, double dflt) {
  text = text.substr(0, kFormulaMax);
  if (text.empty()) return dflt;
  if (text == "CalcOn") return ctx.calculating ? 1 : 0;
  const bool top = st.evalDepth == 0;
  FailState outer;
  if (top) {
    BeginRun();
  } else {
    if (st.abort) {
      st.calcError = true;
      return dflt;
    }
    outer = SaveFailure();
  }
  ClearCalcErrors();
  if (text[0] == '=') text.remove_prefix(1);
  double v = 0;
  if (!IsNumberText(text, &v)) {
    v = 0;
    ++st.evalDepth;
    const bool calculating = ctx.calculating;
    ctx.calculating = true;
    std::string line(text);
    UndoTypesetting(line, ctx.dictionary);
    std::string err;
    // A formula is a math-mode text of its own, whatever block it stands in.
    PrepareContext prepare = ctx.Prepare();
    prepare.ruleBlock = false;
    if (!PrepareLine(line, prepare, err)) {
      Fail(err);
    } else {
      Box* root = nullptr;
      LayoutText(ctx, line, kModeMath, 1, 0, 0, root);
      if (ctx.Failed())
        st.calcError = true;  // the tree is not complete
      else
        v = EvalTree(root);
      FreeTree(ctx.pool, root);
    }
    ctx.calculating = calculating;
    --st.evalDepth;
    if (st.calcError) v = dflt;
  }
  if (!(std::fabs(v) < kTooLarge)) {
    Fail(calc_msg::kOverflow);
    v = 0;
  }
  if (top) return FinishRun(v, dflt);
  if (st.abort) v = dflt;
  MergeFailure(outer);
  return v;
}

bool Calc::EvalFormula(std::string_view text, double& value) {
  const bool top = st.evalDepth == 0;
  const FailState outer = SaveFailure();
  if (top) BeginRun();
  if (st.abort) return false;
  ClearErrors();
  ++st.evalDepth;
  const bool calculating = ctx.calculating;
  ctx.calculating = true;
  std::string line(text);
  UndoTypesetting(line, ctx.dictionary);
  Box* root = nullptr;
  LayoutText(ctx, line, kModeMath, 1, 0, 0, root);
  bool failed = ctx.Failed();
  double v = failed ? 0 : EvalTree(root);
  FreeTree(ctx.pool, root);
  ctx.calculating = calculating;
  --st.evalDepth;
  failed = failed || StepFailed() || st.abort;
  if (top) {
    st.abort = false;
    st.active.clear();
  }
  // A failed argument takes its default and leaves nothing behind; a good
  // one leaves the state as it found it.
  RestoreFailure(outer);
  if (failed) return false;
  value = v;
  return true;
}

// ---- the tree ----

double Calc::EvalTree(const Box* node) {
  if (!node || st.abort || ctx.depth >= kMaxTreeDepth) return 0;
  if (StackBytesLeft() < LayoutContext::kStackReserve) {
    Abort();
    return 0;
  }
  const double v = Node(node);
  if (!std::isfinite(v)) {
    Fail(calc_msg::kOverflow);
    return 0;
  }
  return v;
}

double Calc::Power(double x, double y) {
  if (y == 0) return 1;
  if (x == 0) return 0;
  if (x < 0) {
    if (y != std::round(y)) {
      Fail(calc_msg::kBadNumber);
      return 0;
    }
    const double r = Power(-x, y);
    const bool odd = std::fmod(std::fabs(y), 2.0) == 1.0;
    return odd ? -r : r;
  }
  const double t = std::log(x) * y;
  if (std::fabs(t) < 60) return std::pow(x, y);
  Fail(calc_msg::kOverflow);
  return 0;
}

double Calc::Node(const Box* b) {
  switch (b->kind) {
    case kBoxFraction:
    case kBoxStack: {
      const double a = EvalTree(b->A);
      double c = 0;
      if (std::fabs(a) <= 1e20) c = EvalTree(b->C);
      if (std::fabs(a) > 1e20 || std::fabs(c) < 1e-10) {
        Fail(calc_msg::kBadNumber);
        // The message speaks of numbers and cells; the job's report says why.
        if (std::fabs(a) <= 1e20) ctx.state.SetErrorWithNote(calc_msg::kBadNumber, "division by zero");
        return 0;
      }
      return a / c;
    }
    case kBoxScript: {
      const double base = EvalTree(b->B);
      const double exponent = EvalTree(b->A);
      return Power(base, exponent);
    }
    case kBoxRadical: {
      if (!b->A) return Power(EvalTree(b->B), 0.5);
      const double n = EvalTree(b->A);
      if (n == 0) {
        Fail(calc_msg::kBadNumber);
        return 0;
      }
      return Power(EvalTree(b->B), 1 / n);
    }
    default:
      return ByText(b);
  }
}

double Calc::Factorial(double x) {
  if (!std::isfinite(x) || std::fabs(x) >= 2147483648.0) {
    Fail(calc_msg::kOverflow);
    return 0;
  }
  const double n = std::round(x);
  if (n > 12) {
    Fail(calc_msg::kOverflow);
    return 0;
  }
  double r = 1;
  for (int k = static_cast<int>(n); k >= 2; --k) r *= k;
  return r;
}

double Calc::ByText(const Box* b) {
  const std::string t = EvalWord(b->Text());
  double v = 0;
  if (IsNumberText(t, &v)) return v;
  if (t == "+" || t == "-") {
    const double c = EvalTree(b->C);
    const double a = EvalTree(b->A);
    return t == "+" ? a + c : a - c;
  }
  if (t == "TIMES") return 1;
  if (!t.empty() && t.back() == '!') {
    const double n = EvalText(std::string_view(t).substr(0, t.size() - 1), 1);
    return Factorial(n);
  }
  if (t == "=" || t == ">" || t == "<" || t == kGe || t == kLe || t == kNe) {
    const double c = EvalTree(b->C);
    const double a = EvalTree(b->A);
    bool r;
    if (t == "=")
      r = a == c;
    else if (t == ">")
      r = a > c;
    else if (t == "<")
      r = a < c;
    else if (t == kGe)
      r = a >= c;
    else if (t == kLe)
      r = a <= c;
    else
      r = a != c;
    return r ? 1 : 0;
  }
  if (t == ",") {
    // A list outside a function.
    Fail(calc_msg::kBadNumber);
    return 0;
  }
  if (t.empty() || t == " " || t == "()" || t == "{}") return Product(b);
  if (t == "E") return kE;
  if (t == "PI") return kPi;
  if (t == "DEG") return kPi / 180;
  if (t == "PRINTER") return static_cast<double>(ctx.settings.prn);
  if (t == "NECPR") return 0;
  if (t == "NECNM") return 1;
  if (t == "EPSON") return 2;
  if (t == "LI" || t == "LH" || t == "KW" || t == "EW" || t == "US" || t == "LM" || t == "PW" || t == "PH" ||
      t == "PG" || t == "PP")
    return SettingsValue(t, ctx.settings, ctx.state.page);
  if (t[0] >= 'A' && t[0] <= 'Z') return CellName(t);
  Fail(calc_msg::kBadNumber);
  return 0;
}

// Products, calls and groups: the argument is B (the bracket group of a
// call, the contents of a group) or else C (the right-hand term); a name in
// A makes a function call, any other A a product.
double Calc::Product(const Box* b) {
  auto argument = [&]() -> double {
    if (b->B && !HasDots(b->B)) return EvalTree(b->B);
    if (b->C && !HasDots(b->C)) return EvalTree(b->C);
    return 0;
  };
  const bool before = st.calcError;
  if (!b->A) return argument();
  std::string_view nameText = b->A->Text();
  if (!nameText.empty() && nameText[0] == '@') nameText.remove_prefix(1);
  const std::string name = UpperSJ(nameText);
  int id = 0;
  const FunctionKind kind = FindFunction(name, id);
  if (kind == FunctionKind::kList) {
    // A list function walks its own elements; it clears what its cells
    // did, but an earlier failure of this formula stays.
    const FailState outer = SaveFailure();
    ClearErrors();
    const double r = List(id, b->B);
    MergeFailure(outer);
    return r;
  }
  const double arg = argument();
  if (kind == FunctionKind::kUnary) return Unary(id, arg);
  const double r = EvalTree(b->A) * arg;
  if (st.calcError && !before) ctx.state.SetError(calc_msg::kBadInput);
  return r;
}

double Calc::CellName(const std::string& name) {
  double v = 0;
  bool blank = false;
  if (st.cache.Find(name, v, blank)) {
    st.blank = blank;
    return v;
  }
  const FailState outer = SaveFailure();
  ClearCalcErrors();
  int col = 0, line = 0;
  const std::string text = RefCell(name, col, line);
  v = EvalCell(col, line, text, 0);
  const bool failed = StepFailed();
  const bool cellBlank = st.blank;
  MergeFailure(outer);
  // A failed cell is not remembered: every use reports it again.
  if (!failed && !st.abort) st.cache.Add(name, v, cellBlank);
  return v;
}

}  // namespace vm
