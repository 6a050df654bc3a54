// The proportional width table: one line per printable ASCII character, the
// character, blanks and its width in dots. The number has to stand on the
// entry's own line; an entry without one keeps no width. Two-byte
// characters are skipped whole, so their trail bytes never start an entry.
#include <cstdio>

#include "config/host_read.h"
#include "config/settings.h"
#include "platform/host_fs.h"
#include "util/sjis.h"

namespace vm {
namespace {

class WidthTableReader {
 public:
  explicit WidthTableReader(PageSettings& s) : s_(s) {
    s_.propWidth.fill(0);
    s_.widthTablePresent = true;
  }

  void Feed(std::string_view bytes) {
    for (char ch : bytes) Step(static_cast<unsigned char>(ch));
  }

  void Finish() {
    if (state_ == kDigits) StoreNumber();
  }

 private:
  enum State { kSeek, kTrail, kBlanks, kDigits, kSkipLine };

  static bool IsLineEnd(unsigned char c) { return c == '\r' || c == '\n'; }

  void Step(unsigned char c) {
    switch (state_) {
      case kSeek:
        if (c >= '!' && c <= '~') {
          entry_ = c;
          state_ = kBlanks;
        } else if (IsLead(c)) {
          state_ = kTrail;  // Japanese text: the trail byte is no entry
        }
        break;
      case kTrail:
        state_ = kSeek;
        break;
      case kBlanks:
        if (c == ' ' || c == '\t') break;
        if (c == '-' || (c >= '0' && c <= '9')) {
          negative_ = c == '-';
          value_ = negative_ ? 0 : c - '0';
          digits_ = negative_ ? 0 : 1;
          valid_ = true;
          state_ = kDigits;
          break;
        }
        // No number follows: the entry has no width.
        state_ = IsLineEnd(c) ? kSeek : kSkipLine;
        break;
      case kDigits:
        if (c >= '0' && c <= '9') {
          value_ = value_ * 10 + (c - '0');
          ++digits_;
          if (value_ > 32768) valid_ = false;  // beyond a 16-bit integer
          if (value_ > 100000) value_ = 100000;
          break;
        }
        StoreNumber();
        state_ = IsLineEnd(c) ? kSeek : kSkipLine;
        break;
      case kSkipLine:
        if (IsLineEnd(c)) state_ = kSeek;
        break;
    }
  }

  void StoreNumber() {
    if (digits_ == 0 || !valid_) return;
    long v = negative_ ? -value_ : value_;
    if (v > 32767 || v < -32768) return;
    s_.propWidth[entry_ - '!'] = static_cast<uint8_t>(v & 0xFF);
  }

  PageSettings& s_;
  State state_ = kSeek;
  unsigned char entry_ = 0;
  long value_ = 0;
  int digits_ = 0;
  bool negative_ = false;
  bool valid_ = false;
};

}  // namespace

void ReadWidthTable(PageSettings& s, std::string_view bytes) {
  WidthTableReader reader(s);
  reader.Feed(bytes);
  reader.Finish();
}

bool LoadWidthTable(PageSettings& s, const std::string& homeDir, std::string* missingPath) {
  const std::string path = hostfs::ResolveIn(homeDir, s.eFile);
  std::FILE* f = config_detail::OpenForReading(path.c_str());
  if (f == nullptr) {
    s.propWidth.fill(0);
    s.widthTablePresent = false;
    if (missingPath) *missingPath = path;
    return false;
  }
  WidthTableReader reader(s);
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) reader.Feed(std::string_view(buf, got));
  std::fclose(f);
  reader.Finish();
  return true;
}

}  // namespace vm
