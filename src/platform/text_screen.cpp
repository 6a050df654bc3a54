/*
 * Turns a console byte stream into a grid of cells and turns that grid back into bytes, text or
 * attribute letters. Feed runs a state machine one byte at a time: printable bytes go to PutSingle
 * or PutDouble, control bytes to Control, and finished escape sequences to Csi. They share the
 * cursor, the current attribute and the pending-wrap flag, so whatever moves the cursor must also
 * settle that flag. The two halves of a double-byte character always occupy neighbouring cells of
 * one row, and ClearHalves keeps that true before cells are overwritten. RepaintBytes writes
 * sequences that Feed itself understands.
 */
#include "platform/text_screen.h"

#include <algorithm>

#include "platform/host_fs.h"
#include "util/sjis.h"

namespace vm {

namespace {

constexpr uint8_t kEsc = 0x1B;

// Row comes before column in the sequence although the arguments are the other way round: column
// 5, row 3 gives "\e[3;5H". Both count from 1.
std::string CursorToBytes(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The colour must be 0..7, since it becomes a single digit: 2 with reverse gives "\e[32;7m".
// Without reverse no "27" is needed, because Sgr drops reverse on any colour.
std::string AttrBytes(uint8_t colour, bool reverse) {
  std::string s = "\x1b[3";
  s += static_cast<char>('0' + colour);
  if (reverse) s += ";7";
  s += 'm';
  return s;
}

}  // namespace

void TextScreen::Reset() {
  // The attribute must be set before the cells are filled, because Blank takes its colour and
  // reverse state from these two fields.
  colour_ = 7;
  reverse_ = false;
  for (ScreenCell& c : cells_) c = Blank();
  col_ = row_ = 1;
  saved_col_ = saved_row_ = 1;
  wrap_pending_ = false;
  cursor_visible_ = true;
  bells_ = 0;
  state_ = State::kGround;
  lead_ = 0;
  private_ = 0;
  nparams_ = 0;
  param_started_ = false;
}

ScreenCell TextScreen::Blank() const {
  ScreenCell c;
  c.colour = colour_;
  c.reverse = reverse_;
  return c;
}

// Clamps where Cell does not, so outside callers may pass any position; row 0 reads row 1.
const ScreenCell& TextScreen::At(int column, int row) const {
  column = std::clamp(column, 1, kColumns);
  row = std::clamp(row, 1, kRows);
  return cells_[(row - 1) * kColumns + (column - 1)];
}

// All progress is kept in state_, lead_ and the parameter fields, so input may stop anywhere. A
// lead byte at the end of one call shows nothing until the next byte arrives.
void TextScreen::Feed(std::string_view bytes) {
  for (const char cb : bytes) {
    const uint8_t b = static_cast<uint8_t>(cb);
    switch (state_) {
      case State::kGround:
        if (b == kEsc) {
          state_ = State::kEscape;
        } else if (b < 0x20) {
          Control(b);
        } else if (b == 0x7F) {
          // DEL shows nothing.
        } else if (IsLead(b)) {
          lead_ = b;
          state_ = State::kLead;
        } else {
          PutSingle(b);
        }
        break;

      case State::kLead:
        state_ = State::kGround;
        if (b < 0x20) {
          // A lead byte cut off by a control byte: show what there is, then
          // act on the control byte.
          PutSingle(lead_);
          if (b == kEsc) {
            state_ = State::kEscape;
          } else {
            Control(b);
          }
        } else {
          // Any byte from 0x20 up is accepted as the trail byte, without checking that the pair is
          // a valid character.
          PutDouble(lead_, b);
        }
        break;

      case State::kEscape:
        switch (b) {
          case '[':
            state_ = State::kCsi;
            private_ = 0;
            nparams_ = 0;
            param_started_ = false;
            // Digits are added onto the old value, and an empty parameter must read as 0, so
            // leftovers from the previous sequence have to go.
            std::fill(std::begin(params_), std::end(params_), 0);
            break;
          case ')':
          case '(':
            // The designator byte has to be swallowed by a state of its own, or the "0" of "\e)0"
            // would appear on the screen.
            state_ = State::kCharset;
            break;
          case kEsc:
            break;  // ESC ESC: the second one starts afresh
          default:
            state_ = State::kGround;  // other two-byte sequences mean nothing here
            break;
        }
        break;

      case State::kCsi:
        if (b >= '0' && b <= '9') {
          if (nparams_ == 0) nparams_ = 1;
          // Digits of parameters past the sixteenth are dropped, while nparams_ keeps counting; it
          // is cut back to kMaxParams before Csi reads it.
          if (nparams_ <= kMaxParams) {
            int& p = params_[nparams_ - 1];
            // The cap keeps long digit strings from overflowing: the largest intermediate value is
            // 9999 * 10 + 9.
            p = std::min(p * 10 + (b - '0'), 9999);
          }
          param_started_ = true;
        } else if (b == ';') {
          // Counts the empty parameter before a leading ";". "\e[;5H" thus has the parameters 0
          // and 5, which Csi turns into row 1, column 5.
          if (nparams_ == 0) nparams_ = 1;
          ++nparams_;
        } else if (b == '>' || b == '?' || b == '=') {
          if (nparams_ == 0 && !param_started_) private_ = static_cast<char>(b);
        } else if (b >= 0x20 && b <= 0x2F) {
          // intermediate bytes: none of ours use them
        } else if (b >= 0x40 && b <= 0x7E) {
          state_ = State::kGround;
          nparams_ = std::min(nparams_, kMaxParams);
          Csi(b);
        } else if (b == kEsc) {
          // The unfinished sequence is abandoned, and this ESC starts a new one.
          state_ = State::kEscape;
        } else if (b < 0x20) {
          Control(b);  // control bytes act inside a sequence, as on a terminal
        } else {
          state_ = State::kGround;  // not a sequence after all: drop it
        }
        break;

      case State::kCharset:
        // "\e)0" (double-byte characters) and "\e)3" (graphic characters)
        // select what the original console's character generator shows;
        // the model always holds the bytes.
        state_ = State::kGround;
        break;
    }
  }
}

// The default applies only when the parameter is absent. One left empty before or after ";" counts
// as present and returns 0, so callers that need at least 1 must clamp.
int TextScreen::Param(int index, int dflt) const {
  if (index >= nparams_) return dflt;
  return params_[index];
}

void TextScreen::Control(uint8_t b) {
  switch (b) {
    case 0x07:  // BEL
      ++bells_;
      break;
    case 0x08:  // BS: cursor left
      wrap_pending_ = false;
      if (col_ > 1) --col_;
      break;
    case 0x09:  // TAB: next stop of eight
      wrap_pending_ = false;
      // Stops are columns 9, 17, 25 and so on: from column 9, (8 / 8 + 1) * 8 + 1 = 17. From
      // column 73 the result would be 81, so it is held at 80.
      col_ = std::min(kColumns, ((col_ - 1) / 8 + 1) * 8 + 1);
      break;
    case 0x0A:  // LF
      // The column stays as it is; only CR returns to column 1.
      LineFeed();
      break;
    case 0x0B:  // cursor up
      wrap_pending_ = false;
      if (row_ > 1) --row_;
      break;
    case 0x0C:  // cursor right
      wrap_pending_ = false;
      if (col_ < kColumns) ++col_;
      break;
    case 0x0D:  // CR
      wrap_pending_ = false;
      col_ = 1;
      break;
    default:
      break;  // other control bytes show nothing
  }
}

void TextScreen::Csi(uint8_t final_byte) {
  if (private_ == '>') {
    // PC-98 private modes: 5 is the cursor (h hides it, l shows it); 1 (the
    // function-key row) and 3 (the 20/25-row switch) change nothing here.
    if (Param(0, 0) == 5 && (final_byte == 'h' || final_byte == 'l')) cursor_visible_ = final_byte == 'l';
    return;
  }
  if (private_ == '?') {
    // The sense is opposite to the ">" mode above: here h shows the cursor and l hides it.
    if (Param(0, 0) == 25 && (final_byte == 'h' || final_byte == 'l')) cursor_visible_ = final_byte == 'h';
    return;
  }
  // Drops sequences marked "=", which would otherwise act as plain ones: "\e[=2J" would clear the
  // screen.
  if (private_ != 0) return;

  // A count of 0 acts as 1, so "\e[0A" moves up one row.
  const int n = std::max(1, Param(0, 1));
  switch (final_byte) {
    case 'H':  // cursor position: row ; column
    case 'f':
      row_ = std::clamp(Param(0, 1), 1, kRows);
      col_ = std::clamp(Param(1, 1), 1, kColumns);
      wrap_pending_ = false;
      break;
    case 'A':  // up
      row_ = std::max(1, row_ - n);
      wrap_pending_ = false;
      break;
    case 'B':  // down
      row_ = std::min(kRows, row_ + n);
      wrap_pending_ = false;
      break;
    case 'C':  // right
      col_ = std::min(kColumns, col_ + n);
      wrap_pending_ = false;
      break;
    case 'D':  // left
      col_ = std::max(1, col_ - n);
      wrap_pending_ = false;
      break;
    case 'J':  // erase in screen
      switch (Param(0, 0)) {
        case 0: EraseCells(col_, row_, kColumns, kRows); break;
        case 1: EraseCells(1, 1, col_, row_); break;
        case 2:
          EraseCells(1, 1, kColumns, kRows);
          col_ = row_ = 1;
          wrap_pending_ = false;
          break;
        default: break;
      }
      break;
    case 'K':  // erase in row
      switch (Param(0, 0)) {
        case 0: EraseCells(col_, row_, kColumns, row_); break;
        case 1: EraseCells(1, row_, col_, row_); break;
        case 2: EraseCells(1, row_, kColumns, row_); break;
        default: break;
      }
      break;
    case 'L':  // insert rows
      InsertRows(n);
      break;
    case 'M':  // delete rows
      DeleteRows(n);
      break;
    case 'm':  // colours
      Sgr();
      break;
    case 's':  // save cursor
      // Only the position is saved, not the attribute or a pending wrap, which is why restoring
      // clears the wrap.
      saved_col_ = col_;
      saved_row_ = row_;
      break;
    case 'u':  // restore cursor
      col_ = saved_col_;
      row_ = saved_row_;
      wrap_pending_ = false;
      break;
    default:
      break;  // sequences the program never writes
  }
}

// Collects every parameter first and applies them in a fixed order: reset, colour, reverse off,
// reverse on. The order within the sequence therefore does not matter: "32;7" and "7;32" both give
// reversed green. Of several colours the last one wins, and a lone 7 keeps the current colour.
void TextScreen::Sgr() {
  // A colour sequence sets the whole attribute: colour, and reverse only if
  // it asks for it.
  bool any_colour = false, any_reverse = false, any_reset = false, reverse_off = false;
  int colour = -1;
  // "\e[m" without parameters counts as a reset.
  if (nparams_ == 0) any_reset = true;
  for (int i = 0; i < nparams_; ++i) {
    const int p = params_[i];
    if (p == 0) {
      any_reset = true;
    } else if (p >= 30 && p <= 37) {
      any_colour = true;
      colour = p - 30;
    } else if (p == 39) {
      any_colour = true;
      colour = 7;
    } else if (p == 7) {
      any_reverse = true;
    } else if (p == 27) {
      reverse_off = true;
    }
  }
  if (any_reset) {
    colour_ = 7;
    reverse_ = false;
  }
  if (any_colour) {
    colour_ = static_cast<uint8_t>(colour);
    reverse_ = false;
  }
  if (reverse_off) reverse_ = false;
  if (any_reverse) reverse_ = true;
}

// Carries out the wrap that filling column 80 put off. Both Put methods call it before touching a
// cell, so the screen scrolls only when another character really arrives.
void TextScreen::WrapIfPending() {
  if (!wrap_pending_) return;
  wrap_pending_ = false;
  col_ = 1;
  LineFeed();
}

// Call this before overwriting a cell. If the cell is half of a double-byte character, the other
// half becomes a space but keeps its colour and reverse state. The cell's own ch is left for the
// caller to replace. The position must be in range, as Cell does not check it.
void TextScreen::ClearHalves(int column, int row) {
  ScreenCell& c = Cell(column, row);
  if (c.half == 1 && column < kColumns) {
    ScreenCell& r = Cell(column + 1, row);
    r.ch = ' ';
    r.trail = 0;
    r.half = 0;
  } else if (c.half == 2 && column > 1) {
    ScreenCell& l = Cell(column - 1, row);
    l.ch = ' ';
    l.trail = 0;
    l.half = 0;
  }
  c.half = 0;
  c.trail = 0;
}

void TextScreen::PutSingle(uint8_t b) {
  WrapIfPending();
  ClearHalves(col_, row_);
  ScreenCell& c = Cell(col_, row_);
  c.ch = b;
  c.trail = 0;
  c.half = 0;
  c.colour = colour_;
  c.reverse = reverse_;
  if (col_ < kColumns) {
    ++col_;
  } else {
    wrap_pending_ = true;
  }
}

void TextScreen::PutDouble(uint8_t lead, uint8_t trail) {
  WrapIfPending();
  // Reached when the cursor was moved to column 80 without a wrap pending. It also guarantees that
  // col_ + 1 below stays within the row.
  if (col_ == kColumns) {
    // No room for both halves: the character goes to the next row.
    col_ = 1;
    LineFeed();
  }
  ClearHalves(col_, row_);
  // The new character can cut two old ones: written at column 5 over pairs in 4-5 and 6-7, it
  // turns columns 4 and 7 into spaces.
  ClearHalves(col_ + 1, row_);
  ScreenCell& l = Cell(col_, row_);
  ScreenCell& r = Cell(col_ + 1, row_);
  l.ch = lead;
  l.trail = trail;
  l.half = 1;
  // Both cells carry both bytes and half tells them apart; code that writes characters out skips
  // the cells with half 2.
  r.ch = lead;
  r.trail = trail;
  r.half = 2;
  l.colour = r.colour = colour_;
  l.reverse = r.reverse = reverse_;
  col_ += 2;
  // A character starting in column 79 takes the cursor to 81, so it is put back on 80 with the
  // wrap pending.
  if (col_ > kColumns) {
    col_ = kColumns;
    wrap_pending_ = true;
  }
}

void TextScreen::LineFeed() {
  wrap_pending_ = false;
  if (row_ < kRows) {
    ++row_;
  } else {
    ScrollUp(1);
  }
}

void TextScreen::ScrollUp(int top) {
  // Copies from the top down, so each row is read before it is overwritten. Row top itself is
  // lost.
  for (int r = top; r < kRows; ++r) {
    std::copy_n(&Cell(1, r + 1), kColumns, &Cell(1, r));
  }
  const ScreenCell blank = Blank();
  std::fill_n(&Cell(1, kRows), kColumns, blank);
}

void TextScreen::InsertRows(int n) {
  // Limits the count to the rows from the cursor to the bottom: on row 24 at most 2. A larger
  // count would make the fill below run past the last row.
  n = std::min(n, kRows - row_ + 1);
  // Goes from the bottom up so that no source row is overwritten early. Inserting 2 at row 10
  // moves rows 10-23 to 12-25 and loses the old 24 and 25.
  for (int r = kRows; r >= row_ + n; --r) {
    std::copy_n(&Cell(1, r - n), kColumns, &Cell(1, r));
  }
  const ScreenCell blank = Blank();
  for (int r = row_; r < row_ + n; ++r) std::fill_n(&Cell(1, r), kColumns, blank);
  col_ = 1;
  wrap_pending_ = false;
}

void TextScreen::DeleteRows(int n) {
  // Without this limit the blanking below could start above the cursor row, or even before the
  // first cell.
  n = std::min(n, kRows - row_ + 1);
  for (int r = row_; r + n <= kRows; ++r) {
    std::copy_n(&Cell(1, r + n), kColumns, &Cell(1, r));
  }
  const ScreenCell blank = Blank();
  for (int r = kRows - n + 1; r <= kRows; ++r) std::fill_n(&Cell(1, r), kColumns, blank);
  col_ = 1;
  wrap_pending_ = false;
}

// Both ends are included and the range runs in reading order, so rows between them go completely.
// From column 10, row 3 to the end of the screen is index 169 to 1999.
void TextScreen::EraseCells(int from_col, int from_row, int to_col, int to_row) {
  // A double-byte character cut by either end of the range goes as a whole.
  ClearHalves(from_col, from_row);
  ClearHalves(to_col, to_row);
  const ScreenCell blank = Blank();
  const int first = (from_row - 1) * kColumns + (from_col - 1);
  const int last = (to_row - 1) * kColumns + (to_col - 1);
  for (int i = first; i <= last; ++i) cells_[i] = blank;
}

std::string TextScreen::RowBytes(int row) const {
  std::string out;
  out.reserve(kColumns);
  for (int c = 1; c <= kColumns; ++c) {
    const ScreenCell& cell = At(c, row);
    // The left half has already written both bytes, so the row still comes to 80 bytes.
    if (cell.half == 2) continue;
    out += static_cast<char>(cell.ch);
    if (cell.half == 1) out += static_cast<char>(cell.trail);
  }
  return out;
}

std::string TextScreen::DumpText() const {
  std::string out;
  out.reserve(kRows * (kColumns + 1));
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const ScreenCell& cell = At(c, r);
      if (cell.half == 2) continue;
      if (cell.half == 0 && cell.ch < 0x80) {
        out += static_cast<char>(cell.ch);
        continue;
      }
      std::string sj(1, static_cast<char>(cell.ch));
      if (cell.half == 1) sj += static_cast<char>(cell.trail);
      bool ok = true;
      const std::string u = hostfs::SjisToUtf8(sj, &ok);
      if (ok && !u.empty()) {
        out += u;
      } else {
        // Two marks for a double-byte character keep the following columns aligned.
        out.append(cell.half == 1 ? 2 : 1, '?');
      }
    }
    out += '\n';
  }
  return out;
}

