#include "printer/command_set.h"

#include <algorithm>
#include <cstring>

#include "util/sjis.h"

namespace vm {

namespace {

bool IsNec(PrnFamily f) { return f != kPrnVP; }
bool Prints(PrnFamily f) { return f < kPrnScreen; }

void Send(PrinterPort& port, std::string_view bytes) { port.Write(bytes); }

// A short write of at most `most` bytes (N or fewer) that put(p) makes at p
// and returns the end of: made in the port's window when it has room, else
// on the stack and then written.
// (Inlined: the commands are made thousands of times a page.)
template <size_t N, typename Put>
__attribute__((always_inline)) inline void SendMade(PrinterPort& port, size_t most, Put put) {
  if (char* const start = port.Span(most)) {
    port.Spanned(put(start));
    return;
  }
  char stack[N];
  char* const end = put(stack);
  Send(port, std::string_view(stack, size_t(end - stack)));
}

// A short command of byte values (at most 8).
void SendBytes(PrinterPort& port, std::initializer_list<int> bytes) {
  constexpr size_t kMost = 8;
  SendMade<kMost>(port, kMost, [&](char* p) {
    size_t n = 0;
    for (int b : bytes)
      if (n < kMost) p[n++] = char(uint8_t(b));
    return p + n;
  });
}

// The most bytes of a head move.
constexpr size_t kTabMost = 8;

// The bytes of a head move to x at p; returns their end.
char* PutTab(char* p, int x, PrnFamily family) {
  x = std::max(x, 0);
  if (IsNec(family)) {
    // Four digits: positions from kNecTabLimit on are dropped.
    if (x >= kNecTabLimit) return p;
    p[0] = '\x1b';
    p[1] = 'F';
    p[2] = char('0' + x / 1000);
    p[3] = char('0' + x / 100 % 10);
    p[4] = char('0' + x / 10 % 10);
    p[5] = char('0' + x % 10);
    return p + 6;
  }
  // ESC/P moves absolutely in 1/60 inch (3 dots); the rest of 1 or 2 dots
  // is a relative move.
  p[0] = '\x1b';
  p[1] = '$';
  p[2] = char(uint8_t((x / 3) % 256));
  p[3] = char(uint8_t(x / 768));
  if (x % 3 == 0) return p + 4;
  p[4] = '\x1b';
  p[5] = '\x5c';
  p[6] = char(x % 3);
  p[7] = 0;
  return p + 8;
}

// The most bytes the text s (at most kPrnTextMax) takes: three a byte (a
// one-byte code after a shift out) and the closing shift.
size_t TextMost(std::string_view s) { return s.size() * 3 + 2; }

// The bytes of PrnText of s at p; returns their end.
char* PutText(char* p, std::string_view s, PrnFamily family) {
  const bool nec = IsNec(family);
  const char shift = nec ? '\x1b' : '\x1c';
  const char in = nec ? 'K' : '&', out = nec ? 'H' : '.';
  // One character, as most printer-text items are: no walk.
  if (s.size() == 1) {
    *p = s[0];
    return p + 1;
  }
  if (s.size() == 2 && IsLead(static_cast<unsigned char>(s[0]))) {
    unsigned char b = static_cast<unsigned char>(s[0]), t = static_cast<unsigned char>(s[1]);
    SjisToJis(b, t);
    p[0] = shift;
    p[1] = in;
    p[2] = char(b);
    p[3] = char(t);
    p[4] = shift;
    p[5] = out;
    return p + 6;
  }
  bool kanji = false;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (IsLead(b) && i + 1 < s.size()) {
      unsigned char t = static_cast<unsigned char>(s[i + 1]);
      SjisToJis(b, t);
      if (!kanji) {
        p[0] = shift;
        p[1] = in;
        p += 2;
        kanji = true;
      }
      p[0] = char(b);
      p[1] = char(t);
      p += 2;
      i += 2;
      continue;
    }
    // A lead byte without its trail byte is sent as a one-byte code, like
    // every byte that does not begin a two-byte character.
    if (kanji) {
      p[0] = shift;
      p[1] = out;
      p += 2;
      kanji = false;
    }
    *p++ = char(b);
    ++i;
  }
  if (kanji) {
    p[0] = shift;
    p[1] = out;
    p += 2;
  }
  return p;
}

}  // namespace

std::string NumberField(int n, int k) {
  std::string digits = std::to_string(std::max(n, 0));
  if (int(digits.size()) < k) digits.insert(0, size_t(k) - digits.size(), '0');
  return digits;
}

