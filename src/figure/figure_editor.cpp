/*
 * Runs an editing session on one figure, with text console, graphics screen and pointer kept in
 * step. Run loops over menu choices, and its drawing choices enter DrawingLoop, which passes keys
 * to HandleKey and positions through PointerStep to the drawing commands. Both paths change the
 * shared point, buttons, mode and input line in state_, and Redraw rebuilds the screen from that
 * state and the figure. Code that moves the point or the view must also move the pointer, because
 * ReadPointer takes the point from it. FigureCommand starts such a session from a document line.
 */
#include "figure/figure_editor.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "figure/figure_files.h"
#include "platform/host_fs.h"
#include "platform/interaction.h"
#include "util/brackets.h"
#include "util/scan.h"
#include "util/sjis.h"
#include "util/visible_text.h"

namespace vm {

namespace {

constexpr int kEsc = 0x1B, kCr = 0x0D;
constexpr size_t kRedrawPollEvery = 256;

std::string Sj(std::string_view utf8) { return hostfs::Utf8ToSjis(utf8); }

int Upper(int k) { return k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k; }

bool ScrollKey(int k) { return k == 1 || k == 22 || k == 2 || k == 6 || k == 23 || k == 26; }

// The keys that stand for the pointer when there is none: ^H ^J ^K ^L move
// the point, ^U TAB ^O are the left, right and both buttons.
bool IsPointerKey(int k) { return k == 8 || k == 10 || k == 11 || k == 12 || k == 21 || k == 9 || k == 15; }

}  // namespace

// The callbacks hold this editor's address, so the object must stay where it is while commands_
// can call them. p_ is declared before the other members and so is filled before screen_ takes its
// references from it.
FigureEditor::FigureEditor(FigureEditorParts parts)
    : p_(std::move(parts)), screen_(p_.con, p_.drawing, p_.labels), commands_(fig_, screen_, state_) {
  commands_.redraw = [this] { Redraw(); };
  commands_.scrollAtEdge = [this] { return ScrollAtEdge(); };
  commands_.readFigure = [this] { ReadFigure(p_.con, fig_, p_.chooser); };
  commands_.delay = [this](int ms) { Delay(p_.clock, ms); };
}

// Returns letters in upper case, so the choices in Run need only upper-case labels.
int FigureEditor::Prompt(const std::string& text) {
  Console& con = p_.con;
  con.Write("\r");
  con.Write(text);
  con.Write("\x1b[0m");
  con.EraseEol();
  return Upper(con.GetKey());
}

void FigureEditor::Run(const std::string& fileName, const FigureFrame& frame) {
  Console& con = p_.con;
  Drawing& d = p_.drawing;
  // Zooming changes the drawing's scale during the session, so the scale found at the start is
  // kept and put back at the end.
  const int savedScale = d.Scale();

  fig_.fileName.clear();
  // An empty figure has nothing to lose, so quitting at once asks no question.
  fig_.saved = true;
  d.Device().SetWriteMode(GraphicsDevice::kCopyPut);
  d.SetColour(15);
  fig_.texts.clear();
  fig_.elements.clear();
  fig_.capacity = ElementCapacity(p_.freeMemory ? p_.freeMemory() : 0);
  // Without room for elements the session ends before any screen setup. The key that ends the wait
  // is only looked at, not fetched.
  if (fig_.capacity == 0) {
    con.Write(Sj("メモリ不足でＣＡＤが起動できません."));
    con.LineEnd();
    while (!con.KeyWaiting()) {
    }
    return;
  }
  fig_.currentPart = 0;
  fig_.partNames[0] = " ";
  fig_.currentStyle = 0;
  fig_.currentThickness = 1;
  if (p_.pointer) {
    // The range includes the menu column, since positions right of kRight choose menu items.
    p_.pointer->SetRangeX(0, 639);
    p_.pointer->SetRangeY(0, 399);
  }
  screen_.viewX = screen_.viewY = 0;
  screen_.frame = frame;

  con.ClearScreen();
  con.CursorTo(30, 12);
  con.Write("Skemo Starting...");
  state_ = DrawingState();
  screen_.highlighted = 5;
  screen_.smallCross = true;
  screen_.grid = true;
  con.CursorOn();
  fig_.fileName = FigureBaseName(fileName);
  mouse_ = false;

  // 0 matches no case and so shows the title page. With a file name the session starts in the read
  // dialogue, which offers that name for editing, and then goes on to drawing.
  int choice = fileName.empty() ? 0 : 'R';
  for (;;) {
    // Each pass carries out one choice. end leaves the loop, backToDrawing goes to drawing without
    // a prompt, and otherwise the prompt gives the next choice.
    bool end = false, backToDrawing = false;
    switch (choice) {
      case kEsc:
      case 'G': {
        int buttons = 0;
        mouse_ = p_.pointer && p_.pointer->Reset(buttons);
        if (mouse_) {
          // A count of 2 from Reset selects kind 2, for which PointerGlyph draws its label
          // although a pointer is present; other counts give kind 1.
          mouseKind_ = buttons == 2 ? 2 : 1;
          LoadPointerShape();
        }
        state_.mouse = mouse_;
        Redraw();
        DrawingLoop();
        break;
      }
      case 'H':
        mouse_ = false;
        state_.mouse = false;
        if (p_.pointer) p_.pointer->End();
        Redraw();
        DrawingLoop();
        break;
      case 'N':
        con.Write("\r");
        con.EraseEol();
        if (AskYesNo(con, Sj("\r画面を消します。よいですか？ ")) == 'Y') {
          fig_.texts.clear();
          fig_.fileName.clear();
          fig_.elements.clear();
          fig_.currentPart = 0;
          state_.copies.clear();
          Redraw();
        }
        backToDrawing = true;
        break;
      case 'P':
        if (p_.figureOption) {
          SaveFigure(con, fig_, kFigureWorkName);
          // Printing runs at scale 1, whatever zoom was in use while drawing.
          d.SetScale(1);
          if (p_.print) p_.print();
          d.SetScale(savedScale);
        }
        backToDrawing = true;
        break;
      case 'Q':
        if (fig_.saved) {
          end = true;
        } else {
          const int k = Prompt("\x07\x1b[32;7mS:Save&End  E:End  : ");
          if (k == 'S') {
            SaveFigure(con, fig_, "");
            // A cancelled or failed save leaves the saved flag false, so the session goes on with
            // the figure still in memory.
            end = fig_.saved;
          } else if (k == 'E') {
            end = true;
          }
        }
        break;
      case 'R':
        ReadFigure(con, fig_, p_.chooser);
        backToDrawing = true;
        break;
      case 'S':
        SaveFigure(con, fig_, "");
        break;
      default:
        TitleScreen();
        break;
    }
    // The commands may leave another write mode or colour behind, so both are set back after each
    // choice.
    d.Device().SetWriteMode(GraphicsDevice::kCopyPut);
    d.SetColour(15);
    TellKeeper();
    if (end) break;
    if (backToDrawing) {
      choice = kEsc;
    } else {
      choice = Prompt(p_.figureOption ? Sj("\x07\x1b[32;7mESC:作図 R:読込 S:保存 P:印刷 N:New Q:quit>")
                                      : Sj("\x07\x1b[32;7mESC:作図 R:読込 S:保存 N:New Q:quit>"));
    }
  }

  // Ending with E leaves unsaved changes that TellKeeper has just handed over; they were given up
  // on purpose, so the keeper drops them too.
  if (p_.keeper) p_.keeper->Forget();
  if (p_.pointer && mouse_) p_.pointer->End();
  screen_.WholeViewport();
  d.Device().ClearViewport();
  con.ClearScreen();
  // Only the element list and the copies are emptied; the texts, the file name and the saved flag
  // can still be read through Fig() after the session.
  fig_.elements.clear();
  fig_.elements.shrink_to_fit();
  state_.copies.clear();
  d.SetScale(savedScale);
}

// The keeper learns of the figure as it is now: unsaved, or saved.
void FigureEditor::TellKeeper() {
  if (!p_.keeper) return;
  if (fig_.saved)
    p_.keeper->Forget();
  else
    p_.keeper->Keep(fig_);
}

// Shows the program title and the figure's counts, and probes for a pointer driver on the way. The
// labels are placed for scale 1, so the scale is changed just for them.
void FigureEditor::TitleScreen() {
  Console& con = p_.con;
  Drawing& d = p_.drawing;
  screen_.WholeViewport();
  d.Device().ClearViewport();
  const int scale = d.Scale();
  d.SetScale(1);
  p_.labels.DrawLabel(150, 50, "box(bai4(Skemo))  Ver 1.0", 15, false);
  p_.labels.DrawLabel(135, 150, "Velmora Figure Editor", 15, false);
  d.SetScale(scale);
  con.ClearScreen();
  con.CursorTo(1, 18);
  int buttons = 0;
  const bool driver = p_.pointer && p_.pointer->Reset(buttons);
  if (driver) {
    mouseKind_ = buttons == 2 ? 2 : 1;
    // The probe switched the pointer on; unless drawing already uses it, it is switched off again.
    if (!mouse_) p_.pointer->End();
  } else {
    con.Write("\x1b[31m");
    con.Write(Sj("マウスドライバが見つかりません。"));
    con.LineEnd();
  }
  FigureInfo();
  con.LineEnd();
}

void FigureEditor::FigureInfo() {
  p_.con.Write("Figure:\"" + VisibleSjis(fig_.fileName) + "\"  Data:" + IntText(int32_t(fig_.elements.size()), 4, ' ') + "(" +
               std::to_string(fig_.capacity) + ")  Text:" + IntText(int32_t(fig_.texts.size()), 3, ' ') + "(" +
               std::to_string(Figure::kMaxTexts) + ")");
  p_.con.LineEnd();
}

// Rebuilds everything from the figure and state_: border and menu first, then the grid and page
// guides, then the elements, and last the pointer, glyph and preview. It leaves the area viewport
// set, as PointerGlyph does too.
void FigureEditor::Redraw() {
  Console& con = p_.con;
  Drawing& d = p_.drawing;
  GraphicsDevice& dev = d.Device();
  const int s = d.Scale();
  if (mouse_ && p_.pointer) p_.pointer->Hide();
  // Clearing the screen wipes the glyph, so it is marked as gone first; otherwise a later removal
  // would draw the label where none stands.
  glyphShown_ = false;
  screen_.WholeViewport();
  dev.ClearViewport();
  con.ClearScreen();
  dev.SetWriteMode(GraphicsDevice::kCopyPut);
  dev.SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF, 1);
  d.SetColour(1);
  d.Rectangle(FigureScreen::kLeft * s, FigureScreen::kTop * s, FigureScreen::kRight * s, 399 * s);
  for (int i = 1; i <= FigureScreen::kMenuItems; ++i) {
    con.CursorTo(FigureScreen::kMenuColumn, 2 * i);
    con.Write(FigureScreen::kMenuLabels[i - 1]);
    screen_.MenuBox(i, 1);
  }
  if (screen_.grid) {
    d.SetColour(1);
    // Lines stand 16 apart starting at 8, and every fourth is solid: 8, 72 and 136 are solid, with
    // 24, 40 and 56 dotted between. The limit grows with the scale but the spacing does not, so a
    // larger scale gives more lines.
    for (int i = 0; i <= (FigureScreen::kRight - FigureScreen::kLeft) * s / 16 - 1; ++i) {
      dev.SetLineStyle(i % 4 == 0 ? GraphicsDevice::kSolidLine : GraphicsDevice::kDottedLine, 0xFFFF, 1);
      d.Line(16 * i + 8, FigureScreen::kTop * s, 16 * i + 8, 399 * s);
    }
    for (int i = 0; i <= (399 - FigureScreen::kTop) * s / 16; ++i) {
      dev.SetLineStyle(i % 4 == 0 ? GraphicsDevice::kSolidLine : GraphicsDevice::kDottedLine, 0xFFFF, 1);
      const int y = 399 * s - 16 * i - 8;
      d.Line(FigureScreen::kLeft * s, y, FigureScreen::kRight * s, y);
    }
    screen_.AreaViewport();
    const FigureFrame& f = screen_.frame;
    auto rect = [this](int x1, int y1, int x2, int y2, int style, int colour) {
      screen_.Line(x1, y1, x2, y1, style, 1, colour, false);
      screen_.Line(x2, y1, x2, y2, style, 1, colour, false);
      screen_.Line(x2, y2, x1, y2, style, 1, colour, false);
      screen_.Line(x1, y2, x1, y1, style, 1, colour, false);
    };
    // The frame's y counts downwards from the top while figure y counts upwards, hence 399 - y. A
    // frame of 100, 80, 400, 240 runs from (100, 319) to (500, 79). A width or height of zero or
    // less draws no frame.
    if (f.width > 0 && f.height > 0) rect(f.x, 399 - f.y, f.x + f.width, 399 - f.y - f.height, 1, 11);
    rect(0, 399, 990, 399 - 1520, 0, 2);
    rect(0, 399, 1200, 399 - 1820, 0, 2);
    rect(0, 399, 1520, 399 - 2300, 0, 2);
    rect(-1, 400, 1730, 399 - 2600, 0, 4);
    screen_.WholeViewport();
  }
  screen_.MenuBox(screen_.highlighted, screen_.highlighted == 12 ? 3 : 14);
  screen_.AreaViewport();
  // A key typed while a long figure is drawn cuts the drawing short; the
  // rest comes with the next redraw. The keyboard is asked every so many
  // elements (each question is a poll, which a key script counts).
  for (size_t i = 0; i < fig_.elements.size(); ++i) {
    if (i % kRedrawPollEvery == kRedrawPollEvery - 1 && con.KeyWaiting()) break;
    screen_.Element(fig_, fig_.elements[i], d.DefaultColour(), false);
  }
  con.CursorTo(1, 25);
  con.Write(VisibleSjis(fig_.fileName));
  con.CursorTo(1, 1);
  // ClearScreen removed the input line; DrawingLoop writes it again at its next poll without a
  // key.
  inputShown_ = false;
  if (mouse_ && p_.pointer) p_.pointer->Show();
  PointerGlyph(true);
  commands_.DrawCurrentPreview();
  // The preview shown is now the one of the present point, text and mode
  // (the keys may have moved the point since the last event).
  state_.prevX = state_.x, state_.prevY = state_.y;
  state_.prevInput = state_.input;
  state_.shownMode = state_.mode;
  screen_.AreaViewport();
  screen_.AnchorMark(state_.anchorX, state_.anchorY);
}