std::string TextScreen::DumpAttributes() const {
  static constexpr char kLetters[] = "krgybmcw";
  std::string out;
  out.reserve(kRows * (kColumns + 1));
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const ScreenCell& cell = At(c, r);
      // The colour indexes the letters, so 2 gives "g", or "G" when reversed. Right halves get a
      // letter too.
      char l = kLetters[cell.colour & 7];
      if (cell.reverse) l = static_cast<char>(l - 'a' + 'A');
      out += l;
    }
    out += '\n';
  }
  return out;
}

std::string TextScreen::RepaintBytes() const {
  // The attribute is reset before erasing because erasing fills with the current one.
  std::string out = "\x1b[0m\x1b[2J";
  int colour = 7;
  bool reverse = false;
  auto attr = [&](const ScreenCell& cell) {
    if (cell.colour != colour || cell.reverse != reverse) {
      colour = cell.colour;
      reverse = cell.reverse;
      out += AttrBytes(cell.colour, cell.reverse);
    }
  };
  auto put = [&](const ScreenCell& cell) {
    attr(cell);
    out += static_cast<char>(cell.ch);
    if (cell.half == 1) out += static_cast<char>(cell.trail);
  };
  for (int r = 1; r <= kRows; ++r) {
    // Positioning each row explicitly cancels the wrap left pending by column 80 of the row
    // before.
    out += CursorToBytes(1, r);
    for (int c = 1; c <= kColumns; ++c) {
      const ScreenCell& cell = At(c, r);
      if (cell.half == 2) continue;
      // A lone lead byte shown as a single cell must not join the next byte.
      if (cell.half == 0 && IsLead(cell.ch)) {
        attr(cell);
        out += static_cast<char>(cell.ch);
        // The ESC makes Feed store the waiting lead byte as a single cell. The position and the
        // cursor-right byte 0x0C then put the cursor on the next column, or leave it on 80.
        out += "\x1b[" + std::to_string(r) + ";" + std::to_string(c) + "H\x0c";
        continue;
      }
      put(cell);
    }
  }
  // No sequence sets a pending wrap, so the row's last character is written again to bring it
  // about, from column 79 if it is double-byte.
  if (wrap_pending_) {
    const ScreenCell& last = At(kColumns, row_);
    const int c = last.half == 2 ? kColumns - 1 : kColumns;
    out += CursorToBytes(c, row_);
    put(At(c, row_));
  } else {
    out += CursorToBytes(col_, row_);
  }
  out += cursor_visible_ ? "\x1b[>5l" : "\x1b[>5h";
  // Must come last, since drawing the cells changed the attribute.
  out += AttrBytes(colour_, reverse_);
  return out;
}

// Saved cursor, bell count and a half-read sequence are not compared, so equal screens may still
// react differently to the next bytes.
bool TextScreen::SameAs(const TextScreen& o) const {
  if (col_ != o.col_ || row_ != o.row_ || wrap_pending_ != o.wrap_pending_ ||
      cursor_visible_ != o.cursor_visible_ || colour_ != o.colour_ || reverse_ != o.reverse_) {
    return false;
  }
  return std::equal(std::begin(cells_), std::end(cells_), std::begin(o.cells_));
}

}  // namespace vm
