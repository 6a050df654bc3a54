/*
 * Checks the accounting of a fixed byte budget and how its size is read from the environment. Take
 * charges a request in full or refuses it, and Give returns bytes, stopping at zero used.
 */
#include "platform/memory_budget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vm {
namespace {

TEST(MemoryBudgetTest, TakeAndGiveMoveTheLargestFreeBlock) {
  MemoryBudget b(1000);
  EXPECT_TRUE(b.Take(600));
  EXPECT_EQ(b.LargestFree(), 400u);
  EXPECT_FALSE(b.Take(401));  // refused whole, nothing charged
  EXPECT_EQ(b.Used(), 600u);
  EXPECT_TRUE(b.Take(400));
  EXPECT_EQ(b.LargestFree(), 0u);
  EXPECT_FALSE(b.Take(1));
  // A request for nothing succeeds even with the budget full.
  EXPECT_TRUE(b.Take(0));
  b.Give(1000);
  EXPECT_EQ(b.LargestFree(), 1000u);
  b.Give(5);  // more than was taken never wraps round
  EXPECT_EQ(b.Used(), 0u);
}

TEST(MemoryBudgetTest, DefaultIsOneMebibyte) {
  EXPECT_EQ(MemoryBudget().Total(), 1024u * 1024u);
}

// Sets or unsets a variable for one scope and then puts back its earlier state, including being
// unset. The name is kept as a pointer, so it must outlive the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied first, since setenv may invalidate what getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(MemoryBudgetTest, SizeFromEnvironment) {
  const size_t dflt = MemoryBudget::kDefaultBytes;
  struct Case {
    std::optional<std::string> value;
    size_t total;
  } cases[] = {
      {std::nullopt, dflt}, {"", dflt},     {"64", 64 * 1024}, {"1", 1024},
      {"640", 640 * 1024},  {"0", dflt},    {"abc", dflt},     {"12k", dflt},
      {"-5", dflt},         {"99999999999999999999", dflt},
  };
  for (const Case& c : cases) {
    ScopedEnv env("VELMORA_MEMORY_KB", c.value);
    EXPECT_EQ(MemoryBudget::FromEnvironment().Total(), c.total) << (c.value ? *c.value : "(unset)");
  }
}

}  // namespace
}  // namespace vm
