// Helpers for the printer tests: byte literals, hex dumps and golden files.
#pragma once
#include "../support/bytes.h"
#include "../support/golden.h"

namespace vm::testing {

// Bytes from a mix of values: B({0x1B, 'J'}) + "0016".
using test_support::B;
// Hex dump with offsets, 16 bytes a line: the form goldens are kept in.
using test_support::HexDump;
// Compares text with a golden file under the test folder's fixtures; with
// VELMORA_UPDATE_GOLDENS=1 in the environment the file is rewritten instead.
using test_support::MatchesGolden;

}  // namespace vm::testing
