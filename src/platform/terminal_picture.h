// The graphics page inside a terminal, below the 25 text rows: as sixel
// images (DEC's, which xterm -ti vt340, mlterm, foot and WezTerm show) or
// through the kitty graphics protocol. The page is cut into bands of
// whole terminal rows (sixel: the terminal's cell height in dots; kitty:
// 16 dots, each band scaled into one row of 80 cells), and each update
// sends only the bands whose dots or colours changed since the last one.
//
// Which one a terminal can show comes from its replies to kTerminalProbe:
// a DA1 reply naming 4 (sixel), a kitty graphics reply "OK", and the cell
// size in pixels (CSI 16 t), all parsed by ParseTerminalReplies.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/shown_graphics.h"

namespace vm {

enum class TermGraphics { kAuto, kSixel, kKitty, kNone };

// The kitty graphics query, the cell size request and DA1; every terminal
// answers DA1, so its reply ends the wait.
inline constexpr std::string_view kTerminalProbe =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[16t"
    "\x1b[c";

struct TerminalReplies {
  bool complete = false;  // the DA1 reply has come
  bool sixel = false;     // DA1 names 4
  bool kitty = false;     // the kitty query was answered "OK"
  int cell_width = 0;     // CSI 16 t, 0 when not answered
  int cell_height = 0;
  std::string rest;       // bytes that were no reply (keys typed meanwhile)
};

// Takes the replies out of what the terminal sent.
TerminalReplies ParseTerminalReplies(std::string_view bytes);

// The kind to use: the one asked for, or with auto the one the terminal
// says it shows (sixel before kitty), else none.
TermGraphics ResolveTermGraphics(TermGraphics asked, const TerminalReplies& replies);

class TerminalPicture {
 public:
  // kind: sixel or kitty; top_row: the terminal row (1-based) of the first
  // band; cell_height: the terminal's cell height in dots (sixel).
  TerminalPicture(TermGraphics kind, int top_row, int cell_height);

  // Terminal rows the page takes (bands).
  int Rows(int page_height) const;
  // The bytes that bring the terminal up to the page: the bands that
  // changed, each placed with a cursor move to its row. Empty when nothing
  // changed. The cursor is left anywhere.
  std::string Update(const PlanarPage& page, const Palette16& palette);
  // The terminal forgot what it showed (cleared): the next update sends all.
  void Invalidate() { valid_ = false; }
  // Bytes that take the pictures off the terminal (kitty keeps them apart
  // from the text).
  std::string Remove() const;
  int BandHeight() const { return band_; }

  // One band (dot rows first .. first + count - 1) as a sixel image.
  static std::string SixelImage(const PlanarPage& page, const Palette16& palette, int first, int count);
  // One band as a kitty image with id, scaled into one row of 80 cells.
  static std::string KittyImage(const PlanarPage& page, const Palette16& palette, int first, int count, int id);

 private:
  TermGraphics kind_;
  int top_row_;
  int band_;
  bool valid_ = false;
  std::vector<uint8_t> shown_;
  Palette16 shown_palette_{};
  int shown_width_ = 0, shown_height_ = 0;
};

}  // namespace vm
