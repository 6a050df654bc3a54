/*
 * Checks conversion between Shift_JIS and the encoding that a locale name selects. Output goes
 * through LocaleOut, whole with Convert or in pieces with Write into a ByteSink; input comes back
 * through LocaleToSjis and LocaleToUtf8, which report success in a flag. A lead byte that ends one
 * Write is held for the next, so a stream must finish with Flush.
 */
#include "platform/locale_out.h"

#include <gtest/gtest.h>

#include <string>

namespace vm {
namespace {

const std::string kYomikomi = "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x81\x46";  // 読み込み：

LocaleEncoding Utf8() { return LocaleEncoding::FromLocaleName("ja_JP.UTF-8"); }

TEST(LocaleEncoding, FromLocaleNames) {
  struct Case {
    std::string name;
    OutEncoding kind;
  } cases[] = {
      {"", OutEncoding::kUtf8},          {"C", OutEncoding::kUtf8},
      {"POSIX", OutEncoding::kUtf8},     {"C.UTF-8", OutEncoding::kUtf8},
      {"ja_JP.utf8", OutEncoding::kUtf8}, {"en_US.UTF-8@euro", OutEncoding::kUtf8},
      {"ja_JP.SJIS", OutEncoding::kShiftJis}, {"ja_JP.Shift_JIS", OutEncoding::kShiftJis},
      {"ja_JP.CP932", OutEncoding::kShiftJis}, {"ja_JP.eucJP", OutEncoding::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(LocaleEncoding::FromLocaleName(c.name).kind, c.kind) << c.name;
  // kOther does not say which encoding is meant, so the codeset has to survive as spelled.
  EXPECT_EQ(LocaleEncoding::FromLocaleName("ja_JP.eucJP").codeset, "eucJP");
}

TEST(LocaleOut, ConvertsWholeTexts) {
  EXPECT_EQ(LocaleOut::Convert(kYomikomi + "Index.src\n", Utf8()), "読み込み：Index.src\n");
  EXPECT_EQ(LocaleOut::Convert("C:\\VM \xB1", Utf8()), "C:\\VM ｱ");  // 5Ch stays a backslash
  const LocaleEncoding sjis = LocaleEncoding::FromLocaleName("ja_JP.SJIS");
  // The unfinished lead byte at the end passes through too; a UTF-8 locale would get a question
  // mark.
  EXPECT_EQ(LocaleOut::Convert(kYomikomi + "\x88", sjis), kYomikomi + "\x88");  // unchanged
  EXPECT_EQ(LocaleOut::Convert("\x93\xC7", LocaleEncoding::FromLocaleName("ja_JP.eucJP")), "\xC6\xC9");
}

TEST(LocaleOut, KeepsASplitCharacterWhole) {
  StringSink sink;
  LocaleOut out(sink, Utf8());
  // Every split point of the text, written in two parts.
  const std::string text = "a" + kYomikomi + "b";
  // The text has 12 bytes: cuts 2, 4, 6, 8 and 10 part a lead byte from its trail byte, while 0
  // and 12 leave one part empty. One LocaleOut serves all cuts, so a leftover byte would spoil the
  // next pass.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    sink.text.clear();
    out.Write(text.substr(0, cut));
    out.Write(text.substr(cut));
    EXPECT_EQ(sink.text, "a読み込み：b") << cut;
  }
  // One byte at a time.
  sink.text.clear();
  for (char c : text) out.Write(std::string(1, c));
  EXPECT_EQ(sink.text, "a読み込み：b");
}

TEST(LocaleOut, BrokenBytesBecomeQuestionMarks) {
  StringSink sink;
  LocaleOut out(sink, Utf8());
  out.Write("x\x88");  // the lead byte waits
  EXPECT_EQ(sink.text, "x");
  out.Flush();  // and is given up at the end
  EXPECT_EQ(sink.text, "x?");
  // A lead byte before a line end does not swallow it.
  EXPECT_EQ(LocaleOut::Convert("\x88\r\n", Utf8()), "?\r\n");
  // The literal is split because A is a hex digit and would otherwise join the \x80 escape.
  EXPECT_EQ(LocaleOut::Convert("\x80" "A\xFF", Utf8()), "?A?");
}

class FailingSink : public ByteSink {
 public:
  bool Put(std::string_view) override { return false; }
};

TEST(LocaleOut, ReportsAFailingSink) {
  FailingSink sink;
  LocaleOut out(sink, Utf8());
  EXPECT_FALSE(out.Write("abc"));
  EXPECT_TRUE(out.Failed());
  EXPECT_FALSE(out.Flush());
}

TEST(LocaleInput, ArgumentsToShiftJisAndUtf8) {
  bool ok = false;
  EXPECT_EQ(LocaleToSjis("行列.src", Utf8(), &ok), "\x8D\x73\x97\xF1.src");
  EXPECT_TRUE(ok);
  // U+00E9 has no Shift_JIS form, so the flag must drop from the true left by the call before.
  LocaleToSjis("caf\xC3\xA9", Utf8(), &ok);
  EXPECT_FALSE(ok);
  const LocaleEncoding sjis = LocaleEncoding::FromLocaleName("ja_JP.SJIS");
  EXPECT_EQ(LocaleToSjis("\x8D\x73", sjis, &ok), "\x8D\x73");
  EXPECT_EQ(LocaleToUtf8("\x8D\x73\x97\xF1", sjis, &ok), "行列");
  EXPECT_TRUE(ok);
  EXPECT_EQ(LocaleToUtf8("abc", Utf8(), &ok), "abc");
}

}  // namespace
}  // namespace vm
