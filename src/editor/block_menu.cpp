/*
 * Carries out the commands of the ^K menu: marking, copying, moving, deleting, writing and
 * printing a block of lines, and pasting a rectangle of columns. BlockMenu::Run reads one key,
 * looks it up in kBlockKeys and calls the action with a BlockContext; the actions that change
 * marks or text then redraw the view. The line commands share the marks in the text buffer,
 * inclusive line numbers counted from 1, and copy, delete and undelete all set up the marks and
 * then let MoveBlock do the moving. BlockState carries what must outlast one command: the place of
 * the deleted lines and the column rectangle.
 */
#include "editor/block_menu.h"

#include <algorithm>
#include <cstdio>

#include "editor/edit_view.h"
#include "platform/interaction.h"
#include "platform/output_file.h"
#include "util/sjis.h"
#include "util/visible_text.h"

namespace vm {
namespace {

// "マークされた範囲を削除します. ＯＫ？ " (delete the marked block, OK?)
constexpr std::string_view kDeleteQuestion =
    "\x83\x7d\x81\x5b\x83\x4e\x82\xb3\x82\xea\x82\xbd\x94\xcd\x88\xcd\x82\xf0\x8d\xed\x8f\x9c\x82\xb5\x82\xdc\x82\xb7"
    ". \x82\x6e\x82\x6a\x81\x48 ";
constexpr std::string_view kWriteTo = "Write Block to: ";
constexpr std::string_view kExisted = " Existed, Overwrite or Append (O/A) ? ";
constexpr std::string_view kWriting = "  Writing ...";
constexpr std::string_view kDiskError = " Disk error, full or protected.";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kReadFrom = "Read block from file : ";
constexpr size_t kWriteNameMax = 32;

int Upper(int k) { return k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k; }

void Redraw(EditorCore& ed) { vm::Redraw(ed, ed.cur().line, ed.cur().firstColumn); }

// Columns from .. to of text, a double-byte character cut at either edge
// made a blank, padded with blanks to the full width.
std::string ColumnPiece(std::string_view text, int from, int to) {
  const size_t width = static_cast<size_t>(to - from + 1);
  std::string piece;
  // Columns count from 1 and both ends belong to the piece. Columns 2 to 6 of "ABC" give "BC" and,
  // after the padding below, three blanks; a text that ends before column from gives blanks only.
  if (static_cast<size_t>(from - 1) < text.size()) piece = std::string(text.substr(static_cast<size_t>(from - 1), width));
  if (!piece.empty() && CharClass(text, from) == 2) piece[0] = ' ';
  // Only a piece of full width reaches column to, so only then can a double-byte character be cut
  // there; a shorter one ends with the text itself.
  if (piece.size() == width && CharClass(text, to) == 1) piece.back() = ' ';
  piece.resize(width, ' ');
  return piece;
}

// The text of target with the piece put in at column p.
std::string WithPiece(const std::string& target, const std::string& piece, int p) {
  std::string out = target;
  // A text that stops short of column p is filled up to p - 1: "AB" with p = 5 becomes "AB", two
  // blanks and the piece.
  if (static_cast<int>(out.size()) < p) {
    out.resize(static_cast<size_t>(p - 1), ' ');
    out += piece;
  } else {
    // If p falls on the second byte of a double-byte character, the piece goes in front of the
    // whole character: for one in columns 4 and 5, p = 5 inserts at column 4. The rest of the line
    // moves right and nothing is overwritten.
    const int at = CharClass(target, p) == 2 ? p - 1 : p;
    out.insert(static_cast<size_t>(at - 1), piece);
  }
  return out;
}

// The existing file's bytes (false when it cannot be read).
bool ReadWhole(const std::string& path, std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char b[4096];
  size_t n;
  while ((n = std::fread(b, 1, sizeof b, f)) > 0) bytes.append(b, n);
  // fread gives 0 at the end of the file and on an error alike. Only ferror tells them apart, and
  // an append must not go on with half of the old text.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

// Copies the marked lines behind the last line, marks the copies and lets MoveBlock bring them to
// the cursor, so the original lines stay where they are.
void CopyBlock(EditorCore& ed) {
  TextBuffer& buf = ed.buf;
  if (!buf.BlockValid()) return;
  TextMarks& m = buf.marks;
  const int first = m.blockFirstLine, last = m.blockLastLine;
  const int count = buf.LineCount();
  // The block has last - first + 1 lines. With 95 of 100 lines used, a block of 5 still fits (4 >=
  // 5 is false) and one of 6 is refused.
  if (last - first >= buf.Capacity() - count) {
    buf.OutOfSpaceWarning();
    return;
  }
  const int c = ed.cur().line;
  // A cursor inside the block is no target. On the first line, or on the line after the last, the
  // copy is allowed.
  if (c > first && c <= last) return;
  for (int i = first; i <= last; ++i) {
    // A refused line (no memory) leaves the document as it was.
    if (!buf.SetLine(count + 1 + i - first, buf.Line(i))) return;
  }
  m.blockFirstLine = count + 1;
  m.blockLastLine = count + 1 + last - first;
  // The count is raised only after every copy is stored, and before MoveBlock, which must find the
  // marked lines inside the document.
  buf.SetLineCount(count + 1 + last - first);
  buf.MoveBlock();
  buf.saved = false;
}

void DeleteBlock(EditorCore& ed, BlockState& state) {
  TextBuffer& buf = ed.buf;
  Console& con = ed.con;
  if (!buf.BlockValid() || buf.LineCount() >= buf.Capacity()) return;
  StatusMessage(con, 1, kDeleteQuestion);
  con.EraseEol();
  const int key = con.GetCommandKey();
  if (key == 'Y' || key == 'y') {
    TextMarks& m = buf.marks;
    // The document keeps a line.
    if (m.blockFirstLine == 1) {
      const int size = m.blockLastLine - m.blockFirstLine + 1;
      if (!buf.InsertLine(1, "")) return;
      m.blockFirstLine = 2;
      m.blockLastLine = 1 + size;
    }
    const int f = m.blockFirstLine;
    EditCursor& c = ed.cur();
    c.line = buf.LineCount() + 1;
    buf.MoveBlock();
    buf.SetLineCount(buf.LineCount() - (m.blockLastLine - m.blockFirstLine + 1));
    c.line = std::min(f, buf.LineCount());
    // Read after MoveBlock, when the marks give the parked place (8 and 10 in the example) and no
    // longer the old one.
    state.deletedFirst = m.blockFirstLine;
    state.deletedLast = m.blockLastLine;
    m.blockFirstLine = c.line;
    // The last line lies before the first, so the marks enclose no line.
    m.blockLastLine = c.line - 1;
  }
  con.CursorTo(1, 1);
  con.EraseEol();
  con.White();
}

bool UndeleteBlock(EditorCore& ed, BlockState& state) {
  if (!(state.deletedFirst > 0 && state.deletedLast > state.deletedFirst)) return false;
  TextBuffer& buf = ed.buf;
  buf.marks.blockFirstLine = state.deletedFirst;
  buf.marks.blockLastLine = state.deletedLast;
  // Raising the count takes the parked lines back into the document; MoveBlock then carries them
  // to the cursor, which need not be where they were deleted.
  buf.SetLineCount(state.deletedLast);
  buf.MoveBlock();
  // The record is used up, so a second undelete without a new delete returns false.
  state.deletedFirst = state.deletedLast = 0;
  return true;
}

void PasteColumns(EditorCore& ed, const ColumnBlock& cb) {
  TextBuffer& buf = ed.buf;
  const int B = cb.firstLine, E = cb.lastLine, b = cb.firstColumn, e = cb.lastColumn;
  const int c = ed.cur().line, p = ed.cur().column;
  if (B > E || b > e || B < 1) return;
  if (c >= 2 * E - B && c <= E) return;
  // Every target line must hold its piece before any line changes.
  for (int i = B, t = c; i <= E && t < buf.Capacity(); ++i, ++t) {
    const std::string piece = ColumnPiece(buf.Line(i), b, e);
    const std::string target = t <= buf.LineCount() ? buf.Line(t) : std::string();
    if (WithPiece(target, piece, p).size() > static_cast<size_t>(kLineMax)) {
      ed.con.Bell();
      return;
    }
  }
  for (int i = B, t = c; i <= E; ++i, ++t) {
    if (t >= buf.Capacity()) break;
    if (t > buf.LineCount() && !buf.InsertLine(t, "")) break;
    const std::string piece = ColumnPiece(buf.Line(i), b, e);
    if (!buf.SetLine(t, WithPiece(buf.Line(t), piece, p))) break;
  }
  buf.saved = false;
}

namespace {

// Line i of the block as it is written: tabs compressed when TabLen is set,
// cut to the block's columns, trailing blanks removed.
std::string WrittenBlockLine(const EditorCore& ed, int i) {
  const TextMarks& m = ed.buf.marks;
  std::string line = ed.buf.Line(i);
  if (ed.info.tabLen > 0) line = CompressTabs(line, ed.info.tabLen);
  const size_t from = static_cast<size_t>(m.blockFirstColumn - 1);
  line = from < line.size() ? line.substr(from, static_cast<size_t>(m.blockLastColumn - m.blockFirstColumn + 1))
                            : std::string();
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void PrintBlock(EditorCore& ed, const BlockPrinter& printer) {
  Console& con = ed.con;
  con.Write(kWriting);
  con.EraseEol();
  std::vector<std::string> lines;
  const TextMarks& m = ed.buf.marks;
  // The lines are collected as WriteBlock would write them, then handed to the printer in a single
  // call.
  for (int i = m.blockFirstLine; i <= m.blockLastLine; ++i) lines.push_back(WrittenBlockLine(ed, i));
  std::string error;
  if (!printer(lines, &error)) BlinkMessage(con, ed.clock, kRed, " " + VisibleSjis(error));
}

}  // namespace

void WriteBlock(EditorCore& ed, DocFileOps& ops, const BlockPrinter& printer) {
  TextBuffer& buf = ed.buf;
  Console& con = ed.con;
  if (!buf.BlockValid()) return;
  StatusMessage(con, 1, kWriteTo);
  con.EraseEol();
  std::string name = CutSJ(UpperSJ(PromptLine(con, "")), kWriteNameMax);
  if ((name == "LST" || name == "PRN") && printer) {
    PrintBlock(ed, printer);
  } else if (!name.empty() && name != "LST" && name != "PRN") {
    name = WithDefaultExtension(name);
    const std::string host = ops.HostPath(name);
    // A name not yet in use needs no question and counts as overwrite. For an existing file, any
    // key other than O or A leaves it alone.
    int answer = 'O';
    if (ops.KindOf(host) != DocFileOps::Kind::kNone) {
      while (con.KeyWaiting()) con.GetKey();
      StatusMessage(con, 1, name + std::string(kExisted));
      answer = Upper(con.GetCommandKey());
    }
    if (answer == 'O' || answer == 'A') {
      OutputFile out;
      bool ok = out.Open(host);
      if (ok && answer == 'A') {
        // Appending rewrites the file: the old bytes, a line break and then the block all go
        // through the same OutputFile.
        std::string old;
        ok = ReadWhole(host, old) && out.Write(old) && out.Write("\r\n");
      }
      con.Write(kWriting);
      con.EraseEol();
      const TextMarks& m = buf.marks;
      for (int i = m.blockFirstLine; ok && i <= m.blockLastLine; ++i) ok = out.Write(WrittenBlockLine(ed, i) + "\r\n");
      // Commit comes last and only if every write succeeded; any failure, its own included, leads
      // to Discard and the error message.
      ok = ok && out.Commit();
      if (!ok) {
        out.Discard();
        BlinkMessage(con, ed.clock, kRed, kDiskError);
      }
    }
  }
  con.CursorTo(1, 1);
  con.EraseEol();
}

namespace {

// What a command of the block menu works on.
struct BlockContext {
  EditorCore& ed;
  DocFiles& files;
  DocFileOps& ops;
  BlockState& state;
  const BlockPrinter& printer;
};

void ShowAgain(EditorCore& ed) { Reposition(ed, ed.cur().line, ed.cur().column); }

// The menu marks whole lines: the first column is set to 1 here and the last to kLineMax in
// MarkLast.
void MarkFirst(BlockContext& b) {
  b.ed.buf.marks.blockFirstLine = b.ed.cur().line;
  b.ed.buf.marks.blockFirstColumn = 1;
  Redraw(b.ed);
}
void MarkLast(BlockContext& b) {
  const EditCursor& c = b.ed.cur();
  b.ed.buf.marks.blockLastColumn = kLineMax;
  b.ed.buf.marks.blockLastLine = c.column == 1 ? c.line - 1 : c.line;
  Redraw(b.ed);
}
void Copy(BlockContext& b) {
  CopyBlock(b.ed);
  Redraw(b.ed);
}
void Move(BlockContext& b) {
  b.ed.buf.MoveBlock();
  Redraw(b.ed);
}
void Delete(BlockContext& b) {
  DeleteBlock(b.ed, b.state);
  b.ed.cur().line = std::min(b.ed.cur().line, b.ed.buf.LineCount());
  // The cursor may have gone up past the top of the view.
  if (b.ed.TopLine() < 1) ShowAgain(b.ed);
  else Redraw(b.ed);
}
void Undelete(BlockContext& b) {
  if (UndeleteBlock(b.ed, b.state)) Redraw(b.ed);
}
void Write(BlockContext& b) { WriteBlock(b.ed, b.ops, b.printer); }
void Read(BlockContext& b) {
  StatusMessage(b.ed.con, 1, kReadFrom);
  b.files.LoadFile("", 2);
  b.ed.cur().firstColumn = 1;
  b.ed.cur().screenComplete = false;
  ShowAgain(b.ed);
}
void Hide(BlockContext& b) {
  b.ed.blockHidden = !b.ed.blockHidden;
  ShowAgain(b.ed);
}
void Highlight(BlockContext& b) {
  // On a hidden block the key only shows it again; the highlighting is switched only while the
  // block is visible.
  if (b.ed.blockHidden) b.ed.blockHidden = false;
  else b.ed.blockHighlight = !b.ed.blockHighlight;
  ShowAgain(b.ed);
}
void ColumnsFirst(BlockContext& b) {
  b.state.columns.firstLine = b.ed.cur().line;
  b.state.columns.firstColumn = b.ed.cur().column;
  Redraw(b.ed);
}
void ColumnsLast(BlockContext& b) {
  const EditCursor& c = b.ed.cur();
  ColumnBlock& cb = b.state.columns;
  cb.lastLine = c.column == 1 ? c.line - 1 : c.line;
  // The cursor stands just behind the rectangle: column 10 makes 9 the last column, while column 1
  // means the line above up to its full width.
  cb.lastColumn = c.column == 1 ? kLineMax : c.column - 1;
  Redraw(b.ed);
}
void Paste(BlockContext& b) {
  PasteColumns(b.ed, b.state.columns);
  Redraw(b.ed);
}
void Save(BlockContext& b) {
  if (!b.ed.buf.IsEmpty()) b.files.SaveFile(b.ed.info.name);
}
void Leave(BlockContext&) {}  // the editor sees the key and hands back to the menu

struct BlockEntry {
  char letter;
  int control;  // 0: none
  void (*action)(BlockContext&);
};

const BlockEntry kBlockKeys[] = {
    {'B', 0x02, MarkFirst},    {'K', 0x0B, MarkLast}, {'C', 0x03, Copy},     {'V', 0x16, Move},
    {'Y', 0x19, Delete},       {'U', 0x15, Undelete}, {'W', 0x17, Write},    {'R', 0x12, Read},
    {'H', 0x08, Hide},         {'L', 0x0C, Highlight}, {'(', 0, ColumnsFirst}, {')', 0, ColumnsLast},
    {'A', 0x01, Paste},        {'S', 0x13, Save},     {'D', 0x04, Leave},
};

}  // namespace

int BlockMenu::Run(EditorCore& ed) {
  Console& con = ed.con;
  StatusMessage(con, 1, "^K");
  con.EraseEol();
  ed.help.HelpAfterIdle("Block", "^K", 1);
  const int key = Upper(con.NextKey());
  BlockContext b{ed, files_, ops_, state_, printer_};
  for (const BlockEntry& e : kBlockKeys) {
    // An entry matches by its letter or its control code. The test for 0 keeps a key code of 0
    // from matching the entries that have no control code.
    if (key != e.letter && (e.control == 0 || key != e.control)) continue;
    e.action(b);
    // The letter is returned even if the control key was pressed, so the caller sees 'B' for both.
    // A key without an entry comes back as typed, in upper case.
    return e.letter;
  }
  return key;
}

}  // namespace vm