// Serves the keys alone and pointers of kind 2; with a pointer of kind 1 it does nothing. Removal
// repeats the same label call at the remembered place, not at the present point, which may have
// moved since. Drawing and removal must therefore alternate, and the glyphShown_ test stops a
// removal that has nothing to remove.
void FigureEditor::PointerGlyph(bool draw) {
  if (mouse_ && mouseKind_ != 2) return;
  if (!draw && !glyphShown_) return;
  const int x = draw ? state_.x : glyphX_, y = draw ? state_.y : glyphY_;
  screen_.WholeViewport();
  p_.labels.DrawLabel(x - screen_.viewX - 1, 399 + screen_.viewY - y, "$MSCOMFIG", 2, true);
  screen_.AreaViewport();
  glyphShown_ = draw;
  glyphX_ = x, glyphY_ = y;
}

// Needed after each change of the point or the view by other means than the pointer: the next
// ReadPointer would otherwise put the point back under the old pointer position.
void FigureEditor::MovePointerToPoint() {
  if (mouse_ && p_.pointer) p_.pointer->MoveTo(screen_.ScreenX(state_.x), screen_.ScreenY(state_.y));
}

void FigureEditor::LoadPointerShape() {
  if (!p_.pointer || p_.pointerShapeDir.empty()) return;
  const std::string name = mouseKind_ == 2 ? "FONT24\\MSCOMFIG.CHR" : "FONT24\\MSFIG.CHR";
  std::string bytes;
  // A missing file, or one with nothing after its first four bytes, leaves the pointer's shape as
  // it was.
  if (!hostfs::ReadHostFile(hostfs::ResolveIn(p_.pointerShapeDir, name), bytes) || bytes.size() <= 4) return;
  std::array<uint8_t, 64> shape{};
  size_t n = 0;
  // Skips four bytes, then takes the first two of every eight: bytes 4, 5, 12, 13, 20, 21 and so
  // on until 64 are filled. A short file leaves the rest zero.
  for (size_t i = 4; i < bytes.size() && n < shape.size(); ++i)
    if ((i - 4) % 8 <= 1) shape[n++] = uint8_t(bytes[i]);
  p_.pointer->SetShape(shape, 1, 1);
}

