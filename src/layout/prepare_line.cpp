#include "layout/prepare_line.h"

#include <cstring>

#include "util/sjis.h"

namespace vm {
namespace {

constexpr int kNestLimit = 10;
constexpr std::string_view kTooDeep = "Too Many Nest '(,{,['";
constexpr std::string_view kTooShallow = "Too Many Nest '),},]'";

// A fixed-capacity output buffer: appends beyond kWorkLineMax are dropped,
// which is how the working copy of a line is cut.
class LineBuffer {
 public:
  void Put(char c) {
    if (n_ < kWorkLineMax) buf_[n_++] = c;
  }
  void Put(const char* s, size_t len) {
    const size_t room = kWorkLineMax - n_;
    if (len > room) len = room;
    std::memcpy(buf_ + n_, s, len);
    n_ += len;
  }
  void PutNumber(int k) {
    char digits[12];
    int d = 0;
    do {
      digits[d++] = static_cast<char>('0' + k % 10);
      k /= 10;
    } while (k > 0);
    while (d > 0) Put(digits[--d]);
  }
  const char* data() const { return buf_; }
  size_t size() const { return n_; }

 private:
  char buf_[kWorkLineMax];
  size_t n_ = 0;
};

inline bool IsAsciiLetter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// Running bracket statistics of a line.
struct BracketStats {
  int sum = 0;      // opening minus closing brackets so far
  int maxSum = 0;   // highest running sum, the empty prefix included
  int open[3] = {0, 0, 0};   // "(", "{", "[" counts
  int close[3] = {0, 0, 0};  // ")", "}", "]" counts

  void Add(unsigned char b) {
    switch (b) {
      case '(': Open(0); break;
      case '{': Open(1); break;
      case '[': Open(2); break;
      case ')': Close(0); break;
      case '}': Close(1); break;
      case ']': Close(2); break;
      default: break;
    }
  }
  void Open(int kind) {
    ++open[kind];
    if (++sum > maxSum) maxSum = sum;
  }
  void Close(int kind) {
    ++close[kind];
    --sum;
  }

  // The sum from the start exceeds the limit somewhere, or the sum taken
  // from the end backwards falls below its negative. The suffix sum that
  // starts after a prefix is total - prefix, so its minimum is sum - maxSum.
  std::string_view NestingError() const {
    if (maxSum > kNestLimit) return kTooDeep;
    if (sum - maxSum < -kNestLimit) return kTooShallow;
    return {};
  }

  // Per-kind balance of a rule-block line, in the order the messages are
  // tested; empty when balanced.
  std::string_view BalanceError() const {
    static constexpr std::string_view kMissingOpen[3] = {"'(' expected.", "'{' expected.", "'[' expected."};
    static constexpr std::string_view kMissingClose[3] = {"')' expected.", "'}' expected.", "']' expected."};
    for (int k = 0; k < 3; ++k) {
      if (close[k] > open[k]) return kMissingOpen[k];
    }
    for (int k = 0; k < 3; ++k) {
      if (open[k] > close[k]) return kMissingClose[k];
    }
    return {};
  }
};

void Assign(std::string& line, const LineBuffer& out) { line.assign(out.data(), out.size()); }

}  // namespace

void ConvertRuleBars(std::string& line, const RulePattern& pattern, bool englishMode) {
  // Quick exit: most lines of a block are searched once and left alone.
  if (line.find('|') == std::string::npos) return;
  LineBuffer out;
  const size_t n = line.size();
  int column = 0;       // the stop column the last bar jumped to
  bool stopsLeft = true;
  size_t i = 0;
  while (i < n) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (IsLead(b)) {
      out.Put(line.data() + i, i + 1 < n ? 2 : 1);
      i += 2;
      continue;
    }
    bool bar = false;
    if (b == '|') {
      bar = true;
      ++i;
    } else if (b == ' ' && i + 1 < n && line[i + 1] == '|') {
      bar = true;  // " |" counts as "|"
      i += 2;
    }
    if (!bar) {
      out.Put(static_cast<char>(b));
      ++i;
      continue;
    }
    if (stopsLeft) {
      const int k = pattern.NextStop(column);
      if (k == 0) {
        stopsLeft = false;
      } else {
        column = k;
        if (englishMode) {
          out.Put("{@gx(", 5);
          out.PutNumber(k);
          out.Put(")}", 2);
        } else {
          out.Put(" gx(", 4);
          out.PutNumber(k);
          out.Put(") ", 2);
        }
      }
    }
  }
  Assign(line, out);
}

std::string_view NestingError(std::string_view line) {
  BracketStats st;
  const size_t n = line.size();
  size_t i = 0;
  while (i < n) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (IsLead(b)) {
      i += 2;
      continue;
    }
    st.Add(b);
    ++i;
  }
  return st.NestingError();
}

bool PrepareLine(std::string& line, const PrepareContext& ctx, std::string& errorText) {
  if (!ctx.englishMode && ctx.dictionary != nullptr) {
    if (!ctx.dictionary->ApplyDictionary(line, errorText)) return false;
  }
  if (ctx.ruleBlock) {
    static const RulePattern kNoStops;
    ConvertRuleBars(line, ctx.pattern != nullptr ? *ctx.pattern : kNoStops, ctx.englishMode);
  }
  if (ctx.englishMode) return true;

  // Most lines need no "*" and fit: one pass counts their brackets and
  // leaves them as they are.
  BracketStats st;
  bool prevWordChar = false;  // the previous character is a letter or a two-byte character
  const size_t n = line.size();
  size_t i = 0;
  if (n <= kWorkLineMax) {
    while (i < n) {
      const auto b = static_cast<unsigned char>(line[i]);
      if (IsLead(b)) {
        i += 2;
        prevWordChar = true;
        continue;
      }
      if ((b == '$' || b == '@') && prevWordChar) break;
      st.Add(b);
      prevWordChar = IsAsciiLetter(b);
      ++i;
    }
  }
  if (n > kWorkLineMax || i < n) {
    // Otherwise a pass copies it into the working buffer (cut at its
    // capacity), inserts the "*" separators and counts brackets on what is
    // kept.
    st = BracketStats{};
    prevWordChar = false;
    i = 0;
    LineBuffer out;
    bool changed = n > kWorkLineMax;
    while (i < n && out.size() < kWorkLineMax) {
      const auto b = static_cast<unsigned char>(line[i]);
      if (IsLead(b)) {
        out.Put(line.data() + i, i + 1 < n ? 2 : 1);
        i += 2;
        prevWordChar = true;
        continue;
      }
      if ((b == '$' || b == '@') && prevWordChar) {
        out.Put('*');
        changed = true;
        if (out.size() >= kWorkLineMax) break;
      }
      out.Put(static_cast<char>(b));
      st.Add(b);
      prevWordChar = IsAsciiLetter(b);
      ++i;
    }
    if (changed) Assign(line, out);
  }

  std::string_view err = st.NestingError();
  if (err.empty() && ctx.ruleBlock) err = st.BalanceError();
  if (!err.empty()) {
    errorText.assign(err.data(), err.size());
    return false;
  }
  return true;
}

}  // namespace vm