void PrnByte(PrinterPort& port, uint8_t b) { port.PutByte(b); }

void PrnText(PrinterPort& port, std::string_view s, PrnFamily family) {
  if (s.size() > kPrnTextMax) s = s.substr(0, kPrnTextMax);
  SendMade<kPrnTextMax * 3 + 2>(port, TextMost(s), [&](char* p) { return PutText(p, s, family); });
}

void PrnTabText(PrinterPort& port, int x, std::string_view s, PrnFamily family) {
  if (s.size() > kPrnTextMax) s = s.substr(0, kPrnTextMax);
  SendMade<kTabMost + kPrnTextMax * 3 + 2>(port, kTabMost + TextMost(s),
                                            [&](char* p) { return PutText(PutTab(p, x, family), s, family); });
}

void PrnMargin(PrinterPort& port, int columns, PrnFamily family) {
  if (!Prints(family)) return;
  columns = std::clamp(columns, 0, 255);
  if (IsNec(family))
    Send(port, "\r\x1bL" + NumberField(columns, 3));
  else
    SendBytes(port, {0x1B, 'l', columns});
}

void PrnPitch(PrinterPort& port, int dots, PrnFamily family) {
  if (!Prints(family)) return;
  dots = std::clamp(dots, 0, 255);
  switch (family) {
    case kPrnPR:
      // 1/120 inch units: n x 3/4, halves up.
      Send(port, "\x1bT" + NumberField((dots * 3 + 2) / 4, 2));
      break;
    case kPrnNM:
      Send(port, "\x1aG\x1bT" + NumberField(dots, 2));
      break;
    default:
      SendBytes(port, {0x1B, '3', dots});
      break;
  }
}

void PrnFeed(PrinterPort& port, int dots, PrnFamily family) {
  if (dots < 0 || dots > kPrnFeedMax) return;
  while (dots > 96) {
    PrnPitch(port, 96, family);
    PrnText(port, "\r\n", family);
    dots -= 96;
  }
  PrnPitch(port, dots, family);
  PrnText(port, "\r\n", family);
}

void PrnTab(PrinterPort& port, int x, PrnFamily family) {
  SendMade<kTabMost>(port, kTabMost, [&](char* p) { return PutTab(p, x, family); });
}

void PrnTall(PrinterPort& port, PrnFamily family) {
  if (!Prints(family)) return;
  Send(port, IsNec(family) ? std::string_view("\x1b" "e12") : std::string_view("\x1bw\x01", 3));
}

void PrnWide(PrinterPort& port, PrnFamily family) {
  if (!Prints(family)) return;
  Send(port, IsNec(family) ? std::string_view("\x1b" "e12") : std::string_view("\x1bW\x01", 3));
}

void PrnBig(PrinterPort& port, PrnFamily family) {
  if (!Prints(family)) return;
  Send(port, IsNec(family) ? std::string_view("\x1b" "e22") : std::string_view("\x1cW\x01", 3));
}

void PrnNormal(PrinterPort& port, PrnFamily family) {
  if (!Prints(family)) return;
  Send(port, IsNec(family) ? std::string_view("\x1b" "e11") : std::string_view("\x1bW\x00\x1bw\x00", 6));
}

void PrnBigOff(PrinterPort& port, PrnFamily family) {
  if (!Prints(family)) return;
  Send(port, IsNec(family) ? std::string_view("\x1b" "e11") : std::string_view("\x1cW\x00", 3));
}

void PrnPropOn(PrinterPort& port, PrnFamily family) {
  if (!Prints(family)) return;
  Send(port, IsNec(family) ? std::string_view("\x1bP") : std::string_view("\x1bp1"));
}

void PrnPropOff(PrinterPort& port, PrnFamily family) {
  if (!Prints(family)) return;
  Send(port, IsNec(family) ? std::string_view("\x1bH") : std::string_view("\x1bp0"));
}

void PrnPassStart(PrinterPort& port, PrnFamily family) {
  if (!Prints(family)) return;
  if (family == kPrnNM) Send(port, "\x1aQ");
  if (family == kPrnVP) SendBytes(port, {0x1C, 'S', 0, 0});
  PrnMargin(port, 0, family);
}

void PrnReset(PrinterPort& port, PrnFamily family) {
  if (!Prints(family)) return;
  Send(port, IsNec(family) ? std::string_view("\x1b" "c1") : std::string_view("\x1b@"));
}

void PrnFormFeed(PrinterPort& port) { port.PutByte(0x0C); }
void PrnReturn(PrinterPort& port) { port.PutByte(0x0D); }

}  // namespace vm