// Turns keys and pointer polls into drawing events until ESC. The previous values start equal to
// the present ones, so entering the loop makes no difference between them by itself.
void FigureEditor::DrawingLoop() {
  Console& con = p_.con;
  state_.prevMode = state_.shownMode = state_.mode;
  state_.buttons = state_.prevButtons = 0;
  state_.prevX = state_.x, state_.prevY = state_.y;
  state_.prevInput = state_.input;
  state_.inputCursor = 1;
  inputShown_ = false;
  prevScreenX_ = screen_.ScreenX(state_.x);
  MovePointerToPoint();
  // An earlier drawing round ended with ESC in lastKey_, which would end this one before its first
  // pass.
  lastKey_ = 0;
  while (lastKey_ != kEsc) {
    // The text cursor on the input line (written only when it is not
    // there already: the loop goes round at every poll).
    const TextScreen& shown = con.Screen();
    if (shown.CursorRow() != 1 || shown.CursorColumn() != state_.inputCursor) con.CursorTo(state_.inputCursor, 1);
    if (!shown.CursorVisible()) con.CursorOn();
    if (con.KeyWaiting()) {
      const int key = con.GetKey();
      HandleKey(key);
      TellKeeper();
      // Without a pointer the keys are the pointer: each key that moves the
      // point or gives a button is an event of its own, however fast the
      // keys come (typed ahead, held, or from a key script). Otherwise a
      // button would act where the preview stood before the moves, and a
      // second button would replace the first. A button key is a press and
      // a release, as a poll between two typed keys sees it, so that the
      // same key twice at one place is two clicks.
      if (!mouse_ && IsPointerKey(key)) {
        PointerStep();
        PointerStep();
      }
    } else {
      // A poll without a key reads the pointer, so that no position the
      // pointer reported in that poll is passed over.
      if (!inputShown_) {
        screen_.ShowInput(state_.input);
        inputShown_ = true;
      }
      PointerStep();
    }
  }
  // The pointer and the glyph are taken off the screen before Run writes its prompt.
  if (mouse_ && p_.pointer) p_.pointer->Hide();
  PointerGlyph(false);
}

