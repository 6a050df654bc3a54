/*
 * Drives the menu as a small state machine. state_ holds the pending command: Run hands it to Act,
 * and when Act reports that it is no command, ShowMenuPage draws the page and stores the next key
 * there. The editor and the directory prompt put their ending keys in the same field, so a key
 * typed in either can be carried out without the page being drawn between. Start has to come
 * before Run, because it sets the first state and may already set the quit flag. Commands work on
 * the console, buffer and document information borrowed through p_.
 */
#include "shell/main_menu.h"

#include <cmath>
#include <cstdio>

#include "files/path_ops.h"
#include "platform/interaction.h"
#include "platform/line_input.h"
#include "util/scan.h"
#include "util/sjis.h"
#include "util/visible_text.h"

namespace vm {
namespace {

// Control keys carry their ASCII codes, the letter's place in the alphabet, so kCtrlQ equals kQuit
// (17) and state 17 lands in the Quit case of Act.
constexpr int kCtrlA = 0x01, kCtrlC = 0x03, kCtrlD = 0x04, kCtrlE = 0x05, kCtrlF = 0x06, kTab = 0x09, kCr = 0x0D,
              kCtrlQ = 0x11, kCtrlS = 0x13, kCtrlV = 0x16, kCtrlW = 0x17, kCtrlY = 0x19, kEsc = 0x1B;

// Shift-JIS bytes written as escapes. The literal is broken after an escape wherever the next
// character is a hex digit, because "\x83f" would take the f into the escape.
constexpr char kNoDirectory[] =
    "\x83""f\x83""B\x83X\x83N\x82\xdc\x82\xbd\x82\xcd\x83""f\x83""B\x83\x8c\x83N\x83g\x83\x8a\x82\xaa\x82\xa0\x82"
    "\xe8\x82\xdc\x82\xb9\x82\xf1\x81""D";  // ディスクまたはディレクトリがありません．
constexpr char kAskClear[] =
    "\x95\xd2\x8fW\x89\xe6\x96\xca\x82\xf0\x8f\xc1\x8b\x8e\x82\xb5\x82\xdc\x82\xb7\x81""D\x82n\x82j\x81H ";  // 編集画面を消去します．ＯＫ？
constexpr char kAskQuit[] = "\x8fI\x97\xb9\x82\xb5\x82\xc4\x82\xe6\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81H ";  // 終了してよいですか？
constexpr char kKeyHelpCaption[] = "\x95\xd2\x8fW\x83L\x81[\x90\xe0\x96\xbe";  // 編集キー説明

// Pads or cuts to 51 bytes and adds the closing star, which makes 52, the length of the star rows
// in DrawPage. Empty text gives the star, 50 blanks and the last star.
std::string BoxLine(const std::string& text) {
  std::string line = "*  " + text;
  if (line.size() < 51) line.append(51 - line.size(), ' ');
  return line.substr(0, 51) + "*";
}

int Upper(int k) { return k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k; }

// Tab expansion of a line, or false when it would not fit a line (the line
// is then kept as it is, whole).
bool ExpandWhole(std::string_view line, int tabLen, std::string& out) {
  // A length of zero or less falls back to 2, which also keeps the remainder below from dividing
  // by zero.
  const size_t t = static_cast<size_t>(tabLen > 0 ? tabLen : 2);
  out.clear();
  for (char c : line) {
    if (c == '\t') {
      // At least one blank is written, so a tab standing on a stop moves a whole stop on. With t =
      // 4, "ab" and a tab gives two blanks, "abcd" and a tab gives four. The second condition ends
      // the loop early when the stop lies beyond the longest line.
      do out += ' ';
      while (out.size() % t != 0 && out.size() <= static_cast<size_t>(kLineMax));
    } else {
      out += c;
    }
    // out is left half filled here; the caller must drop it when the result is false.
    if (out.size() > static_cast<size_t>(kLineMax)) return false;
  }
  return true;
}

// A root such as "C:\" must keep its backslash: "C:" alone means the current directory of that
// drive.
bool IsDriveRoot(const std::string& dir) { return dir.size() == 3 && dir[1] == ':' && dir[2] == '\\'; }

}  // namespace

// MenuParts holds references, so the console, buffer and the other parts must outlive the menu.
MainMenu::MainMenu(MenuParts parts) : p_(std::move(parts)) {}

void MainMenu::Changed() {
  if (p_.stateChanged) p_.stateChanged();
}

// On failure currentDir_ keeps the last directory that could be read, which DrawPage then shows
// after "ActErr:".
void MainMenu::ReadCurrentDir() {
  std::string dir;
  currentDirOk_ = p_.dirs.CurrentDir(0, dir);
  if (currentDirOk_) currentDir_ = dir;
}

void MainMenu::NoSuchDirectory() {
  p_.con.SetColour(Colour::kRed, true);
  p_.con.Write(kNoDirectory);
  p_.con.White();
}

bool MainMenu::Start(const StartupPlan& plan) {
  Console& con = p_.con;
  TextBuffer& buf = p_.buffer;
  con.Mode25();
  buf.cursor = EditCursor();
  con.CursorOn();
  ReadCurrentDir();
  // With no line slots nothing can be edited. The quit flag is set as well, so a Run called after
  // this ends at once.
  if (buf.Capacity() <= 0) {
    p_.help.ShowHelp("NotEnoughM", "", 12);
    con.GetKey();
    quit_ = true;
    return false;
  }
  state_ = kShowMenu;
  if (plan.mode == StartupPlan::Mode::kMenu) return true;

  const LoadResult r = p_.files.LoadFile(plan.document, 18);
  // A document that could not be loaded still gives its name to the buffer, and a later save goes
  // to that name.
  p_.info.name = r.status == LoadResult::Status::kLoaded ? r.name : plan.document;
  p_.files.MakeDisplayName();
  if (plan.hasFind) {
    const FindSpec& f = plan.find;
    p_.info.tabLen = f.tabLen;
    buf.cursor.line = std::max(1, std::min(f.line, buf.LineCount()));
    buf.cursor.column = std::max(1, std::min(f.column, kLineMax));
    if (f.tabLen > 0) {
      for (int i = 1; i <= buf.LineCount(); ++i) {
        const std::string& line = buf.Line(i);
        if (line.find('\t') == std::string::npos) continue;
        std::string expanded;
        // A line whose expansion would be too long keeps its tabs rather than losing its end.
        if (ExpandWhole(line, f.tabLen, expanded)) buf.SetLine(i, expanded);
      }
    }
    // The search comes last, when the start position is set and the tabs are already blanks.
    if (!f.text.empty()) p_.editor.Find(f.text);
  }
  Changed();
  // EnterEditor looks at this flag and opens the figure editor in place of the text editor, then
  // quits.
  figureAndQuit_ = plan.mode == StartupPlan::Mode::kFigure;
  state_ = kEnterEditor;
  return true;
}

void MainMenu::Run() {
  while (!quit_) {
    if (p_.clearGraphics) p_.clearGraphics();
    Changed();
    // A command that Act carried out leads straight to the next turn with the state it left. The
    // quit flag is tested just at the top of the loop, so a command that sets it must let Act
    // return true, or the page would be drawn and a key awaited first.
    if (!Act()) ShowMenuPage();
  }
  p_.con.White();
}

void MainMenu::ShowMenuPage() {
  Console& con = p_.con;
  // Keys typed ahead are not commands for a page the user has not seen.
  while (con.KeyWaiting()) con.GetKey();
  con.KeyQueue().clear();
  DrawPage();
  con.Green();
  con.Write(">");
  con.White();
  p_.help.HelpAfterIdle("Initial", "", 12);
  int key = Upper(con.NextKey());
  // "?" and ESC are settled here. The key was upper-cased before, so "e" and "E" reach the same
  // case in Act.
  if (key == '?') {
    p_.help.ShowHelp("Editor", kKeyHelpCaption, 12);
    key = kShowMenu;
  } else if (key == kEsc) {
    key = kEnterEditor;
  }
  state_ = key;
}

void MainMenu::DrawPage() {
  Console& con = p_.con;
  TextBuffer& buf = p_.buffer;
  con.ClearScreen();
  if (p_.clearGraphics) p_.clearGraphics();
  con.Green();
  const std::string stars(52, '*');
  con.Write(stars);
  con.LineEnd();
  con.Write(BoxLine(std::string("Velmora ") + VELMORA_VERSION));
  con.LineEnd();
  con.Write(BoxLine("A word processor for formulas and Japanese text"));
  con.LineEnd();
  con.Write(BoxLine("Type a letter below, or ? for the editing keys"));
  con.LineEnd();
  con.Write(stars);
  con.LineEnd();

  const std::string lastKnown = currentDir_;
  ReadCurrentDir();
  if (!currentDirOk_) {
    con.Write("ActErr: ");
    con.Write(VisibleSjis(lastKnown));
    con.Write(" ");
    con.SetColour(Colour::kRed, true);
    con.Write(kNoDirectory);
    con.LineEnd();
    con.Green();
  } else {
    char free[32];
    // Bytes to KB with one decimal: 1536 bytes free show as 1.5.
    std::snprintf(free, sizeof free, "%3.1f", static_cast<double>(p_.dirs.FreeBytes(currentDir_)) / 1024.0);
    con.Write("Active: ");
    con.Write(VisibleSjis(currentDir_));
    con.Write(" (DiskFree:");
    con.Write(free);
    con.Write(" KB)");
    con.LineEnd();
  }
  // The escape sequence turns the text that follows red when memory is low; the White at the end
  // of the page sets the colour back.
  if (buf.LowMemory()) con.Write("\x1b[31m");
  con.Write("Edit  : ");
  con.Write(VisibleSjis(p_.info.name));
  con.LineEnd();
  con.Write("Text  : " + IntText(buf.LineCount(), 4, ' ') + " lines ( " + std::to_string(buf.TextBytes()) +
            " bytes )");
  con.LineEnd();
  con.Write("Memory: " + IntText(buf.FreeSlots(), 4, ' ') + " lines, " + std::to_string(buf.FreeKB()) + " KB / " +
            std::to_string(p_.kbAtStart) + " KB");
  con.LineEnd();
  con.Write("TabLen: " + IntText(p_.info.tabLen, 4, ' '));
  con.LineEnd();
  con.Write("E)dit  S)ave  W)rite as  Q)uit  ?)Help  Syntax:Read Book!");
  con.LineEnd();
  // The page fills eleven rows, five of the box and six below it, so the prompt goes to row 12.
  // The edit cursor's screen row is kept in step with it.
  con.CursorTo(1, 12);
  buf.cursor.screenRow = 12;
  con.White();
}

// A case that returns true must leave a new state or set the quit flag; otherwise Run would carry
// out the same command again.
bool MainMenu::Act() {
  const int s = state_;
  switch (s) {
    case 'E':
    case kCtrlE:
      Open(s == kCtrlE);
      return true;
    case kEnterEditor:
      EnterEditor();
      return true;
    case 'S':
    case kCtrlS:
      // An empty buffer is not written, so S cannot replace the named file with nothing.
      if (!p_.buffer.IsEmpty()) p_.files.SaveFile(p_.info.name);
      state_ = kShowMenu;
      return true;
    case 'W':
    case kCtrlW:
      WriteAs();
      state_ = kShowMenu;
      return true;
    case 'Q':
    case kCtrlQ:
      Quit();
      return true;
    case 'A':
    case kCtrlA:
      ChangeDirectory();
      state_ = kShowMenu;
      return true;
    case 'D':
    case kCtrlD:
      Directory();
      return true;
    case 'F':
    case kCtrlF:
      Settings();
      state_ = kShowMenu;
      return true;
    case kTab:
      TabSize();
      state_ = kShowMenu;
      return true;
    case 'V':
    case kCtrlV:
      p_.editor.AskImageDisplay();
      state_ = kEnterEditor;
      return true;
    case 'Y':
    case kCtrlY:
      Erase();
      state_ = kShowMenu;
      return true;
    case kEsc:
      state_ = kEnterEditor;
      return true;
    // ShowMenuPage answers its own "?", so this case serves one that came from the editor or from
    // the directory prompt.
    case '?':
      p_.help.ShowHelp("Editor", kKeyHelpCaption, 12);
      state_ = kShowMenu;
      return false;
    default:
      return false;
  }
}

void MainMenu::Open(bool ctrl) {
  Console& con = p_.con;
  TextBuffer& buf = p_.buffer;
  // Any answer but Y keeps the text and goes back into the editor, at the last line for ^E and the
  // first for E.
  if (!buf.saved && !buf.IsEmpty()) {
    if (AskYesNo(con, kAskClear) != 'Y') {
      buf.cursor.line = ctrl ? buf.LineCount() : 1;
      buf.cursor.column = 1;
      state_ = kEnterEditor;
      EnterEditor();
      return;
    }
  }
  // The old text is gone before the chooser opens, so leaving the chooser with ESC leads to the
  // menu with an empty buffer.
  buf.ClearBuffer();
  buf.saved = true;
  buf.cursor.screenColumn = 1;
  con.Write("\r<Edit>");
  p_.info.name = "*.SRC";
  p_.files.MakeDisplayName();
  Changed();
  ReadCurrentDir();
  std::string path = currentDir_;
  int key = kEsc;
  p_.chooser.ChooseFile(12, con.Screen().CursorRow() + 1, path, "*.SRC", key);
  if (key == kCr) {
    // Directory and file name; the directory loses a trailing "\" unless
    // it is a drive's root.
    std::string dir = path, name;
    // dir goes in as the whole path and comes back as the directory part, with the file name in
    // name.
    SplitPath(p_.dirs, dir, name);
    if (name == "*.*") name.clear();  // a directory was chosen, not a file
    if (dir.size() > 1 && dir.back() == '\\' && !IsDriveRoot(dir)) dir.pop_back();
    bool ok = true;
    if (!dir.empty() && dir != currentDir_) {
      if (!p_.dirs.ChangeDir(dir)) {
        con.LineEnd();
        NoSuchDirectory();
      }
      ReadCurrentDir();
      ok = currentDirOk_;
    }
    if (ok && !name.empty()) {
      // A name that does not load becomes a new document under that name, with the default
      // extension added where needed.
      const LoadResult r = p_.files.LoadFile(name, 18);
      if (r.status == LoadResult::Status::kLoaded) p_.info.name = r.name;
      else p_.info.name = WithDefaultExtension(name);
      // The settings name has to be set first, as reloadSettings reads it from the document
      // information.
      p_.info.settingsName = p_.info.name;
      if (p_.reloadSettings) p_.reloadSettings();
    }
  }
  p_.files.MakeDisplayName();
  Changed();
  // The editor is entered unless the chooser ended with ESC, which leads
  // back to the menu page.
  state_ = key;
  EnterEditor();
}

void MainMenu::EnterEditor() {
  TextBuffer& buf = p_.buffer;
  const int rows = p_.imageRows ? p_.imageRows() : 0;
  if (rows > 0) {
    buf.cursor.textRows = rows;
    // Brings the cursor back into the visible text when the image display leaves fewer rows: with
    // 10 rows, screen row 12 becomes 9.
    if (buf.cursor.screenRow >= rows) buf.cursor.screenRow = rows - 1;
  } else {
    buf.cursor.textRows = 24;
  }
  if (figureAndQuit_) {
    p_.editor.Figure();
    quit_ = true;
    return;
  }
  int key = kEsc;
  // Open stores the chooser's key in state_ before calling here, so an ESC there skips the editor
  // and ends at the menu page.
  if (state_ != kEsc) key = p_.editor.Run();
  Changed();
  key = Upper(key);
  // The editor's ending key is the next menu command: "q" becomes "Q" and Act runs Quit without
  // drawing the page. ESC and "D" show the page instead, while ^D is a different code and still
  // reaches Directory.
  state_ = key == kEsc || key == 'D' ? kShowMenu : key;
}

void MainMenu::WriteAs() {
  Console& con = p_.con;
  con.Write("Save : ");
  std::string name = p_.info.name;
  int key = 0;
  LineInput(con, name, key);
  p_.info.name = name;
  int answer = 0;
  bool exists = false;
  if (key == kCr) {
    p_.info.name = WithDefaultExtension(p_.info.name);
    exists = !p_.info.name.empty() && p_.dirs.FileExists(p_.info.name);
    if (exists) answer = AskYesNo(con, " Overwrite ? ");
  }
  p_.files.MakeDisplayName();
  // CR on a new name writes at once, CR on an existing file needs a Y as well, and any other
  // ending key writes nothing.
  if ((key == kCr && !exists) || answer == 'Y') {
    p_.files.SaveFile(p_.info.name);
  } else {
    con.Write(" Not write.");
    con.LineEnd();
    con.Write(">");
    // Waits without reading the key; ShowMenuPage throws it away with the other waiting keys.
    while (!con.KeyWaiting()) {
    }
  }
  Changed();
}

void MainMenu::Quit() {
  if (p_.buffer.saved) {
    quit_ = true;
    return;
  }
  if (AskYesNo(p_.con, kAskQuit) == 'Y') {
    quit_ = true;
  } else {
    state_ = kShowMenu;
  }
}

void MainMenu::ChangeDirectory() {
  Console& con = p_.con;
  con.Write("Active : ");
  ReadCurrentDir();
  const std::string dir = PromptLine(con, currentDir_);
  // The wait for a key matters: the menu page comes next and clears the screen, message included.
  if (!p_.dirs.ChangeDir(dir)) {
    con.LineEnd();
    NoSuchDirectory();
    PromptKey(con, 0);
  }
  ReadCurrentDir();
}

void MainMenu::Directory() {
  ReadCurrentDir();
  std::string path = currentDir_;
  int key = 0;
  p_.chooser.ChooseFile(12, 13, path, "*.SRC", key);
  // The chooser serves as a mere listing here, its path and key being dropped. The key typed at
  // the prompt becomes the next command.
  state_ = PromptKey(p_.con, 12);
}

void MainMenu::Settings() {
  p_.con.ClearScreen();
  if (p_.settingsEditor) p_.settingsEditor();
  if (p_.reloadSettings) p_.reloadSettings();
  PromptKey(p_.con, 0);
}

void MainMenu::TabSize() {
  p_.con.Write("Tab size : ");
  // Rounds, then clamps before the cast, which would be undefined for a value outside int: 3.6
  // gives 4 and 99999 gives 32767. v != v holds just for NaN, which keeps the old length.
  const double v = std::round(PromptNumber(p_.con, p_.info.tabLen));
  // The tab length is a 16-bit number; a wild value must not wrap round.
  p_.info.tabLen = v != v ? p_.info.tabLen : static_cast<int>(std::max(-32768.0, std::min(32767.0, v)));
}

void MainMenu::Erase() {
  Console& con = p_.con;
  con.Write("\r<Erase a file>");
  con.EraseEol();
  ReadCurrentDir();
  std::string path = currentDir_;
  int key = 0;
  p_.chooser.ChooseFile(12, 13, path, "*.*", key);
  // Nothing is deleted unless the chooser ended with CR on a path and the question below is
  // answered with Y.
  if (key != kCr || path.empty()) return;
  // The whole path is shown, however long: the user must see what goes.
  con.Write("Delete file \"" + VisibleSjis(path) + "\",OK? ");
  if (AskYesNo(con, "") != 'Y') return;
  if (!p_.dirs.Remove(path)) {
    con.Write(VisibleSjis(path));
    con.Write(" : invalid.");
    con.LineEnd();
  }
}

}  // namespace vm
