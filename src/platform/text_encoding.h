// The encodings and line ends of the text files a user writes: documents,
// format files, figure texts, the dictionary and the function file.
//
// The program works in Shift-JIS with CR line ends; files may come in
// Shift-JIS or UTF-8, with CR LF (or CR) or with LF line ends. Reading turns
// a file into the Shift-JIS CR LF form and tells which form it had, so that
// saving can write it back the same way:
//
//   --encoding=auto (the default; also $VELMORA_ENCODING)
//       a file that decodes wholly as UTF-8 and holds at least one
//       multi-byte sequence (a byte-order mark counts) is UTF-8, any other
//       file Shift-JIS;
//   --encoding=sjis / --encoding=utf-8
//       every file is taken to be in that encoding.
//
// A file with LF bytes and no CR at all has LF line ends: each LF becomes
// CR LF. A file with any CR is left as it is, line ends and all. UTF-8 is
// converted to Shift-JIS (CP932); a character without a Shift-JIS form is
// an error that names its line and the character, never a substitute.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vm {

enum class TextEncoding : uint8_t { kShiftJis, kUtf8 };
enum class EncodingChoice : uint8_t { kAuto, kShiftJis, kUtf8 };

inline constexpr char kEncodingEnv[] = "VELMORA_ENCODING";

// "auto", "sjis" (also "shift-jis", "shift_jis", "cp932") or "utf-8" (also
// "utf8"), in any case. False for anything else.
bool ParseEncodingChoice(std::string_view text, EncodingChoice& out);
// $VELMORA_ENCODING when it holds a valid choice, else auto.
EncodingChoice EncodingChoiceFromEnvironment();

// The form a text file was read in.
struct TextForm {
  TextEncoding encoding = TextEncoding::kShiftJis;
  bool byteOrderMark = false;  // UTF-8 that began with EF BB BF
  bool lfLineEnds = false;     // LF only: written back with LF
  // Characters whose UTF-8 spelling in the file is not the one the
  // Shift-JIS code converts back to ("〜" U+301C read as 8160h, which
  // converts back to U+FF5E): the file's spelling, so that writing the
  // text again gives the file's bytes.
  std::map<uint16_t, uint32_t> spellings;
};

struct TextDecodeError {
  int line = 0;         // 1-based line of the fault
  std::string message;  // UTF-8, e.g. the character "😀" (U+1F600) has no Shift-JIS form
};

// bytes of a file -> sjis (Shift-JIS, the file's own line ends, LF-only
// files with CR LF). False with err when a character has no Shift-JIS form
// or, with the choice utf-8, the bytes are no UTF-8.
bool DecodeTextFile(std::string_view bytes, EncodingChoice choice, std::string& sjis, TextForm& form,
                    TextDecodeError& err);

// The reverse for text in Shift-JIS with CR LF line ends: the bytes of the
// file in `form`. False with err (line and message) when a byte sequence
// has no UTF-8 form; nothing is substituted.
bool EncodeTextFile(std::string_view sjisCrLf, const TextForm& form, std::string& bytes, TextDecodeError& err);

// Reads a whole host file and decodes it with the environment's choice.
// False when it cannot be read (err.line 0) or does not decode.
bool ReadTextFile(const std::string& hostPath, std::string& sjis, TextForm& form, TextDecodeError& err);

// A data file (settings, dictionary, functions, figure texts) as the
// program reads it: Shift-JIS with CR LF. A file that cannot be read gives
// false; one that does not decode gives false too, after one line
// "PATH:LINE: error: MESSAGE" on standard error, so that the fault is
// never silently replaced.
bool ReadDataTextFile(const std::string& hostPath, std::string& sjis);

}  // namespace vm