void FigureEditor::PointerStep() {
  ReadPointer();
  // The pointer glyph is off the screen while the command draws, so
  // that nothing is drawn over it and spoilt when it is taken away.
  if (commands_.IsEvent(state_.x, state_.y, state_.buttons)) {
    const bool glyph = glyphShown_;
    PointerGlyph(false);
    commands_.HandleEvent(state_.x, state_.y, state_.buttons);
    TellKeeper();
    // The command may have called Redraw, which puts the glyph back itself; drawing it once more
    // would break the alternation PointerGlyph relies on.
    if (glyph && !glyphShown_) PointerGlyph(true);
  } else {
    if (glyphShown_ && (glyphX_ != state_.x || glyphY_ != state_.y)) {
      PointerGlyph(false);
      PointerGlyph(true);
    }
    // A key's button is for one event: pressed where no event is taken (the
    // point in the menu column), it is gone, rather than acting later where
    // the point comes back into the drawing area.
    if (!mouse_) state_.buttons = 0;
  }
}

// With a pointer, the point and buttons are taken from it. Without one, the screen position is
// worked out from the point, and only the menu choice can change here.
void FigureEditor::ReadPointer() {
  int sx = 0, sy = 0, buttons = state_.buttons;
  if (mouse_) {
    const FigurePointerState st = p_.pointer->Read();
    sx = st.x, sy = st.y;
    // Only the left (1) and right (2) button bits are used.
    buttons = st.buttons & 3;
  } else {
    sx = screen_.ScreenX(state_.x);
    sy = screen_.ScreenY(state_.y);
  }
  if (sx > FigureScreen::kRight) {
    // A drag that leaves the drawing area with a button down is held at the edge, so it does not
    // choose a menu item. prevScreenX_ then stays at kRight, which keeps holding it at each poll
    // until the button is let go.
    if (mouse_ && buttons != 0 && prevScreenX_ <= FigureScreen::kRight) {
      sx = FigureScreen::kRight;
      p_.pointer->MoveTo(sx, sy);
    } else {
      // Each menu item is 32 high: heights 8 to 39 give item 1 and 40 to 71 give item 2, while
      // heights above 8 give 0, which is no item. A pointer needs a button to choose, but the keys
      // choose by moving there. Modes count from 0, items from 1.
      const int c = (sy + 24) / 32;
      if (c >= 1 && c <= FigureScreen::kMenuItems && c != screen_.highlighted && (buttons != 0 || !mouse_)) {
        screen_.MenuBox(screen_.highlighted, 1);
        screen_.MenuBox(c, c == 12 ? 3 : 14);
        screen_.highlighted = c;
        state_.mode = c - 1;
      }
    }
  }
  prevScreenX_ = sx;
  if (mouse_) {
    state_.x = screen_.FigureX(sx);
    state_.y = screen_.FigureY(sy);
    state_.buttons = buttons;
  }
}

