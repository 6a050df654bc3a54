// Reading and writing text files in Shift-JIS or UTF-8, with CR LF or LF
// line ends.
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vm {
namespace {

using namespace std::string_literals;

// The same two characters in both encodings let the tests compare conversions byte for byte; 8Ah,
// the first byte here, cannot begin a UTF-8 character.
const std::string kKanjiSjis = "\x8a\xbf\x8e\x9a";  // "漢字"
const std::string kKanjiUtf8 = "\xe6\xbc\xa2\xe5\xad\x97";

// Whatever the file's form, the decoded text is Shift-JIS with CR LF; what was changed on the way
// is noted in the TextForm. The automatic choice takes plain ASCII for Shift-JIS, and a text
// without a line end does not count as LF.
TEST(TextEncoding, DecodesEachFormIntoShiftJisWithCrLf) {
  struct Case {
    const char* what;
    std::string bytes;
    EncodingChoice choice;
    std::string sjis;
    TextEncoding encoding;
    bool bom, lf;
  } cases[] = {
      {"Shift-JIS CR LF stays byte for byte", kKanjiSjis + "\r\nx\nz\r\n", EncodingChoice::kAuto,
       kKanjiSjis + "\r\nx\nz\r\n", TextEncoding::kShiftJis, false, false},
      {"Shift-JIS LF", kKanjiSjis + "\nx\n", EncodingChoice::kAuto, kKanjiSjis + "\r\nx\r\n",
       TextEncoding::kShiftJis, false, true},
      {"UTF-8 LF", kKanjiUtf8 + "\nx\n", EncodingChoice::kAuto, kKanjiSjis + "\r\nx\r\n", TextEncoding::kUtf8,
       false, true},
      {"UTF-8 CR LF", kKanjiUtf8 + "\r\n", EncodingChoice::kAuto, kKanjiSjis + "\r\n", TextEncoding::kUtf8, false,
       false},
      {"UTF-8 with a byte-order mark", "\xef\xbb\xbf" + kKanjiUtf8 + "\n", EncodingChoice::kAuto,
       kKanjiSjis + "\r\n", TextEncoding::kUtf8, true, true},
      {"half-width katakana from UTF-8", "\xef\xbd\xb1\n", EncodingChoice::kAuto, "\xb1\r\n", TextEncoding::kUtf8,
       false, true},
      {"ASCII only is Shift-JIS", "a=b\n", EncodingChoice::kAuto, "a=b\r\n", TextEncoding::kShiftJis, false, true},
      {"no line end at all", "abc", EncodingChoice::kAuto, "abc", TextEncoding::kShiftJis, false, false},
      {"forced Shift-JIS keeps UTF-8 bytes", kKanjiUtf8 + "\r\n", EncodingChoice::kShiftJis, kKanjiUtf8 + "\r\n",
       TextEncoding::kShiftJis, false, false},
      {"forced UTF-8 for ASCII", "x\n", EncodingChoice::kUtf8, "x\r\n", TextEncoding::kUtf8, false, true},
  };
  for (const Case& c : cases) {
    std::string sjis;
    TextForm form;
    TextDecodeError err;
    ASSERT_TRUE(DecodeTextFile(c.bytes, c.choice, sjis, form, err)) << c.what << ": " << err.message;
    EXPECT_EQ(sjis, c.sjis) << c.what;
    EXPECT_EQ(form.encoding, c.encoding) << c.what;
    EXPECT_EQ(form.byteOrderMark, c.bom) << c.what;
    EXPECT_EQ(form.lfLineEnds, c.lf) << c.what;
  }
}

TEST(TextEncoding, FaultsNameTheLineAndTheCharacter) {
  struct Case {
    const char* what;
    std::string bytes;
    EncodingChoice choice;
    int line;
    std::string message;
  } cases[] = {
      {"a character without a Shift-JIS form", "a\n" + kKanjiUtf8 + "\nb \xf0\x9f\x98\x80 c\n",
       EncodingChoice::kAuto, 3, "the character \"\xf0\x9f\x98\x80\" (U+1F600) has no Shift-JIS form"},
      {"CR line ends are counted too", "a\r\r\n" + kKanjiUtf8 + "\xf0\x9f\x98\x80", EncodingChoice::kAuto, 3,
       "(U+1F600)"},
      {"no UTF-8 where UTF-8 was asked for", "ok\n" + kKanjiSjis + "\n", EncodingChoice::kUtf8, 2,
       "the byte 8Ah is no UTF-8"},
  };
  for (const Case& c : cases) {
    // Filled beforehand to prove that a failed decode leaves the caller's text alone, even when
    // the lines before the fault could be converted.
    std::string sjis = "untouched";
    TextForm form;
    TextDecodeError err;
    EXPECT_FALSE(DecodeTextFile(c.bytes, c.choice, sjis, form, err)) << c.what;
    EXPECT_EQ(err.line, c.line) << c.what;
    EXPECT_NE(err.message.find(c.message), std::string::npos) << c.what << ": " << err.message;
    EXPECT_EQ(sjis, "untouched") << "nothing half-converted: " << c.what;
  }
}

// EncodeTextFile gets only the Shift-JIS text and the TextForm, so all that the conversion loses
// must travel in the form: encoding, byte-order mark, line ends and unusual spellings. WAVE DASH,
// for one, becomes 8160h, which alone would come back as the full-width tilde EF BD 9E.
TEST(TextEncoding, WritingBackGivesTheFileItWasReadFrom) {
  const std::string cases[] = {
      kKanjiSjis + "\r\nline two\r\n",
      kKanjiSjis + "\nline two\n",
      kKanjiUtf8 + "\nline two\n",
      kKanjiUtf8 + "\r\nline two\r\n",
      "\xef\xbb\xbf" + kKanjiUtf8 + "\n",
      // Characters that share a Shift-JIS code with another spelling keep
      // the file's: WAVE DASH, MINUS SIGN and EM DASH (read as 8160h, 817Ch,
      // 815Ch, which convert back to the full-width forms).
      "\xe3\x80\x9c \xe2\x88\x92 \xe2\x80\x94\n",
      // The standard spelling stays standard next to them.
      "\xef\xbd\x9e\n",
  };
  for (const std::string& file : cases) {
    std::string sjis, back;
    TextForm form;
    TextDecodeError err;
    ASSERT_TRUE(DecodeTextFile(file, EncodingChoice::kAuto, sjis, form, err)) << err.message;
    // The form must be the one filled by the decode of this same text; a fresh one would not know
    // the file's spellings.
    ASSERT_TRUE(EncodeTextFile(sjis, form, back, err)) << err.message;
    EXPECT_EQ(back, file);
  }
}

TEST(TextEncoding, ShiftJisWithoutUtf8FormIsAnErrorOnWriting) {
  TextForm form;
  form.encoding = TextEncoding::kUtf8;
  std::string bytes;
  TextDecodeError err;
  EXPECT_FALSE(EncodeTextFile("ok\r\nbad \xa0\r\n", form, bytes, err));
  EXPECT_EQ(err.line, 2);
}

// Names are taken in either case and with different separators. An unknown or empty name is
// refused, while the environment variable falls back to the automatic choice without an error.
TEST(TextEncoding, ChoicesAsTheUserWritesThem) {
  struct Case {
    const char* text;
    bool ok;
    EncodingChoice choice;
  } cases[] = {
      {"auto", true, EncodingChoice::kAuto},     {"SJIS", true, EncodingChoice::kShiftJis},
      {"shift_jis", true, EncodingChoice::kShiftJis}, {"utf-8", true, EncodingChoice::kUtf8},
      {"UTF8", true, EncodingChoice::kUtf8},     {"latin1", false, EncodingChoice::kAuto},
      {"", false, EncodingChoice::kAuto},
  };
  for (const Case& c : cases) {
    EncodingChoice got = EncodingChoice::kAuto;
    EXPECT_EQ(ParseEncodingChoice(c.text, got), c.ok) << c.text;
    // The value is compared only for accepted names; what a refused name leaves in it is not laid
    // down here.
    if (c.ok) {
      EXPECT_EQ(got, c.choice) << c.text;
    }
  }
  ::setenv(kEncodingEnv, "sjis", 1);
  EXPECT_EQ(EncodingChoiceFromEnvironment(), EncodingChoice::kShiftJis);
  ::setenv(kEncodingEnv, "nonsense", 1);
  EXPECT_EQ(EncodingChoiceFromEnvironment(), EncodingChoice::kAuto);
  ::unsetenv(kEncodingEnv);
  // The variable is removed by now, so the unset case is checked and later tests in this process
  // do not inherit a setting.
  EXPECT_EQ(EncodingChoiceFromEnvironment(), EncodingChoice::kAuto);
}

}  // namespace
}  // namespace vm
