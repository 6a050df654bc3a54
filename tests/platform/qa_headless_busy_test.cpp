// A program that polls for a key between pieces of work (a print job checks
// for ESC between lines) is busy, not waiting: a headless run whose key
// script is over must let it finish instead of ending it after a few hundred
// lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless_backend.h"
#include "platform/key_script.h"

namespace vm {
namespace {

std::vector<ScriptItem> Script(const std::string& s) {
  std::vector<ScriptItem> items;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(s, items, error)) << error;
  return items;
}

TEST(QaHeadlessBusy, BusyPollsAfterTheScriptNeverEndTheRun) {
  int exhausted = 0;
  HeadlessBackend b(Script(""), nullptr, [&](HeadlessBackend&) { ++exhausted; });
  Console con(b);
  for (int i = 0; i < 20 * HeadlessBackend::kSettlePolls; ++i) ASSERT_FALSE(con.KeyWaitingWhileBusy());
  EXPECT_EQ(exhausted, 0);
  // Waiting for a key afterwards still ends the run.
  EXPECT_EQ(con.GetKey(), 0x1B);
  EXPECT_EQ(exhausted, 1);
}

TEST(QaHeadlessBusy, BusyPollsStillDeliverTheScriptedKeysAndDumps) {
  StringDumpWriter dumps;
  int exhausted = 0;
  HeadlessBackend b(Script("<DUMP><ESC>"), &dumps, [&](HeadlessBackend&) { ++exhausted; });
  Console con(b);
  con.Write("busy");
  int polls = 0;
  while (!con.KeyWaitingWhileBusy()) ASSERT_LT(++polls, 10 * HeadlessBackend::kSettlePolls);
  EXPECT_EQ(con.GetKey(), 0x1B);
  ASSERT_EQ(dumps.dumps.size(), 1u);
  EXPECT_EQ(dumps.dumps[0].substr(0, 4), "busy");
  EXPECT_EQ(exhausted, 0);
}

TEST(QaHeadlessBusy, PlainPollsAfterTheScriptStillEndTheRun) {
  int exhausted = 0;
  HeadlessBackend b(Script(""), nullptr, [&](HeadlessBackend&) { ++exhausted; });
  Console con(b);
  int polls = 0;
  while (!con.KeyWaiting()) ASSERT_LT(++polls, 10 * HeadlessBackend::kSettlePolls);
  EXPECT_EQ(exhausted, 1);
}

}  // namespace
}  // namespace vm
