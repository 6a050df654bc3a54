// The limits of the layout: heap, stack, depth, integer arguments, and that
// every tree is given back.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "layout/eval_int.h"
#include "layout/layout_text.h"
#include "layout_test_support.h"

namespace vm {
namespace {

using layout_test::Session;

TEST(LayoutLimits, HeapBelowTheReserveGivesMemOver) {
  // Room for the reserve and a handful of boxes only.
  Session s(layout_test::TestSettings(), LayoutContext::kHeapReserve + 20 * BoxPool::kBoxCharge);
  EXPECT_EQ(s->LayoutLine("a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s+t+u+v", false), nullptr);
  EXPECT_EQ(s->state.errorText, "Mem.Over.");
  EXPECT_TRUE(s->state.stopFlag);
  EXPECT_EQ(s->pool.Live(), 0u);
  EXPECT_EQ(s->budget.Used(), 0u);
  // The same session lays a short line out afterwards.
  Box* root = s->LayoutLine("a+b", false);
  ASSERT_NE(root, nullptr);
  s->Free(root);
  EXPECT_EQ(s->budget.Used(), 0u);
}

TEST(LayoutLimits, BoxesAreChargedWhileTheyLive) {
  Session s;
  Box* root = s->LayoutLine("x^2+y^2", false);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(s->budget.Used(), CountBoxes(root) * BoxPool::kBoxCharge);
  EXPECT_EQ(s->pool.Live(), CountBoxes(root));
  s->Free(root);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(s->budget.Used(), 0u);
}

TEST(LayoutLimits, DepthCounterAndItsMaximum) {
  Session s;
  Box* root = s->LayoutLine("sqrt(sqrt(x))", false);
  ASSERT_NE(root, nullptr);
  // LayoutText, the macro level, the argument: twice, and the innermost text.
  EXPECT_EQ(s->ctx.maxDepth, 5);
  EXPECT_EQ(s->ctx.depth, 0);
  s->Free(root);
}

TEST(LayoutLimits, EightyLevelsAreTheLimit) {
  Session s;
  s->ctx.depth = LayoutContext::kMaxDepth;  // 79 open: one more may open
  Box* b = nullptr;
  LayoutText(s->ctx, "x", kModeMath, 4, 0, 0, b);
  EXPECT_TRUE(s->state.errorText.empty());
  s->Free(b);
  s->ctx.depth = LayoutContext::kMaxDepth + 1;
  LayoutText(s->ctx, "x", kModeMath, 4, 0, 0, b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(s->state.errorText, "Err:Syntax#L");
}

// Runs f on a thread with the given stack size.
template <typename F>
void OnSmallStack(size_t stackBytes, F f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stackBytes);
  pthread_t t;
  auto trampoline = [](void* p) -> void* {
    (*static_cast<F*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&t, &attr, trampoline, &f), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(LayoutLimits, StackGuardStopsBeforeTheStackRunsOut) {
  // A stack that holds the guard's reserve and a few layout levels only: the
  // guard, not the depth counter, has to stop this recursion.
  const size_t stack = LayoutContext::kStackReserve + 16 * 1024;
  std::string error;
  int deepest = 0;
  size_t live = 1;
  OnSmallStack(stack, [&] {
    Session s;
    s->document.lines() = {"!f(%1)=sqrt(f(%1))", "!T=!T"};
    s->state.lineNo = 2;
    EXPECT_LE(StackBytesLeft(), stack);
    EXPECT_GT(StackBytesLeft(), LayoutContext::kStackReserve);
    EXPECT_EQ(s->LayoutLine("f(x)", false), nullptr);
    error = s->state.errorText;
    deepest = s->ctx.maxDepth;
    EXPECT_EQ(s->LayoutLine("!T", false), nullptr);
    EXPECT_EQ(s->state.errorText, "Err:Syntax#L");
    live = s->pool.Live();
  });
  EXPECT_EQ(error, "Err:Syntax#L");
  EXPECT_LT(deepest, LayoutContext::kMaxDepth);
  EXPECT_EQ(live, 0u);
}

// On the main thread the guard finds the stack's end without the thread
// library: it must never count more stack than the thread library sees,
// nor much less.
TEST(LayoutLimits, MainThreadStackLeftAgreesWithTheThreadLibrary) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
  void* addr = nullptr;
  size_t size = 0;
  ASSERT_EQ(pthread_attr_getstack(&attr, &addr, &size), 0);
  pthread_attr_destroy(&attr);
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const size_t library = here - reinterpret_cast<uintptr_t>(addr);
  const size_t left = StackBytesLeft();
  EXPECT_LE(left, library);
  EXPECT_GE(left + 64 * 1024, library);
}

struct IntCase {
  const char* text;
  int dflt;
  int expected;
  const char* error;
};

TEST(LayoutEvalInt, NumbersDefaultsAndOverflow) {
  const IntCase cases[] = {
      {"", 7, 7, ""},
      {"12", 0, 12, ""},
      {" -3 ", 0, -3, ""},
      {"2.5", 0, 3, ""},      // halves away from zero
      {"-2.5", 0, -3, ""},
      {"1E3", 0, 1000, ""},
      {"29999.4", 0, 29999, ""},
      {"x+1", 5, 5, ""},      // no evaluator installed: the default
      {"1.2.3", 4, 4, ""},
      {"30000", 0, 30000, "Err: Overflow."},
      {"-40000", 0, 30000, "Err: Overflow."},
  };
  for (const IntCase& c : cases) {
    Session s;
    EXPECT_EQ(EvalInt(s->ctx, c.text, c.dflt), c.expected) << c.text;
    EXPECT_EQ(s->state.errorText, c.error) << c.text;
  }
}

class FixedEvaluator : public FormulaEvaluator {
 public:
  bool ok = true;
  double value = 0;
  bool EvalFormula(LayoutContext&, std::string_view, double& v) override {
    v = value;
    return ok;
  }
};

TEST(LayoutEvalInt, FormulasGoToTheEvaluator) {
  Session s;
  FixedEvaluator ev;
  s->ctx.evaluator = &ev;
  ev.value = 41.6;
  EXPECT_EQ(EvalInt(s->ctx, "x*2", 0), 42);
  ev.ok = false;
  EXPECT_EQ(EvalInt(s->ctx, "x*2", 9), 9);
}

TEST(LayoutEvalInt, PlainIntegers) {
  int v = 0;
  EXPECT_TRUE(PlainInt("22", &v));
  EXPECT_EQ(v, 22);
  EXPECT_TRUE(PlainInt(" -4", &v));
  EXPECT_EQ(v, -4);
  EXPECT_FALSE(PlainInt("2.0"));
  EXPECT_FALSE(PlainInt(""));
  EXPECT_FALSE(PlainInt("x"));
  EXPECT_FALSE(PlainInt("99999"));
}

TEST(LayoutRotation, OddCodesSwapLeafWidthAndHeight) {
  Session s;
  Box* even = s->LayoutLine("rotft(ab,2)", false);
  Box* odd = s->LayoutLine("rotft(ab,9)", false);  // 9 & 7 = 1
  ASSERT_TRUE(even && odd);
  EXPECT_EQ(odd->rotation, 1);
  EXPECT_EQ(odd->B->width, even->B->height);
  EXPECT_EQ(odd->B->height, even->B->width);
  Box* none = s->LayoutLine("rotft(ab,x)", false);  // not a number: code 1
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->rotation, 1);
  s->Free(even);
  s->Free(odd);
  s->Free(none);
}

TEST(LayoutProportional, RefEWSwitchesProportionalWidthsForItsInside) {
  PageSettings st = layout_test::TestSettings();
  st.widthTablePresent = true;
  st.propWidth['i' - 33] = 6;
  Session s(st);
  Box* plain = s->LayoutLine("$(i)", false);
  Box* prop = s->LayoutLine("refEW(i)", false);
  ASSERT_TRUE(plain && prop);
  EXPECT_EQ(plain->width, st.EW);
  EXPECT_EQ(prop->width, 6);
  s->state.propMode = true;
  s->state.propOffset = 1;
  Box* on = s->LayoutLine("$(i)", false);
  Box* off = s->LayoutLine("norefEW(i)", false);
  ASSERT_TRUE(on && off);
  EXPECT_EQ(on->width, 7);
  EXPECT_EQ(off->width, st.EW);
  for (Box* b : {plain, prop, on, off}) {
    Box* r = b;
    s->Free(r);
  }
}

}  // namespace
}  // namespace vm