// Inserts all the bytes or none, so a two-byte character is not split when the line is full. The
// cursor counts from 1 and is held to the end of the text: with "ab" and cursor 2, inserting "X"
// gives "aXb" and cursor 3.
void FigureEditor::InsertInput(const std::string& bytes) {
  std::string& t = state_.input;
  if (t.size() + bytes.size() > DrawingState::kInputMax) return;
  const size_t at = std::min(t.size(), size_t(state_.inputCursor - 1));
  t.insert(at, bytes);
  screen_.ShowInput(t, int(at) + 1);
  state_.inputCursor = int(at + bytes.size()) + 1;
}

void FigureEditor::Scroll(int key) {
  Console& con = p_.con;
  int k = key;
  for (;;) {
    ScrollStep(k, screen_.viewX, screen_.viewY);
    // Further scroll keys typed ahead scroll on before the one redraw.
    if (!con.KeyWaiting() || !ScrollKey(con.HeldKey())) break;
    k = con.GetKey();
    lastKey_ = k;
  }
  Redraw();
  MovePointerToPoint();
}

// The new scale has to be set before Redraw, which draws the grid and border by it. The pointer is
// then put back over the point, whose screen position may have changed.
void FigureEditor::Zoom() {
  Drawing& d = p_.drawing;
  d.SetScale(ZoomStep(d.Scale(), state_.x, state_.y, screen_.viewX, screen_.viewY));
  Redraw();
  MovePointerToPoint();
}

