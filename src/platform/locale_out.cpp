/*
 * Carries Shift-JIS text out in the encoding of the user's locale, and typed text back in.
 * LocaleEncoding names the target; LocaleOut opens one iconv descriptor for it and keeps it for
 * its lifetime. Write joins a held lead byte to the new bytes, holds back a new one at the end,
 * and sends the rest through ConvertChunk to the sink. Flush has to come last, since it settles a
 * lead byte still waiting. The LocaleTo functions convert the other way, opening a descriptor for
 * each call that needs one.
 */
#include "platform/locale_out.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>

#include "platform/iconv_text.h"
#include "util/sjis.h"

namespace vm {
namespace {

// Folds A to Z alone, so the result does not depend on the C locale as tolower could.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "UTF-8", "utf8", "Shift_JIS", "sjis" ... compared without case and "-"/"_".
std::string Squeeze(std::string_view s) {
  std::string out;
  for (char c : Lower(s)) {
    if (c != '-' && c != '_') out += c;
  }
  return out;
}

iconv_t AsIconv(void* p) { return static_cast<iconv_t>(p); }

}  // namespace

bool FileSink::Put(std::string_view bytes) {
  // An empty view may hold a null pointer, so fwrite is not called for it.
  if (bytes.empty()) return true;
  return std::fwrite(bytes.data(), 1, bytes.size(), f_) == bytes.size();
}

bool FileSink::Flush() { return std::fflush(f_) == 0; }

LocaleEncoding LocaleEncoding::FromLocaleName(std::string_view name) {
  LocaleEncoding enc;
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    // "C", "POSIX" and plain language names: UTF-8 is what terminals use today.
    return enc;
  }
  std::string_view codeset = name.substr(dot + 1);
  // A modifier may follow the codeset: "ja_JP.SJIS@x" leaves "SJIS", which Squeeze turns into
  // "sjis".
  const size_t at = codeset.find('@');
  if (at != std::string_view::npos) codeset = codeset.substr(0, at);
  const std::string sq = Squeeze(codeset);
  if (sq.empty() || sq == "utf8") return enc;
  if (sq == "sjis" || sq == "shiftjis" || sq == "cp932" || sq == "windows31j" || sq == "mskanji") {
    enc.kind = OutEncoding::kShiftJis;
    return enc;
  }
  enc.kind = OutEncoding::kOther;
  // The name is kept as written, because iconv has to recognise it; the squeezed form serves only
  // the comparisons above.
  enc.codeset = std::string(codeset);
  return enc;
}

LocaleEncoding LocaleEncoding::FromEnvironment() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') return FromLocaleName(v);
  }
  return LocaleEncoding();
}

LocaleOut::LocaleOut(ByteSink& sink, const LocaleEncoding& enc) : sink_(sink), enc_(enc) {
  // cd_ stays null here, which is the sign for pass-through that Write and ConvertChunk test.
  if (enc_.kind == OutEncoding::kShiftJis) return;
  const std::string target = enc_.kind == OutEncoding::kUtf8 ? "UTF-8" : enc_.codeset;
  iconv_t cd = iconv_open(target.c_str(), "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // An unknown codeset falls back to UTF-8 rather than to garbage.
    enc_.kind = OutEncoding::kUtf8;
    cd = iconv_open("UTF-8", "CP932");
  }
  // iconv_open reports failure as -1, not null. Turning it into null means that if even UTF-8
  // cannot be opened, the bytes pass through unconverted.
  cd_ = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : static_cast<void*>(cd);
}

LocaleOut::~LocaleOut() {
  if (cd_ != nullptr) iconv_close(AsIconv(cd_));
}

