#include "util/scan.h"

#include "util/sjis.h"

namespace vm {
namespace {

constexpr size_t kKeyTextMax = 40;
constexpr size_t kHexMax = 8;
constexpr size_t kCodesIn = 32;
constexpr size_t kCodesOut = 12;
constexpr size_t kIntTextMax = 12;

// The system's integers are 16-bit: a longer number is not a valid integer.
constexpr long kIntMin = -32768;
constexpr long kIntMax = 32767;

// A run of "-" and digits is a valid integer when it is an optional "-"
// followed by at least one digit and nothing else, within the 16-bit range.
bool ParseRun(std::string_view run, int& value) {
  size_t i = 0;
  bool neg = false;
  if (i < run.size() && run[i] == '-') {
    neg = true;
    ++i;
  }
  if (i == run.size()) return false;
  long v = 0;
  for (; i < run.size(); ++i) {
    if (run[i] < '0' || run[i] > '9') return false;
    v = v * 10 + (run[i] - '0');
    if (v > kIntMax + 1) return false;
  }
  if (neg) v = -v;
  if (v < kIntMin || v > kIntMax) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

int KeyInt(std::string_view key, std::string_view line, int dflt) {
  const int at = PosStr(key, line);
  if (at == 0) return dflt;
  size_t i = static_cast<size_t>(at) - 1 + key.size();
  while (i < line.size() && (line[i] == ' ' || line[i] == ':' || line[i] == '=')) ++i;
  const size_t start = i;
  while (i < line.size() && (line[i] == '-' || (line[i] >= '0' && line[i] <= '9'))) ++i;
  int value = 0;
  if (!ParseRun(line.substr(start, i - start), value)) return dflt;
  return value;
}

bool KeyText(std::string_view key, std::string& line) {
  std::string probe(key);
  probe += '=';
  if (line.find(probe) == std::string::npos) return false;
  const size_t skip = key.size() + 1;
  line = skip < line.size() ? line.substr(skip, kKeyTextMax) : std::string();
  return true;
}

int32_t HexVal(std::string_view s) {
  s = s.substr(0, kHexMax);
  uint32_t v = 0;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      d = c - 55;  // 'A'..'F' give 10..15; anything else its code minus 55
    }
    v = v * 16u + static_cast<uint32_t>(d);
  }
  const auto r = static_cast<int32_t>(v);
  return r < 0 ? 0 : r;
}

std::string DecodeCodes(std::string_view s) {
  s = s.substr(0, kCodesIn);
  std::string out;
  for (size_t i = 0; i + 1 < s.size() && out.size() < kCodesOut; i += 2) {
    if (s[i] == '\'') {
      out += s[i + 1];
    } else {
      out += static_cast<char>(HexVal(s.substr(i, 2)) & 0xFF);
    }
  }
  return out;
}

std::string IntText(int32_t n, int width, char pad) {
  std::string digits = std::to_string(n);
  if (pad != 0) {
    // The text holds at most 12 characters, so padding stops there.
    const size_t w = width < 0 ? 0 : static_cast<size_t>(width);
    const size_t target = w < kIntTextMax ? w : kIntTextMax;
    if (digits.size() < target) digits.insert(0, target - digits.size(), pad);
  }
  return digits.substr(0, kIntTextMax);
}

}  // namespace vm
