/*
 * Prompts and screen helpers built on Console calls, with the asking ones waiting for a key before
 * they return. PromptNumber chains several of them: WholeNumberText makes the offered text,
 * PromptLine has it edited by LineInput, and ParseReal decides whether the answer counts or the
 * default stands. No state is kept here between calls; the cursor and colour a function leaves on
 * the console are what the next one starts from.
 */
#include "platform/interaction.h"

#include <cmath>
#include <cstdlib>

#include "platform/line_input.h"

namespace vm {

namespace {

int Upper(int k) { return k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k; }

}  // namespace

void StatusMessage(Console& con, int column, std::string_view text) {
  con.CursorTo(column, 1);
  con.Green();
  con.Write(text.substr(0, 127));
  con.EraseEol();
  con.White();
}

void BlinkMessage(Console& con, Clock& clock, std::string_view colour, std::string_view text) {
  con.Write(colour.substr(0, 32));
  text = text.substr(0, 160);
  const std::string back(text.size(), '\x08');
  const std::string blanks(text.size(), ' ');
  std::string shown(text);
  // The bell is added after back and blanks are sized, because it takes no cell on the screen.
  shown += '\x07';
  do {
    con.Write(shown);
    Delay(clock, 150);
    con.Write(back);
    con.Write(blanks);
    Delay(clock, 100);
    con.Write(back);
  } while (!con.KeyWaiting());
  con.White();
}

int AskYesNo(Console& con, std::string_view question) {
  con.Write(question.substr(0, 64));
  int k = 0;
  for (;;) {
    k = Upper(con.GetKey());
    if (k == 0xDD) k = 'Y';  // the kana on the Y and N keys
    if (k == 0xD0) k = 'N';
    if (k == 0x03 || k == 0x0D || k == 0x1B || k == 'N' || k == 'Y') break;
  }
  if (k == 'Y' || k == 'N') con.Write(std::string(1, static_cast<char>(k)));
  con.LineEnd();
  return k;
}

int PromptKey(Console& con, int row) {
  if (row > 0) con.CursorTo(1, row);
  con.EraseEol();
  con.Green();
  con.Write(">");
  con.White();
  return Upper(con.GetCommandKey());
}

std::string PromptLine(Console& con, std::string_view dflt) {
  std::string text(dflt.substr(0, 80));
  int last = 0;
  LineInput(con, text, last);
  if (last == 0x0D) return text;
  // Any other ending key gives back the whole dflt, not the copy cut to 80 bytes.
  return std::string(dflt);
}

bool ParseReal(std::string_view t, double& value) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  const size_t start = i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  // The count covers both sides of the point, so "5." and ".5" pass while "." and "+" do not.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (i != t.size()) return false;
  const std::string s(t.substr(start));
  // strtod needs a terminated string, hence the copy. The scan above has already refused forms
  // strtod would accept, such as "inf" and hex.
  const double v = std::strtod(s.c_str(), nullptr);
  // "1e999" is well formed but overflows to infinity; value stays untouched on this and every
  // other failure.
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string WholeNumberText(double value) {
  if (!std::isfinite(value)) return "0";
  double r = std::round(value);  // halves away from zero
  // The clamp keeps the cast to long long in range.
  if (r > 1e15) r = 1e15;
  if (r < -1e15) r = -1e15;
  return std::to_string(static_cast<long long>(r));
}

double PromptNumber(Console& con, double dflt) {
  // With dflt 2.5 the field offers "3", and CR or ESC at once gives 3; 2.5 itself comes back only
  // when the edited text is not a number.
  const std::string text = PromptLine(con, WholeNumberText(dflt));
  double v = 0;
  return ParseReal(text, v) ? v : dflt;
}

std::string HexByte(uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[b >> 4], kDigits[b & 15]};
}

void CursorMove(Console& con, int n) {
  if (n > 0) con.Write(std::string(static_cast<size_t>(n), '\x0c'));
  if (n < 0) con.Write(std::string(static_cast<size_t>(-n), '\x08'));
}

void WriteBack(Console& con, std::string_view s) {
  con.Write(s);
  CursorMove(con, -static_cast<int>(s.size()));
}

}  // namespace vm