// Tells the calling command whether the view moved; when it did, the screen has already been
// redrawn.
bool FigureEditor::ScrollAtEdge() {
  if (!EdgeScroll(p_.drawing.Scale(), state_.x, state_.y, screen_.viewX, screen_.viewY)) return false;
  Redraw();
  MovePointerToPoint();
  return true;
}

// Applies one key to the point, the buttons, the view or the input line. Moves and button keys
// only change state_ here; PointerStep turns them into events afterwards.
void FigureEditor::HandleKey(int key) {
  Console& con = p_.con;
  lastKey_ = key;
  const int s = p_.drawing.Scale();
  std::string& t = state_.input;
  // A byte column counted from 1, which may stand one past the end of the text. CharClass gives 1
  // on the first byte of a two-byte character and 2 on its second, so the cursor steps over both:
  // in a two-byte character followed by "a", ^D goes from 1 to 3 and ^S from 3 back to 1.
  int& cur = state_.inputCursor;
  switch (key) {
    case 1: case 22: case 2: case 6: case 23: case 26:
      // The limit is tested on the view before the scroll, so the last permitted step may carry it
      // past the limit.
      if ((key == 1 || key == 22) && screen_.viewX < -999) break;
      if ((key == 2 || key == 6) && screen_.viewX > 1599) break;
      Scroll(key);
      break;
    case 4:
      if (size_t(cur) <= t.size()) cur += CharClass(t, cur) == 1 ? 2 : 1;
      break;
    case 19:
      if (cur > 1) cur -= cur > 2 && CharClass(t, cur - 1) == 2 ? 2 : 1;
      break;
    case 7:
      if (size_t(cur) <= t.size()) {
        t.erase(size_t(cur - 1), CharClass(t, cur) == 1 ? 2 : 1);
        con.CursorTo(cur, 1);
        con.Write(std::string_view(t).substr(size_t(cur - 1)));
        // Up to two columns became free at the end of the line, and the blanks cover what stood
        // there.
        con.Write("  ");
      }
      break;
    case 8:
      if (mouse_) {
        if (cur > 1) {
          const int n = cur > 2 && CharClass(t, cur - 1) == 2 ? 2 : 1;
          cur -= n;
          t.erase(size_t(cur - 1), size_t(n));
          screen_.ShowInput(t);
        }
      } else {
        state_.x -= s;
      }
      break;
    // Unlike ^H, these keys move the point with a pointer as well, so the pointer has to follow.
    // One step is as many figure units as the scale, for instance 2 at scale 2.
    case 10:
      state_.y -= s;
      MovePointerToPoint();
      break;
    case 11:
      state_.y += s;
      MovePointerToPoint();
      break;
    case 12:
      state_.x += s;
      MovePointerToPoint();
      break;
    case 9:
      if (mouse_) Zoom();
      else state_.buttons = 2;
      break;
    case 21:
      // Takes effect only without a pointer; with one, the next ReadPointer replaces the buttons
      // before an event is looked for.
      state_.buttons = 1;
      break;
    case 15:
      state_.buttons = 3;
      break;
    case kCr:
      if (state_.mode == DrawingState::kBox) {
        commands_.Stretch(1);
        MovePointerToPoint();
      } else if (state_.mode != DrawingState::kVmx) {
        commands_.SetPartFromInput();
      }
      break;
    case 25:
      if (state_.mode == DrawingState::kBox) {
        commands_.Stretch(-1);
        MovePointerToPoint();
      }
      break;
    case kEsc:
      break;
    default:
      // Printable ASCII and the single-byte kana of Shift-JIS go in as they are; the ranges in the
      // other branch are lead bytes of two-byte characters.
      if ((key >= 32 && key <= 126) || (key >= 161 && key <= 223)) {
        InsertInput(std::string(1, char(key)));
      } else if ((key >= 129 && key <= 159) || (key >= 224 && key <= 239)) {
        // The second byte is fetched at once, since its value may equal that of an ordinary letter
        // and would otherwise be handled as a key of its own.
        const int trail = con.GetKey();
        InsertInput(std::string{char(key), char(trail)});
      }
      break;
  }
}