std::string LocaleOut::ConvertChunk(std::string_view whole) {
  if (cd_ == nullptr) return std::string(whole);
  std::string out;
  // Two Shift-JIS bytes commonly become three in UTF-8. Half-width kana grow from one byte to
  // three, so this is a first guess and the string may still grow.
  out.reserve(whole.size() * 3 / 2 + 4);
  iconv_t cd = AsIconv(cd_);
  // Back to the initial shift state, so each chunk converts on its own whatever the one before it
  // did.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buf[512];
  char* src = const_cast<char*>(whole.data());
  size_t left = whole.size();
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    // E2BIG only means buf is full: its bytes are already in out, src and left have moved on, and
    // the next round continues from there.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A byte pair without a form in the target: one "?" per character.
      const auto b = static_cast<unsigned char>(*src);
      // A control byte after a lead byte is not swallowed, so a broken
      // character never eats a line end.
      const bool pair = IsLead(b) && left >= 2 && static_cast<unsigned char>(src[1]) >= 0x40;
      // For 81 0A only the 81 is replaced, and the next round converts the 0A as usual.
      const size_t skip = pair ? 2 : 1;
      out += '?';
      src += skip;
      left -= skip;
    }
  }
  char* dst = buf;
  size_t room = sizeof buf;
  // A call without input writes whatever a stateful target, such as ISO-2022-JP, needs to return
  // to its initial state; other codesets normally add nothing.
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buf, static_cast<size_t>(dst - buf));
  return out;
}

bool LocaleOut::Write(std::string_view sjis) {
  if (sjis.empty()) return !failed_;
  // Pass-through needs no holding back: the halves of a split character go out unchanged and in
  // order.
  if (cd_ == nullptr) {
    if (!sink_.Put(sjis)) failed_ = true;
    return !failed_;
  }
  std::string chunk;
  if (pending_) {
    chunk += pendingLead_;
    pending_ = false;
  }
  chunk.append(sjis.data(), sjis.size());
  // Find whether the chunk ends inside a two-byte character.
  size_t i = 0;
  while (i < chunk.size()) i += IsLead(static_cast<unsigned char>(chunk[i])) ? 2 : 1;
  // The walk steps by two over a lead byte, so it overshoots only when the last byte is a lead
  // without its trail. For 41 82, i goes 0, 1, 3, past the size of 2, and 82 is held.
  if (i > chunk.size()) {
    pendingLead_ = chunk.back();
    pending_ = true;
    chunk.pop_back();
  }
  if (!chunk.empty() && !sink_.Put(ConvertChunk(chunk))) failed_ = true;
  return !failed_;
}

bool LocaleOut::Flush() {
  if (pending_) {
    // Cleared first, so a second Flush does not write another "?".
    pending_ = false;
    if (!sink_.Put("?")) failed_ = true;
  }
  if (!sink_.Flush()) failed_ = true;
  return !failed_;
}

std::string LocaleOut::Convert(std::string_view sjis, const LocaleEncoding& enc) {
  StringSink sink;
  LocaleOut out(sink, enc);
  out.Write(sjis);
  out.Flush();
  return sink.text;
}

namespace {

std::string IconvAll(std::string_view text, const char* to, const char* from, bool& ok) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ok = false;
    return std::string(text);
  }
  std::string out = IconvText(cd, text, ok);
  iconv_close(cd);
  return out;
}

const char* CodesetOf(const LocaleEncoding& enc) {
  switch (enc.kind) {
    case OutEncoding::kShiftJis:
      return "CP932";
    case OutEncoding::kOther:
      // The pointer belongs to enc and holds only while enc lives unchanged.
      return enc.codeset.c_str();
    case OutEncoding::kUtf8:
    default:
      return "UTF-8";
  }
}

}  // namespace

std::string LocaleToSjis(std::string_view text, const LocaleEncoding& enc, bool* ok) {
  // Starts true because the conversion only reports failure, by clearing it.
  bool good = true;
  std::string out = enc.kind == OutEncoding::kShiftJis ? std::string(text)
                                                       : IconvAll(text, "CP932", CodesetOf(enc), good);
  if (ok != nullptr) *ok = good;
  return out;
}

std::string LocaleToUtf8(std::string_view text, const LocaleEncoding& enc, bool* ok) {
  bool good = true;
  std::string out = enc.kind == OutEncoding::kUtf8 ? std::string(text)
                                                   : IconvAll(text, "UTF-8", CodesetOf(enc), good);
  if (ok != nullptr) *ok = good;
  return out;
}

}  // namespace vm
