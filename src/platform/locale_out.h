// Output of the system's Shift-JIS texts to the user's terminal or pipe, in
// the encoding of the user's locale: UTF-8 for a UTF-8, C or POSIX locale,
// the bytes unchanged for a Shift-JIS locale, and iconv to the locale's
// codeset otherwise. A two-byte character split between two writes is held
// back until its trail byte arrives, so it is never cut in half.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace vm {

// Where converted bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // False when the bytes could not be written.
  virtual bool Put(std::string_view bytes) = 0;
  virtual bool Flush() { return true; }
};

// A stdio stream as a sink (not owned).
class FileSink : public ByteSink {
 public:
  explicit FileSink(std::FILE* f) : f_(f) {}
  bool Put(std::string_view bytes) override;
  bool Flush() override;

 private:
  std::FILE* f_;
};

// A string as a sink (tests, and callers that collect output).
class StringSink : public ByteSink {
 public:
  bool Put(std::string_view bytes) override {
    text += bytes;
    return true;
  }
  std::string text;
};

enum class OutEncoding { kUtf8, kShiftJis, kOther };

struct LocaleEncoding {
  OutEncoding kind = OutEncoding::kUtf8;
  std::string codeset;  // iconv name, for kOther

  // From a locale name such as "ja_JP.UTF-8", "ja_JP.SJIS", "C" or "".
  static LocaleEncoding FromLocaleName(std::string_view name);
  // From $LC_ALL, else $LC_CTYPE, else $LANG (the first that is set and not empty).
  static LocaleEncoding FromEnvironment();
};

class LocaleOut {
 public:
  LocaleOut(ByteSink& sink, const LocaleEncoding& enc);
  ~LocaleOut();
  LocaleOut(const LocaleOut&) = delete;
  LocaleOut& operator=(const LocaleOut&) = delete;

  // Converts and writes Shift-JIS bytes; a lead byte at the end waits for
  // the next write. False once the sink has failed.
  bool Write(std::string_view sjis);
  // Ends the output: a lead byte still waiting is written as "?", then the
  // sink is flushed. False once the sink has failed.
  bool Flush();

  bool Failed() const { return failed_; }

  // One-shot conversion of a whole text (a lone lead byte at the end becomes "?").
  static std::string Convert(std::string_view sjis, const LocaleEncoding& enc);

 private:
  std::string ConvertChunk(std::string_view whole);

  ByteSink& sink_;
  LocaleEncoding enc_;
  void* cd_ = nullptr;  // iconv_t, or null for pass-through
  bool pending_ = false;
  char pendingLead_ = 0;
  bool failed_ = false;
};

// Text typed by the user (command-line arguments) in the locale's encoding,
// to Shift-JIS and to UTF-8 (the host's file names). ok is false when a
// character has no form in the target.
std::string LocaleToSjis(std::string_view text, const LocaleEncoding& enc, bool* ok = nullptr);
std::string LocaleToUtf8(std::string_view text, const LocaleEncoding& enc, bool* ok = nullptr);

}  // namespace vm