// Looks left from the column over lower-case letters and right over word characters, then compares
// the stretch found, with the character after it, to "figure(". In "x=figure(a)" at column 5,
// start becomes 2 and end 9, which cuts out just those seven characters. A column on the bracket
// itself finds nothing, and only the first 128 bytes of the line count.
FigureCall FigureCallAt(std::string_view line, int column) {
  FigureCall call;
  const std::string l(line.substr(0, 128));
  const int n = int(l.size());
  if (column < 1 || column > n) return call;
  auto lower = [&l](int pos) { return pos >= 1 && l[size_t(pos - 1)] >= 'a' && l[size_t(pos - 1)] <= 'z'; };
  auto word = [&l](int pos) {
    const unsigned char c = static_cast<unsigned char>(l[size_t(pos - 1)]);
    return std::isalnum(c) || c == '_';
  };
  int start = column;
  while (start >= 1 && lower(start)) --start;
  int end = column;
  while (end < n && word(end)) ++end;
  if (start < 0 || end <= start || l.substr(size_t(start), size_t(end - start)) != "figure(") return call;
  call.found = true;
  const int open = end;
  call.fileName = CutSJ(GetArg(l, open, 1), 64);
  int* fields[4] = {&call.frame.x, &call.frame.y, &call.frame.width, &call.frame.height};
  const int defaults[4] = {100, 80, 400, 240};
  for (int i = 0; i < 4; ++i) {
    // Characters above '9' are stripped from both ends, so "x100pt" is read as 100. What is then
    // no number, or is 32768 or more in size, takes the default; fractions are rounded, 12.6 to
    // 13.
    std::string a = CutSJ(GetArg(l, open, i + 2), 32);
    while (!a.empty() && static_cast<unsigned char>(a.front()) > '9') a.erase(a.begin());
    while (!a.empty() && static_cast<unsigned char>(a.back()) > '9') a.pop_back();
    double v = 0;
    *fields[i] = ParseReal(a, v) && std::fabs(v) < 32768 ? int(std::round(v)) : defaults[i];
  }
  return call;
}

}  // namespace vm

namespace vm {

void FigureCommand(FigureEditor& editor, Console& con, Drawing& drawing, std::string_view line, int column,
                   const std::function<unsigned long long()>& freeDiskBytes) {
  if (freeDiskBytes) {
    const unsigned long long free = freeDiskBytes();
    // Any answer but Y returns before the scale or the editor is touched.
    if (free < 65500) {
      char kb[32];
      std::snprintf(kb, sizeof kb, "%3.1f", double(free) / 1024);
      con.Write("Active: " + hostfs::CurrentDirDos() + " (DiskFree:" + kb + " KB)");
      con.LineEnd();
      con.Write(Sj("ディスクの空き容量が不十分ですが、ＣＡＤを起動しますか？"));
      const int k = con.GetCommandKey();
      con.Write("\r");
      con.EraseEol();
      if (k != 'Y' && k != 'y') return;
    }
  }
  const int scale = drawing.Scale();
  // Set before Run, which takes the scale it finds as the one to return to; the caller's own scale
  // is put back only here.
  drawing.SetScale(1);
  // A line without a call still starts the editor: the empty name leads to the title page.
  const FigureCall call = FigureCallAt(line, column);
  editor.Run(call.fileName, call.frame);
  drawing.SetScale(scale);
}

}  // namespace vm
