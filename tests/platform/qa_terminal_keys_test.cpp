// Key sequences with absurdly long numeric parameters are no keys; reading
// the number must not overflow into the code of a real key.
#include <gtest/gtest.h>

#include "platform/terminal_keys.h"

namespace vm {
namespace {

TEST(QaTerminalKeys, HugeTildeParametersAreNoKeys) {
  // 4294967301 is 2^32 + 5: wrapped around, it would read as Page Up.
  EXPECT_EQ(TerminalKeyDecoder::SequenceScan("[4294967301~"), -1);
  EXPECT_EQ(TerminalKeyDecoder::SequenceScan("[99999999999999~"), -1);
  EXPECT_EQ(TerminalKeyDecoder::SequenceScan("[0000000000005~"), 0x49);  // leading zeros: still 5
  EXPECT_EQ(TerminalKeyDecoder::SequenceScan("[5~"), 0x49);
}

}  // namespace
}  // namespace vm
