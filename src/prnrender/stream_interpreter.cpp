/*
 * Reads a printer byte stream as a state machine and builds one PageImage at a time, handing each
 * finished sheet to the PageSink. Feed takes chunks cut anywhere, since state_ and the members
 * beside it carry half-read commands and columns over to the next call. Byte routes each byte by
 * state; a command's letter either acts at once or asks for operands, which RunArgs or RunDigits
 * then carry out. Text and dots share the head position x_, y_, kept in fine units and turned into
 * dots only when something is placed. Finish must come last to send out the final sheet.
 */
#include "prnrender/stream_interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "prnrender/jis_text.h"

namespace vm::prn {

namespace {

constexpr uint8_t kEsc = 0x1B, kFs = 0x1C, kSub = 0x1A;
// Messages past this number are only counted, so a garbage stream cannot grow the list without
// end.
constexpr size_t kKeptProblems = 20;
constexpr int kTenthInch = kUnitsPerInch / 10;

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// Printable bytes stand for themselves, others are given in hex: 'A' stays A, a space becomes 20h.
std::string ByteName(uint8_t b) {
  if (b > 0x20 && b < 0x7F) return std::string(1, char(b));
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02Xh", b);
  return buf;
}

}  // namespace

StreamInterpreter::StreamInterpreter(const InterpreterOptions& options, PageSink& sink)
    : opt_(options), m_(MetricsOf(options.family)), sink_(sink) {
  const PaperSize ps = SizeOf(opt_.paper);
  page_.family = opt_.family;
  page_.paper = opt_.paper;
  page_.dpi = m_.dpi;
  // A sheet 210 mm wide at 180 dpi has 1488.19 dots, rounded to 1488; the stride then rounds up to
  // whole bytes, here 186.
  page_.widthDots = int(std::lround(ps.widthMm / 25.4 * m_.dpi));
  page_.heightDots = int(std::lround(ps.heightMm / 25.4 * m_.dpi));
  page_.widthPt = ps.widthMm / 25.4 * 72.0;
  page_.heightPt = ps.heightMm / 25.4 * 72.0;
  page_.stride = (page_.widthDots + 7) / 8;
  page_.number = 1;
  sheetHeightUnits_ = std::llround(ps.heightMm / 25.4 * kUnitsPerInch);
  Reset();
}

void StreamInterpreter::Feed(const uint8_t* data, size_t n) {
  size_t i = 0;
  while (i < n && !sinkFailed_ && !finished_) {
    // A column begun by ImageByte has to be completed there first, or the bulk path would take its
    // remaining bytes for the start of a new column.
    if (state_ == State::kImage && columnFill_ == 0) {
      // Bit-image data, most of a stream: whole columns at a time.
      const size_t took = ImageColumns(data + i, n - i);
      i += took;
      offset_ += took;
      // Zero means the chunk holds less than one whole column; its bytes then go through Byte,
      // which gathers them in column_ until the next chunk.
      if (took > 0) continue;
    }
    Byte(data[i]);
    ++offset_;
    ++i;
  }
}

// The states that read a command set state_ back to kText before they call its handler. The
// handler may then choose the next state itself, such as kArgs, kImage or kSkip; a reset after the
// call would wipe that out.
void StreamInterpreter::Byte(uint8_t b) {
  switch (state_) {
    case State::kText:
      Text(b);
      break;
    case State::kKanjiTrail:
      state_ = State::kText;
      // A byte outside this range cannot end a kanji code. The lead byte is dropped, but the new
      // byte is handled afresh, so a CR or ESC in this place still works.
      if (b >= 0x21 && b <= 0x7E) {
        PutChar(JisToUnicode(kanjiRow_, b), true, 0);
      } else {
        Problem("a kanji code is cut short by byte " + ByteName(b));
        Text(b);
      }
      break;
    case State::kEsc:
      state_ = State::kText;
      lead_ = b;
      if (m_.nec)
        NecEsc(b);
      else
        EscpEsc(b);
      break;
    case State::kFs:
      state_ = State::kText;
      lead_ = b;
      EscpFs(b);
      break;
    case State::kSub:
      state_ = State::kText;
      lead_ = b;
      NecSub(b);
      break;
    case State::kArgs:
      args_[argCount_++] = b;
      if (argCount_ >= argNeed_) {
        state_ = State::kText;
        RunArgs();
      }
      break;
    case State::kDigits:
      // The byte that breaks the field is not lost: after ESC L 0 1 CR the margin command is
      // skipped and the CR still returns the head.
      if (!IsDigit(b)) {
        state_ = State::kText;
        Problem(CmdName() + ": its number field holds " + ByteName(b) + "; the command is skipped");
        Text(b);
        break;
      }
      digitValue_ = digitValue_ * 10 + (b - '0');
      if (++argCount_ >= argNeed_) {
        if (argNeed_ == 2 && cmd_ == Cmd::kNecPitch) {
          state_ = State::kDigitsMore;
        } else {
          state_ = State::kText;
          RunDigits();
        }
      }
      break;
    case State::kDigitsMore:
      // The line pitch field is two digits, but this system writes a larger
      // pitch whole; a third digit belongs to the field.
      state_ = State::kText;
      // With "120" the pitch is 120; with "16" and a LF the pitch becomes 16 first, so that the LF
      // already feeds by it.
      if (IsDigit(b)) {
        digitValue_ = digitValue_ * 10 + (b - '0');
        RunDigits();
      } else {
        RunDigits();
        Text(b);
      }
      break;
    case State::kImage:
      ImageByte(b);
      break;
    case State::kSkip:
      if (--skipLeft_ <= 0) state_ = State::kText;
      break;
    case State::kSkipToNul:
      // The count ends the list even if its NUL never comes, so at most 64 bytes are swallowed.
      if (b == 0 || --nulListLeft_ <= 0) state_ = State::kText;
      break;
  }
}

// Control codes act in kanji mode too. A space and bytes from 80h up are one-byte characters in
// either mode, since only 21h to 7Eh can start a kanji code.
void StreamInterpreter::Text(uint8_t b) {
  if (b < 0x20) {
    Control(b);
    return;
  }
  if (b == 0x7F) return;
  if (kanji_ && b >= 0x21 && b <= 0x7E) {
    kanjiRow_ = b;
    state_ = State::kKanjiTrail;
    return;
  }
  PutChar(OneByteToUnicode(b), false, b);
}

void StreamInterpreter::Control(uint8_t b) {
  // Width of an unscaled one-byte cell in head units; BS and HT are measured in it.
  const int64_t half = int64_t(m_.halfCellDots) * m_.unitsPerDot;
  switch (b) {
    case 0x0D:  // CR
      x_ = margin_;
      break;
    case 0x0A:  // LF; ESC/P also returns the head
      LineFeed(pitch_);
      if (!m_.nec) x_ = margin_;
      break;
    case 0x0C:  // FF
      EjectSheet();
      break;
    case 0x08:  // BS
      x_ = std::max(margin_, x_ - half * (m_.nec ? necScaleX_ : (escWide_ || fsQuad_ ? 2 : 1)));
      break;
    case 0x09: {  // HT: a stop every eight cells
      const int64_t step = 8 * half;
      // Always moves on by at least one cell: from cell 3 the head goes to 8, and from cell 8 to
      // 16. A head left of the margin counts as being at cell 0.
      x_ = margin_ + ((std::max<int64_t>(x_ - margin_, 0)) / step + 1) * step;
      break;
    }
    case kEsc:
      prefix_ = kEsc;
      cmdOffset_ = offset_;
      state_ = State::kEsc;
      break;
    case kFs:
      // The other family has no FS commands, so there the code does nothing and the next byte is
      // read as ordinary text.
      if (!m_.nec) {
        prefix_ = kFs;
        cmdOffset_ = offset_;
        state_ = State::kFs;
      }
      break;
    case kSub:
      if (m_.nec) {
        prefix_ = kSub;
        cmdOffset_ = offset_;
        state_ = State::kSub;
      }
      break;
    default:
      break;  // other control codes do nothing on these printers
  }
}

// Mode switches act here and now. Commands with operands only note what they wait for, and
// RunDigits or RunArgs finishes them once the last operand byte is in.
void StreamInterpreter::NecEsc(uint8_t b) {
  switch (b) {
    case 'K':  // kanji in
      kanji_ = true;
      break;
    case 'H':  // kanji out; also ends proportional mode
      kanji_ = false;
      prop_ = false;
      break;
    case 'P':  // proportional
      prop_ = true;
      break;
    case 'L':  // left margin, three digits
      Digits(Cmd::kNecMargin, 3);
      break;
    case 'F':  // head position in dots from the margin, four digits
      Digits(Cmd::kNecTab, 4);
      break;
    case 'T':  // line pitch, two digits
      Digits(Cmd::kNecPitch, 2);
      break;
    case 'J':  // 24-dot bit image, four digits of columns
      Digits(Cmd::kNecImage24, 4);
      break;
    case 'S':  // 8-dot bit image
      Digits(Cmd::kNecImage8, 4);
      break;
    case 'e':  // magnification: vertical digit, horizontal digit
      Args(Cmd::kNecScale, 2);
      break;
    case 'c':  // ESC c 1: reset
      Args(Cmd::kNecReset, 1);
      break;
    case 'A':
      pitch_ = kUnitsPerInch / 6;
      break;
    case 'B':
      pitch_ = kUnitsPerInch / 8;
      break;
    case 'N': case 'Q': case 'E': case 'q': case 'X': case 'Y': case '!': case '"': case '<': case '>':
      break;  // pitch, underline, bold and direction switches: not shown
    default:
      Problem("unknown command " + CmdName() + " skipped");
      break;
  }
}

void StreamInterpreter::EscpEsc(uint8_t b) {
  switch (b) {
    case '@':
      Reset();
      break;
    case '3':
      Args(Cmd::kEscPitch180, 1);
      break;
    case 'A':
      Args(Cmd::kEscPitch60, 1);
      break;
    case '+':
      Args(Cmd::kEscPitch360, 1);
      break;
    case '2':
      pitch_ = kUnitsPerInch / 6;
      break;
    case '0':
      pitch_ = kUnitsPerInch / 8;
      break;
    case 'J':
      Args(Cmd::kEscFeed, 1);
      break;
    case 'j':
      Args(Cmd::kEscBackFeed, 1);
      break;
    case 'l':
      Args(Cmd::kEscMargin, 1);
      break;
    case '$':
      Args(Cmd::kEscAbs, 2);
      break;
    case '\\':
      Args(Cmd::kEscRel, 2);
      break;
    case '*':
      Args(Cmd::kEscImage, 3);
      break;
    case 'K': case 'L': case 'Y': case 'Z':
      Args(Cmd::kEscImageK, 2);
      break;
    case 'W':
      Args(Cmd::kEscWide, 1);
      break;
    case 'w':
      Args(Cmd::kEscTall, 1);
      break;
    case 'p':
      Args(Cmd::kEscProp, 1);
      break;
    case '!':
      Args(Cmd::kEscMaster, 1);
      break;
    case 'C':
      Args(Cmd::kEscCharSet, 1);
      break;
    // One letter and a two-byte length; RunArgs skips as many bytes as the length says.
    case '(':
      Args(Cmd::kEscExtended, 3);
      break;
    case 'D': case 'B':  // tab stops, ended by NUL
      state_ = State::kSkipToNul;
      nulListLeft_ = 64;
      break;
    case 'E': case 'F': case 'G': case 'H': case '4': case '5': case 'P': case 'M': case 'g': case 'O':
    case 'T': case '8': case '9': case '6': case '7': case '<': case 0x0F: case 0x0E:
      break;  // type style and paper sensor switches: not shown
    // These have no effect on the page, but their operands must be consumed or they would be
    // printed as characters.
    case '-': case 'x': case 'k': case 't': case 'R': case 'U': case 'r': case 'S': case ' ': case 'a':
    case 'N': case 'q': case 'Q':
      Args(Cmd::kIgnore, 1);
      break;
    case 'c': case 'e': case 'f':
      Args(Cmd::kIgnore, 2);
      break;
    case 'X':
      Args(Cmd::kIgnore, 3);
      break;
    default:
      Problem("unknown command " + CmdName() + " skipped");
      break;
  }
}

void StreamInterpreter::EscpFs(uint8_t b) {
  switch (b) {
    case '&':
      kanji_ = true;
      break;
    case '.':
      kanji_ = false;
      break;
    case 'S':  // kanji spacing left, right
      Args(Cmd::kFsSpacing, 2);
      break;
    case 'W':  // quadruple size
      Args(Cmd::kFsQuad, 1);
      break;
    case 'T':
      Args(Cmd::kIgnore, 2);
      break;
    case 'U': case 'K':
      break;  // horizontal / vertical writing: not shown
    case 'r': case 'k': case 'x': case 'C': case '-': case 'v': case 'E':
      Args(Cmd::kIgnore, 1);
      break;
    case '2':  // a user-defined kanji: code and 72 bytes of pattern
      state_ = State::kSkip;
      // Two bytes of code and 72 of pattern.
      skipLeft_ = 74;
      break;
    default:
      Problem("unknown command " + CmdName() + " skipped");
      break;
  }
}

void StreamInterpreter::NecSub(uint8_t b) {
  switch (b) {
    case 'G':  // the following line pitches count 1/180 inch
      necPitch180_ = true;
      break;
    case 'Q':  // the MiniAce's own start code
      break;
    default:
      Problem("unknown command " + CmdName() + " skipped");
      break;
  }
}

void StreamInterpreter::Args(Cmd cmd, int n) {
  cmd_ = cmd;
  argNeed_ = n;
  argCount_ = 0;
  state_ = State::kArgs;
}

void StreamInterpreter::Digits(Cmd cmd, int n) {
  cmd_ = cmd;
  argNeed_ = n;
  argCount_ = 0;
  digitValue_ = 0;
  state_ = State::kDigits;
}

// Called with state_ already back at kText, so an image or a skip started here stays in force.
// Only the operands the command asked for are valid; the other entries of args_ may be left from
// an earlier command.
void StreamInterpreter::RunArgs() {
  const int a0 = args_[0], a1 = args_[1], a2 = args_[2];
  switch (cmd_) {
    case Cmd::kNecScale: {
      if (!IsDigit(args_[0]) || !IsDigit(args_[1])) {
        Problem(CmdName() + ": the magnification is not two digits");
        break;
      }
      // The vertical digit comes first: "21" is double height at normal width. Digits outside 1 to
      // 4 are brought to the nearest limit.
      necScaleY_ = std::clamp(a0 - '0', 1, 4);
      necScaleX_ = std::clamp(a1 - '0', 1, 4);
      break;
    }
    case Cmd::kNecReset:
      if (a0 == '1') Reset();
      break;
    case Cmd::kEscPitch180:
      // The plain factors 8, 24 and 4 here and below stand for 1/180, 1/60 and 1/360 inch, which
      // takes an inch of 1440 units. They have to change together with kUnitsPerInch.
      pitch_ = int64_t(a0) * 8;
      break;
    case Cmd::kEscPitch60:
      pitch_ = int64_t(a0) * 24;
      break;
    case Cmd::kEscPitch360:
      pitch_ = int64_t(a0) * 4;
      break;
    case Cmd::kEscFeed:
      LineFeed(int64_t(a0) * 8);
      break;
    case Cmd::kEscBackFeed:
      // Paper can be drawn back only to the top of the current sheet; one that has gone to the
      // sink is out of reach.
      y_ = std::max<int64_t>(0, y_ - int64_t(a0) * 8);
      break;
    case Cmd::kEscMargin:
      SetMargin(int64_t(a0) * kTenthInch);
      break;
    case Cmd::kEscAbs:
      // Low byte first, in 1/60 inch from the margin: the bytes 44 and 1 give 300, five inches.
      x_ = margin_ + int64_t(a0 + 256 * a1) * (kUnitsPerInch / 60);
      break;
    case Cmd::kEscRel: {
      // The two bytes are a signed number: F4h FFh is -12, a move of 12/180 inch to the left. The
      // head stops at the paper's edge, not at the margin.
      const int16_t v = int16_t(uint16_t(a0 | (a1 << 8)));
      x_ = std::max<int64_t>(0, x_ + int64_t(v) * (kUnitsPerInch / 180));
      break;
    }
    case Cmd::kEscImage: {
      const int64_t n = a1 + 256 * a2;
      // Each mode gives bytes per column, columns per inch, pins, and the pin distance in units.
      // Mode 39 has 3 bytes for 24 pins, with columns and pins both 1/180 inch apart; mode 0 has 8
      // pins 1/60 inch apart.
      switch (a0) {
        case 0: StartImage(n, 1, 60, 8, 24, false); break;
        case 1: case 2: StartImage(n, 1, 120, 8, 24, false); break;
        case 3: StartImage(n, 1, 240, 8, 24, false); break;
        case 4: StartImage(n, 1, 80, 8, 24, false); break;
        case 6: StartImage(n, 1, 90, 8, 24, false); break;
        case 32: StartImage(n, 3, 60, 24, 8, false); break;
        case 33: StartImage(n, 3, 120, 24, 8, false); break;
        case 38: StartImage(n, 3, 90, 24, 8, false); break;
        case 39: StartImage(n, 3, 180, 24, 8, false); break;
        case 40: StartImage(n, 3, 360, 24, 8, false); break;
        case 71: StartImage(n, 6, 180, 48, 4, false); break;
        case 72: case 73: StartImage(n, 6, 360, 48, 4, false); break;
        default:
          // The column count is known but not the bytes in a column, so the length of the data is
          // unknown and nothing can be skipped.
          Problem(CmdName() + " with the unknown mode " + std::to_string(a0) +
                  ": its data cannot be told from text");
          break;
      }
      break;
    }
    case Cmd::kEscImageK: {
      const int64_t n = a0 + 256 * a1;
      // The four letters share one Cmd, and lead_ still holds the one that was sent: L and Y both
      // mean 120.
      const int dpi = lead_ == 'K' ? 60 : lead_ == 'Z' ? 240 : 120;
      StartImage(n, 1, dpi, 8, 24, false);
      break;
    }
    case Cmd::kEscWide:
      // Only the low bit counts, so the byte 1 and the digit '1' (31h) both switch on, while 0 and
      // '0' switch off. The switches below work alike.
      escWide_ = a0 & 1;
      break;
    case Cmd::kEscTall:
      escTall_ = a0 & 1;
      break;
    case Cmd::kEscProp:
      prop_ = a0 & 1;
      break;
    case Cmd::kEscMaster:
      escWide_ = (a0 & 0x20) != 0;
      break;
    case Cmd::kEscCharSet:
      // Any other value is a length in lines and complete by itself. Neither form changes the
      // sheet, whose size comes from the options.
      if (a0 == 0) {  // ESC C 0 n: page length in inches
        state_ = State::kSkip;
        skipLeft_ = 1;
      }
      break;
    case Cmd::kEscExtended: {
      const int64_t n = a1 + 256 * a2;
      // A zero length must not enter kSkip, which takes at least one byte before it looks at its
      // count.
      if (n > 0) {
        state_ = State::kSkip;
        skipLeft_ = n;
      }
      break;
    }
    case Cmd::kFsSpacing:
      kanjiLeft_ = a0;
      kanjiRight_ = a1;
      break;
    case Cmd::kFsQuad:
      fsQuad_ = a0 & 1;
      break;
    default:
      break;
  }
}

void StreamInterpreter::RunDigits() {
  const int v = digitValue_;
  switch (cmd_) {
    case Cmd::kNecMargin:
      SetMargin(int64_t(v) * kTenthInch);
      break;
    case Cmd::kNecTab:
      x_ = margin_ + int64_t(v) * m_.unitsPerDot;
      break;
    case Cmd::kNecPitch:
      // A value of 20 is 1/6 inch by default and 1/9 inch after SUB G.
      pitch_ = int64_t(v) * (necPitch180_ ? kUnitsPerInch / 180 : kUnitsPerInch / 120);
      break;
    case Cmd::kNecImage24:
      StartImage(v, 3, m_.dpi, 24, m_.unitsPerDot, true);
      break;
    case Cmd::kNecImage8:
      if (v > 0) {
        Problem(CmdName() + ": 8-dot bit images are not shown");
        // One byte per column, so the number of columns is also the number of bytes to pass over.
        state_ = State::kSkip;
        skipLeft_ = v;
      }
      break;
    default:
      break;
  }
}

void StreamInterpreter::StartImage(int64_t columns, int bytesPerColumn, int hdpi, int pins, int pinUnits,
                                   bool necBits) {
  // An empty band leaves state_ at kText, so the next byte is text again.
  if (columns <= 0) return;
  // Has to come before the band is reported or drawn: it may send out a sheet, which changes both
  // page_.number and y_.
  EnsureOnSheet();
  Touch();
  if (opt_.bands) opt_.bands->BandStart(page_.number, x_, y_);
  imageColumnsLeft_ = columns;
  imageBytesPerColumn_ = bytesPerColumn;
  imageColumnUnits_ = kUnitsPerInch / hdpi;
  imagePins_ = pins;
  imagePinUnits_ = pinUnits;
  imageNecBits_ = necBits;
  columnFill_ = 0;
  const int64_t endDot = (x_ + columns * imageColumnUnits_) / m_.unitsPerDot;
  // Only a warning. The band is still read to its last byte, because stopping at the edge would
  // turn the remaining dots into text and commands.
  if (endDot > page_.widthDots)
    Problem(CmdName() + ": a band of " + std::to_string(columns) +
            " columns runs past the paper's edge; the rest is not shown");
  state_ = State::kImage;
}

void StreamInterpreter::ImageByte(uint8_t b) {
  // The head ends up just right of the last column, so text or another band continues from there.
  column_[columnFill_++] = b;
  if (columnFill_ < imageBytesPerColumn_) return;
  columnFill_ = 0;
  DrawColumn();
  x_ += imageColumnUnits_;
  if (--imageColumnsLeft_ <= 0) state_ = State::kText;
}

namespace {

// Eight bytes as the rows of an 8 x 8 bit matrix, the first byte the top
// row and bit 7 the left column, turned over its diagonal: row i of the
// result holds column i of the input.
inline uint64_t Transpose8(uint64_t x) {
  // Three rounds swap ever larger blocks across the diagonal: single bits, 2 x 2 blocks, then 4 x
  // 4 blocks. A lone dot in the top right corner (first byte 01h) moves from bit 56 to 49, 35 and
  // then 7, the bottom left corner (last byte 80h).
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x = x ^ t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x = x ^ t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  return x ^ t ^ (t << 28);
}

// Bit i of b moved to bit 7 - i.
inline uint8_t Mirror(uint8_t b) {
  // Swaps the halves, then pairs, then neighbours: 01h becomes 10h, 40h and at last 80h.
  b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

}  // namespace

// Draws as many whole columns as both the band and the chunk hold, and returns the bytes used, 0
// when not even one column is complete. Needs columnFill_ to be 0. The result must match what
// ImageByte draws for the same bytes, since the chunk borders decide which of the two gets a
// column.
size_t StreamInterpreter::ImageColumns(const uint8_t* data, size_t n) {
  const int bpc = imageBytesPerColumn_;
  int64_t columns = std::min<int64_t>(imageColumnsLeft_, int64_t(n / size_t(bpc)));
  if (columns <= 0) return 0;
  const int64_t upd = m_.unitsPerDot;
  // The common band: 24 pins a dot apart, columns a dot apart, on whole
  // dots. Eight columns at a time become the eight dots of one byte in
  // each of the band's 24 rows.
  const bool dotForDot = imagePins_ == 24 && bpc == 3 && imagePinUnits_ == upd && imageColumnUnits_ == upd &&
                         x_ >= 0 && x_ % upd == 0 && y_ % upd == 0;
  int64_t done = 0;
  if (dotForDot) {
    const int c0 = int(x_ / upd), r0 = int(y_ / upd);
    // Only groups of eight that end inside the paper; the rest go dot by
    // dot below, which drops what runs past the edge.
    const int64_t fit = std::min<int64_t>(columns, std::max<int64_t>(0, page_.widthDots - c0)) / 8 * 8;
    if (fit > 0) {
      // The bitmap is made on first need; an empty vector stands for a sheet without dots.
      if (page_.bits.empty()) page_.bits.assign(size_t(page_.stride) * size_t(page_.heightDots), 0);
      const size_t stride = size_t(page_.stride);
      // Columns that do not start on a byte border straddle two bytes. At dot 13 the shift is 5:
      // the first three dots go into byte 1, the other five into byte 2.
      const int shift = c0 & 7;
      uint32_t pinsUsed = 0;  // bit p: pin p printed somewhere
      for (int64_t g = 0; g < fit; g += 8) {
        const uint8_t* col = data + g * 3;
        uint64_t w0, w1, w2;  // the 24 bytes: blank paper, mostly
        // Copied because the data need not be aligned. The words serve only for the test against
        // zero, so their byte order does not matter.
        std::memcpy(&w0, col, 8);
        std::memcpy(&w1, col + 8, 8);
        std::memcpy(&w2, col + 16, 8);
        if ((w0 | w1 | w2) == 0) continue;
        uint64_t groups[3];
        bool any = false;
        for (int k = 0; k < 3; ++k) {
          // Byte k of the eight columns covers pins 8k to 8k+7. With column c as row c of the
          // matrix, the transposed row i holds pin 8k+i, its leftmost dot in bit 7 as in the
          // page's rows.
          uint64_t x = 0;
          for (int c = 0; c < 8; ++c) {
            // Transpose8 wants the top pin in bit 7, whereas NEC data has it in bit 0.
            const uint8_t b = imageNecBits_ ? Mirror(col[c * 3 + k]) : col[c * 3 + k];
            x |= uint64_t(b) << (56 - 8 * c);
          }
          groups[k] = x;
          any |= x != 0;
        }
        if (!any) continue;
        const size_t byte = size_t(c0 + g) >> 3;
        for (int k = 0; k < 3; ++k) {
          if (!groups[k]) continue;
          const uint64_t t = Transpose8(groups[k]);
          for (int i = 0; i < 8; ++i) {
            const uint8_t dots = uint8_t(t >> (56 - 8 * i));
            if (!dots) continue;
            const int row = r0 + k * 8 + i;
            // Pins below the sheet are dropped; a band is not continued on the next sheet.
            if (row < 0 || row >= page_.heightDots) continue;
            pinsUsed |= 1u << (k * 8 + i);
            uint8_t* d = page_.bits.data() + size_t(row) * stride + byte;
            d[0] |= uint8_t(dots >> shift);
            // The second byte is still in the same row, because each group of eight ends inside
            // the paper.
            if (shift) d[1] |= uint8_t(dots << (8 - shift));
          }
        }
      }
      // The ink range is widened once for the whole run, from the pins that really left dots. Both
      // searches end because at least one bit is set.
      if (pinsUsed) {
        int first = 0, last = 23;
        while (!((pinsUsed >> first) & 1)) ++first;
        while (!((pinsUsed >> last) & 1)) --last;
        if (page_.inkTop < 0 || r0 + first < page_.inkTop) page_.inkTop = r0 + first;
        if (r0 + last > page_.inkBottom) page_.inkBottom = r0 + last;
      }
      x_ += fit * imageColumnUnits_;
      done = fit;
    }
  }
  // Takes the columns left over from the groups of eight, those past the edge, and whole bands of
  // any other density or position.
  for (; done < columns; ++done) {
    std::memcpy(column_, data + done * bpc, size_t(bpc));
    DrawColumn();
    x_ += imageColumnUnits_;
  }
  imageColumnsLeft_ -= columns;
  if (imageColumnsLeft_ <= 0) state_ = State::kText;
  return size_t(columns) * size_t(bpc);
}

void StreamInterpreter::DrawColumn() {
  bool any = false;
  for (int i = 0; i < imageBytesPerColumn_; ++i) any |= column_[i] != 0;
  if (!any) return;
  const int64_t upd = m_.unitsPerDot;
  // Rounds to the nearest dot. Each column ends where the next one starts, with the same rounding,
  // so coarse bands have no gaps.
  auto dot = [upd](int64_t u) { return int((u + upd / 2) / upd); };
  const int c0 = dot(x_);
  int c1 = dot(x_ + imageColumnUnits_);
  // Columns finer than a dot can round to nothing. With 8 units to a dot, a 6-unit column at 12
  // starts and ends at dot 2, and is widened to cover it.
  if (c1 <= c0) c1 = c0 + 1;
  if (c0 >= page_.widthDots) return;
  for (int p = 0; p < imagePins_; ++p) {
    const uint8_t byte = column_[p / 8];
    const int bit = imageNecBits_ ? (p % 8) : (7 - p % 8);
    if (!((byte >> bit) & 1)) continue;
    const int r0 = dot(y_ + int64_t(p) * imagePinUnits_);
    int r1 = dot(y_ + int64_t(p + 1) * imagePinUnits_);
    if (r1 <= r0) r1 = r0 + 1;
    SetDots(c0, c1, r0, r1);
  }
}

// Inks the dots from x0 up to but not including x1, and likewise for y, after clipping to the
// paper. inkTop and inkBottom must enclose all ink, both ends included, because EmitSheet clears
// no other rows.
void StreamInterpreter::SetDots(int x0, int x1, int y0, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, page_.widthDots);
  y1 = std::min(y1, page_.heightDots);
  if (x0 >= x1 || y0 >= y1) return;
  if (page_.bits.empty()) page_.bits.assign(size_t(page_.stride) * size_t(page_.heightDots), 0);
  for (int y = y0; y < y1; ++y) {
    uint8_t* row = page_.bits.data() + size_t(y) * size_t(page_.stride);
    for (int x = x0; x < x1; ++x) row[x >> 3] |= uint8_t(0x80u >> (x & 7));
  }
  if (page_.inkTop < 0 || y0 < page_.inkTop) page_.inkTop = y0;
  if (y1 - 1 > page_.inkBottom) page_.inkBottom = y1 - 1;
}

void StreamInterpreter::PutChar(char32_t code, bool fullWidth, uint8_t oneByte) {
  EnsureOnSheet();
  Touch();
  const int sx = m_.nec ? necScaleX_ : (escWide_ || fsQuad_ ? 2 : 1);
  const int sy = m_.nec ? necScaleY_ : (escTall_ || fsQuad_ ? 2 : 1);
  int cell = m_.halfCellDots;
  int glyphLeft = 0;
  bool proportional = false;
  if (fullWidth) {
    // In ESC/P the kanji cell is the glyph plus the spacing on both sides set by FS S.
    cell = m_.nec ? m_.kanjiCellDots : kanjiLeft_ + kCharDots + kanjiRight_;
    glyphLeft = m_.nec ? 0 : kanjiLeft_;
  } else if (prop_ && oneByte >= 33 && oneByte <= 126 && opt_.propWidths[oneByte - 33] > 0) {
    cell = opt_.propWidths[oneByte - 33];
    proportional = true;
  }
  const float xDots = float(x_) / float(m_.unitsPerDot);
  // Spaces and codes without a character are not stored, but they still move the head.
  const bool visible = code != 0 && code != U' ' && code != U'\u3000';
  if (visible && xDots < float(page_.widthDots)) {
    if (page_.chars.size() < opt_.maxCharsPerPage) {
      PrintedChar c;
      c.x = xDots;
      c.y = float(y_) / float(m_.unitsPerDot);
      c.advance = float(cell * sx);
      c.glyphLeft = float(glyphLeft * sx);
      c.code = code;
      c.scaleX = uint8_t(sx);
      c.scaleY = uint8_t(sy);
      c.fullWidth = fullWidth;
      c.proportional = proportional;
      // ESC/P sets a tall one-byte character upwards from its line.
      c.growsUp = !m_.nec && !fullWidth && sy > 1;
      page_.chars.push_back(c);
    } else if (!charsCapped_) {
      charsCapped_ = true;
      Problem("more than " + std::to_string(opt_.maxCharsPerPage) + " characters on one page; the rest are not shown");
    }
  }
  // Runs for hidden, off-paper and capped characters as well, so whatever follows keeps its place.
  x_ += int64_t(cell) * sx * m_.unitsPerDot;
}

void StreamInterpreter::LineFeed(int64_t units) {
  // The head may pass the bottom here without a sheet going out; EnsureOnSheet settles that when
  // the next character or band arrives.
  y_ += units;
  Touch();
}

void StreamInterpreter::SetMargin(int64_t units) {
  // A head standing at the old margin moves along with it; one already inside the line stays where
  // it is.
  if (x_ == margin_) x_ = units;
  margin_ = units;
}

// Brings back the power-on settings but leaves y_ and the dots and characters of the current sheet
// alone, so a reset in mid-page does not eject.
void StreamInterpreter::Reset() {
  margin_ = 0;
  x_ = 0;
  pitch_ = kUnitsPerInch / 6;
  necPitch180_ = false;
  kanji_ = false;
  prop_ = false;
  necScaleX_ = necScaleY_ = 1;
  escWide_ = escTall_ = fsQuad_ = false;
  kanjiLeft_ = 0;
  // Makes the default ESC/P kanji cell come out at kanjiCellDots.
  kanjiRight_ = m_.kanjiCellDots - kCharDots;
}

void StreamInterpreter::EnsureOnSheet() {
  // The paper runs on: what was fed past the bottom of a sheet lands on the
  // next one at the same distance below its top.
  while (y_ >= sheetHeightUnits_ && !sinkFailed_) {
    EmitSheet();
    y_ -= sheetHeightUnits_;
    // Once the page limit is reached no more sheets are written, so a long feed is cut to its
    // remainder in one step.
    if (pagesCapped_) y_ %= sheetHeightUnits_;
  }
}

void StreamInterpreter::EjectSheet() {
  EmitSheet();
  // Starts at the very top, even when the head had been fed past the bottom of the old sheet.
  y_ = 0;
  x_ = margin_;
}

// Hands page_ to the sink and then empties the same object for the next sheet, keeping its bitmap
// allocated. Past maxPages the sheet is dropped with a single message, while page_.number still
// counts on.
void StreamInterpreter::EmitSheet() {
  if (pagesOut_ >= opt_.maxPages) {
    if (!pagesCapped_) {
      pagesCapped_ = true;
      Problem("more than " + std::to_string(opt_.maxPages) + " pages; the rest are not written");
    }
  } else {
    if (!sink_.TakePage(page_)) sinkFailed_ = true;
    ++pagesOut_;
  }
  // Only rows that hold ink are cleared, which saves wiping the whole bitmap for a few lines of
  // dots.
  if (page_.inkTop >= 0 && !page_.bits.empty()) {
    std::fill(page_.bits.begin() + std::ptrdiff_t(page_.inkTop) * page_.stride,
              page_.bits.begin() + std::ptrdiff_t(page_.inkBottom + 1) * page_.stride, uint8_t(0));
  }
  page_.inkTop = page_.inkBottom = -1;
  page_.chars.clear();
  ++page_.number;
  touched_ = false;
  charsCapped_ = false;
}

bool StreamInterpreter::Finish() {
  // A second call only repeats the result and sends no further sheet.
  if (finished_) return !sinkFailed_;
  switch (state_) {
    case State::kText:
      break;
    case State::kDigitsMore:
      // Two digits already make a complete pitch, so this is no fault of the stream.
      state_ = State::kText;
      RunDigits();
      break;
    case State::kImage:
      Problem("the stream ends inside the bit image of " + CmdName() + " (" +
              std::to_string(imageColumnsLeft_) + " columns missing)");
      break;
    default:
      Problem("the stream ends inside the command " + CmdName());
      break;
  }
  finished_ = true;
  // An empty stream still gives one blank page, while a form feed at the very end is not followed
  // by another.
  if (!sinkFailed_ && (touched_ || pagesOut_ == 0)) EmitSheet();
  return !sinkFailed_;
}

void StreamInterpreter::Problem(const std::string& text) {
  ++problemCount_;
  // offset_ counts from 0 and is raised only after a byte is handled, so it names the byte that
  // brought the fault to light, not the start of its command.
  if (problems_.size() < kKeptProblems) problems_.push_back("byte " + std::to_string(offset_) + ": " + text);
}

std::string StreamInterpreter::CmdName() const {
  const char* p = prefix_ == kEsc ? "ESC " : prefix_ == kFs ? "FS " : prefix_ == kSub ? "SUB " : "";
  return p + ByteName(lead_);
}

std::vector<std::string> StreamInterpreter::Problems() const {
  std::vector<std::string> out = problems_;
  // With 25 problems the list has the first 20 and then "... and 5 more".
  if (problemCount_ > problems_.size())
    out.push_back("... and " + std::to_string(problemCount_ - problems_.size()) + " more");
  return out;
}

}  // namespace vm::prn
