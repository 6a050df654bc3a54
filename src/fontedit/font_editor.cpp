/*
 * Runs the interactive glyph editor: it waits for a key, applies it to the grid and redraws when
 * needed. Commands that change many cells only set redrawDue_; Settle does the drawing before the
 * next key is read and leaves the flag set if a key cut it short. The real-size picture on the
 * screen is also working data, since loading and saving pass through its dots, so both finish a
 * pending redraw first. RunFontEditProgram repeats the session until ESC.
 */
#include "fontedit/font_editor.h"

#include <algorithm>

#include "fontedit/combined_file.h"
#include "fontedit/font_table.h"
#include "fontedit/fontedit_messages.h"
#include "fonts/glyph_image.h"
#include "platform/host_fs.h"
#include "platform/line_input.h"
#include "util/visible_text.h"

namespace vm {

// Reads a glyph file and fits it to the screen's plane count. The file has four plane rows for
// each dot row, while a screen of eight colours takes three; on other screens the image stays as
// read.
ChrRead LoadGlyphForScreen(FontEditContext& ctx, const std::string& name, std::vector<uint8_t>& image) {
  const ChrRead r = ReadChrFile(hostfs::ToHostPath(ctx.GlyphFile(name)), image);
  if (r == ChrRead::kOk && ctx.dev.Colours() == 8) {
    // Three plane rows a dot row: the first of the four goes.
    const int c = PlaneRowBytes(ImageWidth(image.data())), h = ImageHeight(image.data());
    std::vector<uint8_t> three(image.begin(), image.begin() + 4);
    for (int y = 0; y < h; ++y) {
      // Four header bytes come first, then 4 * c bytes a dot row. With c = 3, row 1 starts at 4 +
      // 12 = 16, and its bytes 19 to 27 are copied. The image must hold all h rows.
      const auto row = image.begin() + 4 + ptrdiff_t(y) * 4 * c;
      three.insert(three.end(), row + c, row + 4 * c);
    }
    three.push_back(0);
    three.push_back(0);
    image.swap(three);
  }
  return r;
}

FontEditor::FontEditor(FontEditContext& ctx) : ctx_(ctx), screen_(ctx.dev, ctx.con) {}

// Resets the grid, the pen and the name, so each Run begins with an empty glyph. The directory
// belongs to the context and is kept.
void FontEditor::Start() {
  ctx_.con.ClearScreen();
  screen_.ShowHelp(ctx_.DirPath() + "\\");
  grid_.Clear();
  ctx_.con.CursorOn();
  pen_ = ctx_.dev.MaxColour();
  name_.clear();
  redrawDue_ = true;
  Settle();
}

void FontEditor::Settle() {
  // Redraw gives false when a waiting key stopped it, so the flag stays set and the next pass
  // tries again. Fast typing is thus not held up by drawing.
  if (redrawDue_) redrawDue_ = !screen_.Redraw(grid_, &ctx_.keys);
}

void FontEditor::Run() {
  Start();
  for (;;) {
    Settle();
    if (!HandleKey(ReadKeyBlinking())) return;
  }
}

int FontEditor::ReadKeyBlinking() {
  const int x = grid_.CursorX(), y = grid_.CursorY();
  const int own = grid_.Cell(x, y);
  // A cell that already has the pen's colour blinks with 0 instead, as the cursor would otherwise
  // be invisible on it.
  const int cursor = own == pen_ ? 0 : pen_;
  if (ctx_.beforeWait) ctx_.beforeWait();
  int polls = 0;
  for (;;) {
    if (const int k = ctx_.keys.Take()) {
      // The cell gets its own colour back before the key is handled, because the command may move
      // the cursor away.
      screen_.DrawCell(grid_, x, y, own, false);
      return k;
    }
    // The count of polls does the timing: the cursor colour appears at 0, the cell's own at
    // kBlinkOwn, and kBlinkPeriod starts over. The real-size dot is left alone throughout.
    if (polls == 0) screen_.DrawCell(grid_, x, y, cursor, false);
    if (polls == kBlinkOwn) screen_.DrawCell(grid_, x, y, own, false);
    if (++polls >= kBlinkPeriod) polls = 0;
  }
}

void FontEditor::MoveKey(int dx, int dy, bool toggle) {
  // At the border nothing happens at all: a toggling key does not change the cell either when the
  // cursor cannot move on.
  if (!grid_.CanMove(dx, dy)) return;
  if (toggle) {
    // The toggle applies to the cell being left, so holding a capital letter draws a line behind
    // the cursor.
    grid_.Toggle(pen_);
    screen_.DrawCell(grid_, grid_.CursorX(), grid_.CursorY(), grid_.Cell(grid_.CursorX(), grid_.CursorY()));
  }
  grid_.Move(dx, dy);
}

bool FontEditor::AskName(const char* prompt) {
  Console& con = ctx_.con;
  con.CursorTo(1, EditorScreen::kPromptRow);
  con.EraseEol();
  con.Green();
  con.Write(prompt);
  con.White();
  int last = 0;
  // Editing works on a copy, so name_ changes only when CR confirms it and is otherwise offered
  // again next time.
  std::string name = name_;
  LineInput(con, name, last);
  if (last != '\r') return false;
  name_ = name;
  return true;
}

void FontEditor::LoadGlyph(bool put) {
  // What the real-size picture shows takes part in the load: it must be whole.
  if (redrawDue_) redrawDue_ = !screen_.Redraw(grid_, nullptr);
  if (!AskName(put ? "Input & put : " : "Input : ")) return;
  Console& con = ctx_.con;
  std::vector<uint8_t> image;
  switch (LoadGlyphForScreen(ctx_, name_, image)) {
    case ChrRead::kNotFound:
      // The "\r" puts this message over the prompt line, and the editor goes on without waiting
      // for a key.
      con.Write("\r" + VisibleSjis(name_) + " is not found. ");
      return;
    case ChrRead::kReadError:
      con.LineEnd();
      con.Write(fontedit_msg::kDiskBad);
      Wait();
      return;
    case ChrRead::kOk:
      break;
  }
  // Through the screen: the image goes onto the real-size picture, and
  // what the picture then shows there sets the cells.
  const GridLayout l = Layout();
  GraphicsDevice& dev = ctx_.dev;
  // OR merges the image with the dots already there: 1 under 2 gives 3. In a plain load, cells
  // whose dot ends up 0 keep their value.
  dev.PutImage(l.realX, l.realY, image.data(), image.size(), GraphicsDevice::kOrPut);
  const int w = ImageWidth(image.data()), h = ImageHeight(image.data());
  const int ox = put ? grid_.CursorX() : 0, oy = put ? grid_.CursorY() : 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (const int c = dev.GetPixel(l.realX + i, l.realY + j)) grid_.SetCell(ox + i, oy + j, c);
  // Only a plain load takes over the size of the image; with put the grid keeps its own.
  if (!put) grid_.SetSize(w, h);
  redrawDue_ = true;
}

void FontEditor::SaveGlyph() {
  // The real-size picture is what is saved; a redraw cut short is finished
  // first so that it shows the whole glyph.
  if (redrawDue_) redrawDue_ = !screen_.Redraw(grid_, nullptr);
  // An empty name counts as giving up, even with CR.
  if (!AskName("Output : ") || name_.empty()) return;
  Console& con = ctx_.con;
  GraphicsDevice& dev = ctx_.dev;
  const GridLayout l = Layout();
  // The corners are inclusive, hence the - 1.
  const int right = l.realX + grid_.Width() - 1, bottom = l.realY + grid_.Height() - 1;
  std::vector<uint8_t> image(dev.ImageSize(l.realX, l.realY, right, bottom));
  dev.GetImage(l.realX, l.realY, right, bottom, image.data(), image.size());
  if (dev.Colours() == 8) {
    // Four plane rows a dot row in the file: the OR of the three first.
    const int c = PlaneRowBytes(grid_.Width()), h = grid_.Height();
    std::vector<uint8_t> four(image.begin(), image.begin() + 4);
    for (int y = 0; y < h; ++y) {
      const auto row = image.begin() + 4 + ptrdiff_t(y) * 3 * c;
      // Builds the plane row that LoadGlyphForScreen drops: it has a bit set wherever one of the
      // three has. Bytes 80, 01 and 00 (hex) are stored as 81, 80, 01, 00.
      for (int b = 0; b < c; ++b) four.push_back(uint8_t(row[b] | row[c + b] | row[2 * c + b]));
      four.insert(four.end(), row, row + 3 * c);
    }
    four.push_back(0);
    four.push_back(0);
    image.swap(four);
  }
  const std::string host = hostfs::ToHostPath(ctx_.GlyphFile(name_));
  con.LineEnd();
  con.Write("write " + VisibleSjis(name_));
  const FileWrite r =
      WriteFileReplacing(host, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  // Success leaves just the "write" line; a failure adds a message below it and waits for a key.
  if (r == FileWrite::kOk) return;
  con.LineEnd();
  if (r == FileWrite::kCannotCreate) {
    con.Write(fontedit_msg::kCannotWrite);
  } else {
    con.Write(std::string(fontedit_msg::kWriteError) + " press [ESC]");
  }
  Wait();
}

void FontEditor::NextDirectory(int step) {
  static constexpr int kRound[] = {1, 2, 4, 6};
  int at = 0;
  for (int i = 0; i < 4; ++i)
    if (kRound[i] == ctx_.dirIndex) at = i;
  // Adding 4 keeps the index from going negative: a step of -1 from 1 goes to position 3, which is
  // 6. A dirIndex outside the round counts as its first entry. The glyph and its name stay as they
  // are.
  ctx_.dirIndex = kRound[(at + step + 4) % 4];
  screen_.ShowPath(ctx_.DirPath() + "\\");
}

// Carries out one key and returns false only when the session is to end.
bool FontEditor::HandleKey(int key) {
  switch (key) {
    case 'e': case 'w': case 'r': MoveKey(0, -1, false); break;
    case 'x': case 'z': case 'c': MoveKey(0, 1, false); break;
    case 's': case 'a': MoveKey(-1, 0, false); break;
    case 'd': case 'f': MoveKey(1, 0, false); break;
    case 'E': case 'W': case 'R': MoveKey(0, -1, true); break;
    case 'X': case 'Z': case 'C': MoveKey(0, 1, true); break;
    case 'S': case 'A': MoveKey(-1, 0, true); break;
    case 'D': case 'F': MoveKey(1, 0, true); break;
    // The |= keeps a redraw that is still due when the size change itself reports false.
    case '8': redrawDue_ |= grid_.ChangeHeight(-1); break;
    case '2': redrawDue_ |= grid_.ChangeHeight(1); break;
    case '4': redrawDue_ |= grid_.ChangeWidth(-1); break;
    case '6': redrawDue_ |= grid_.ChangeWidth(1); break;
    // These control codes shift the whole glyph within the grid, whereas the letters above move
    // the cursor.
    case 0x0C: case 0x04: grid_.ShiftColumns(1); redrawDue_ = true; break;
    case 0x08: case 0x13: grid_.ShiftColumns(-1); redrawDue_ = true; break;
    case 0x0B: case 0x05: grid_.ShiftRows(-1); redrawDue_ = true; break;
    case 0x0A: case 0x18: grid_.ShiftRows(1); redrawDue_ = true; break;
    // The pen stays between 1 and the highest colour, so 0, the colour of an empty cell, is never
    // chosen.
    case '<': pen_ = std::max(1, pen_ - 1); break;
    case '>': pen_ = std::min(ctx_.dev.MaxColour(), pen_ + 1); break;
    case 'B': case 'b': grid_.Thicken(); redrawDue_ = true; break;
    case 'L': case 'l': grid_.Slant(); redrawDue_ = true; break;
    case '^': grid_.Shrink(); redrawDue_ = true; break;
    case '\\': grid_.Enlarge(); redrawDue_ = true; break;
    case '@': grid_.Rotate(); redrawDue_ = true; break;
    case '_': grid_.Flip(); redrawDue_ = true; break;
    case 'I': case 'i': LoadGlyph(false); break;
    case 'P': case 'p': LoadGlyph(true); break;
    case 'O': case 'o': SaveGlyph(); break;
    case 'M': case 'm': NextDirectory(1); break;
    case 'N': case 'n': NextDirectory(-1); break;
    case 'T': case 't':
      // The help and the grid are both renewed once the table returns.
      ShowFontTable(ctx_);
      ctx_.con.ClearScreen();
      screen_.ShowHelp(ctx_.DirPath() + "\\");
      redrawDue_ = true;
      break;
    case '=': BuildCombinedFile(ctx_); break;
    case 0x1B: {
      Console& con = ctx_.con;
      con.CursorTo(1, EditorScreen::kClearRow);
      con.Write(fontedit_msg::kClearQuestion);
      // Only a second ESC leaves. Another key is used up by the question and not carried out as a
      // command.
      const int second = ctx_.WaitKey();
      con.CursorTo(1, EditorScreen::kClearRow);
      con.EraseEol();
      if (second == 0x1B) return false;
      break;
    }
    default: break;
  }
  return true;
}

void RunFontEditProgram(FontEditContext& ctx) {
  // One editor serves all rounds; Run resets it through Start each time.
  FontEditor editor(ctx);
  for (;;) {
    editor.Run();
    ctx.dev.ClearDevice();
    ctx.con.ClearScreen();
    ctx.con.CursorTo(1, 1);
    ctx.con.Write(fontedit_msg::kEndOrStart);
    // ESC ends the program, while another key begins a new session in the same directory.
    if (ctx.WaitKey() == 0x1B) break;
  }
  ctx.dev.Close();
  ctx.con.Write("567");
  ctx.con.LineEnd();
}

}  // namespace vm
