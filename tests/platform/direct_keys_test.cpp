// Keys read directly: the cursor keys' own codes, and only the last of the
// keys waiting together.
#include "platform/direct_keys.h"

#include <gtest/gtest.h>

#include "../support/fake_console.h"

namespace vm {
namespace {

using test_support::FakeConsole;

TEST(DirectKeys, CursorKeysComeAsTheKeyboardsOwnCodes) {
  const struct {
    uint8_t scan, code;
  } cases[] = {{0x48, 0x0B}, {0x50, 0x0A}, {0x4B, 0x08}, {0x4D, 0x0C},
               // the other extended keys as the keyboard layer has them
               {0x49, 0x12}, {0x3B, 0x0E}, {0x99, 0x1B}};
  for (const auto& c : cases) EXPECT_EQ(TranslateDirectScan(c.scan), c.code) << int(c.scan);
  FakeConsole fake;
  DirectKeys keys(fake);
  fake.Scan(0x48);
  EXPECT_EQ(keys.Wait(), 0x0B);
}

TEST(DirectKeys, OnlyTheLastOfTheWaitingKeysCounts) {
  FakeConsole fake;
  DirectKeys keys(fake);
  fake.Type("ddd");
  fake.NoKey();
  fake.Type("a");
  fake.NoKey();
  EXPECT_EQ(keys.Take(), 'd');
  EXPECT_EQ(fake.keys.size(), 2u) << "the three d keys went at once, the pause ended the reading";
  EXPECT_EQ(keys.Take(), 'a');
  EXPECT_EQ(keys.Take(), 0);
}

TEST(DirectKeys, AWaitingKeyStaysUntilTaken) {
  FakeConsole fake;
  DirectKeys keys(fake);
  EXPECT_FALSE(keys.Waiting());
  fake.Type("x");
  EXPECT_TRUE(keys.Waiting());
  EXPECT_TRUE(keys.Waiting());
  fake.NoKey();
  EXPECT_EQ(keys.Take(), 'x');
  fake.Type("yz");
  EXPECT_TRUE(keys.Waiting());
  EXPECT_EQ(keys.Take(), 'z') << "a key held by Waiting is one of the keys waiting";
}

}  // namespace
}  // namespace vm
