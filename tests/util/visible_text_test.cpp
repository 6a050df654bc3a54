#include "util/visible_text.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/hostile_text.h"

namespace vm {
namespace {

using test_support::HostileTexts;

TEST(VisibleSjis, ShowsWhatWouldSteerATerminal) {
  for (const auto& h : HostileTexts()) {
    EXPECT_EQ(VisibleSjis(h.bytes), h.shown) << h.what;
    EXPECT_FALSE(IsVisibleSjis(h.bytes)) << h.what;
    EXPECT_TRUE(IsVisibleSjis(h.shown)) << h.what;
    EXPECT_EQ(VisibleSjis(h.shown), h.shown) << h.what << ": shown twice reads the same";
  }
  struct Case {
    std::string in, want;
  } cases[] = {
      {std::string("\x00\x1f", 2), "^@^_"},
      {"\t", "^I"},
      {"\xa0\xf0\xfd\xff", "\\xA0\\xF0\\xFD\\xFF"},  // no characters in Shift-JIS
      {"\x81", "\\x81"},
      {"\x81\x3f", "\\x81?"},  // 3Fh is no trail byte
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleSjis(c.in), c.want) << c.in;
}

TEST(VisibleSjis, LeavesCharactersWhole) {
  // Trail bytes in 40h-7Eh and 80h-FCh, among them 5Ch ("\"), 80h and 9Bh
  // (which alone would be C1 controls): "表", "ム", "○", "あ", half-width
  // katakana, and ASCII with "^" and "\".
  for (const std::string s : {"\x95\x5c", "\x83\x80", "\x81\x9b", "\x82\xa0\x82\xa2", "\xb1\xb2\xdf",
                              "x^2 + C:\\DIR\\A.SRC", "\x88\xfc"}) {
    EXPECT_EQ(VisibleSjis(s), s);
    EXPECT_TRUE(IsVisibleSjis(s));
  }
  EXPECT_EQ(VisibleSjis("\x82\xa0\x1b\x82\xa0"), "\x82\xa0^[\x82\xa0");
}

TEST(VisibleUtf8, ShowsControlsAndBrokenSequences) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"a\x1b]2;OWNED\x07z", "a^[]2;OWNED^Gz"},
      {"ok\rEVIL\x7f", "ok^MEVIL^?"},
      {"\xc2\x9b" "2J", "\\xC2\\x9B2J"},      // CSI as a UTF-8 character
      {"\x9b" "2J", "\\x9B2J"},               // a byte of no sequence
      {"\xe6\xbc\xa2\xe5\xad\x97.src", "\xe6\xbc\xa2\xe5\xad\x97.src"},  // "漢字.src"
      {"\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},  // U+00A0 and "é" are characters
      {"\xe6\xbc", "\\xE6\\xBC"},             // cut short
      {"\xc0\xaf", "\\xC0\\xAF"},             // overlong "/"
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},    // a surrogate
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VisibleUtf8(c.in), c.want) << c.in;
    EXPECT_EQ(test_support::RawControls(VisibleUtf8(c.in)), "") << c.in;
  }
}

}  // namespace
}  // namespace vm
