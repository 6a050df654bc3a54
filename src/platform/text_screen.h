// A model of the 80 x 25 text screen: the console byte stream (Shift-JIS text,
// control bytes, the ANSI and PC-98 escape sequences the program writes)
// interpreted into cells. It is what lets a screen be saved and put back,
// what the headless backend dumps and what the terminal backend draws from.
//
// Behaviour worth knowing:
// - A colour sequence sets the whole attribute: "\e[32m" after "\e[32;7m"
//   is green without reverse, as on the original console.
// - Writing the 80th column leaves the cursor there with a pending wrap; the
//   next character goes to the next row (scrolling at the bottom), so filling
//   the last row does not scroll. A double-byte character that would start in
//   column 80 goes to the next row.
// - "\e[2J" also homes the cursor; "\e[1L" and "\e[1M" leave it in column 1.
// - Erasing fills with blanks in the current colour and reverse state.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vm {

struct ScreenCell {
  // Single-byte character, or the lead byte in the left half of a
  // double-byte character (whose trail byte is in trail).
  uint8_t ch = ' ';
  uint8_t trail = 0;
  uint8_t colour = 7;  // 0 black ... 7 white, as in "\e[3Nm"
  bool reverse = false;
  // 0 single cell, 1 left half of a double-byte character, 2 right half.
  uint8_t half = 0;

  bool operator==(const ScreenCell& o) const {
    return ch == o.ch && trail == o.trail && colour == o.colour && reverse == o.reverse && half == o.half;
  }
  bool operator!=(const ScreenCell& o) const { return !(*this == o); }
};

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  TextScreen() { Reset(); }

  // Blank screen, white, cursor home and visible, parser in its ground state.
  void Reset();

  // Interprets bytes; sequences and double-byte characters may be split
  // across calls.
  void Feed(std::string_view bytes);

  // Cell at column 1..80, row 1..25 (clamped).
  const ScreenCell& At(int column, int row) const;
  int CursorColumn() const { return col_; }
  int CursorRow() const { return row_; }
  bool CursorVisible() const { return cursor_visible_; }
  uint8_t CurrentColour() const { return colour_; }
  bool CurrentReverse() const { return reverse_; }
  // BEL bytes seen since Reset (nothing else records a bell).
  int Bells() const { return bells_; }
  void ClearBells() { bells_ = 0; }

  // The row's characters as Shift-JIS bytes, 80 columns, blanks included.
  std::string RowBytes(int row) const;
  // The screen as UTF-8 text: 25 lines of 80 columns, each ended by "\n".
  // A byte without a character in Shift-JIS shows as "?" (one per column).
  std::string DumpText() const;
  // One letter per cell for the attributes: "k r g y b m c w" for the
  // colours, upper case when reversed; 25 lines of 80 letters.
  std::string DumpAttributes() const;
  // A console byte stream that draws this screen on a blank one: every cell
  // with its attribute, then the cursor, its visibility and the current
  // colour. Feeding it to any TextScreen gives an equal screen.
  std::string RepaintBytes() const;

  // Same cells, cursor, visibility and current attribute.
  bool SameAs(const TextScreen& o) const;

 private:
  enum class State : uint8_t {
    kGround,
    kLead,      // a lead byte waits for its trail byte
    kEscape,    // after ESC
    kCsi,       // after ESC "[": parameters until a final byte
    kCharset,   // after ESC ")" or ESC "(": one designator byte follows
  };

  ScreenCell& Cell(int column, int row) { return cells_[(row - 1) * kColumns + (column - 1)]; }
  ScreenCell Blank() const;

  void Control(uint8_t b);
  void Csi(uint8_t final_byte);
  void Sgr();
  void PutSingle(uint8_t b);
  void PutDouble(uint8_t lead, uint8_t trail);
  void WrapIfPending();
  void ClearHalves(int column, int row);
  void LineFeed();
  void ScrollUp(int top);
  void InsertRows(int n);
  void DeleteRows(int n);
  void EraseCells(int from_col, int from_row, int to_col, int to_row);
  int Param(int index, int dflt) const;

  ScreenCell cells_[kColumns * kRows];
  int col_ = 1;
  int row_ = 1;
  bool wrap_pending_ = false;
  bool cursor_visible_ = true;
  uint8_t colour_ = 7;
  bool reverse_ = false;
  int saved_col_ = 1;
  int saved_row_ = 1;
  int bells_ = 0;

  State state_ = State::kGround;
  uint8_t lead_ = 0;
  char private_ = 0;  // ">" or "?" after ESC "["
  static constexpr int kMaxParams = 16;
  int params_[kMaxParams] = {};
  int nparams_ = 0;
  bool param_started_ = false;
};

}  // namespace vm
