#include "editor/block_menu.h"

#include <algorithm>
#include <cstdio>

#include "editor/edit_view.h"
#include "platform/interaction.h"
#include "platform/output_file.h"
#include "util/sjis.h"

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
  if (static_cast<size_t>(from - 1) < text.size()) piece = std::string(text.substr(static_cast<size_t>(from - 1), width));
  if (!piece.empty() && CharClass(text, from) == 2) piece[0] = ' ';
  if (piece.size() == width && CharClass(text, to) == 1) piece.back() = ' ';
  piece.resize(width, ' ');
  return piece;
}

// The text of target with the piece put in at column p.
std::string WithPiece(const std::string& target, const std::string& piece, int p) {
  std::string out = target;
  if (static_cast<int>(out.size()) < p) {
    out.resize(static_cast<size_t>(p - 1), ' ');
    out += piece;
  } else {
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
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

void CopyBlock(EditorCore& ed) {
  TextBuffer& buf = ed.buf;
  if (!buf.BlockValid()) return;
  TextMarks& m = buf.marks;
  const int first = m.blockFirstLine, last = m.blockLastLine;
  const int count = buf.LineCount();
  if (last - first >= buf.Capacity() - count) {
    buf.OutOfSpaceWarning();
    return;
  }
  const int c = ed.cur().line;
  if (c > first && c <= last) return;
  for (int i = first; i <= last; ++i) {
    // A refused line (no memory) leaves the document as it was.
    if (!buf.SetLine(count + 1 + i - first, buf.Line(i))) return;
  }
  m.blockFirstLine = count + 1;
  m.blockLastLine = count + 1 + last - first;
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
    state.deletedFirst = m.blockFirstLine;
    state.deletedLast = m.blockLastLine;
    m.blockFirstLine = c.line;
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
  buf.SetLineCount(state.deletedLast);
  buf.MoveBlock();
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

void WriteBlock(EditorCore& ed, DocFileOps& ops) {
  TextBuffer& buf = ed.buf;
  Console& con = ed.con;
  if (!buf.BlockValid()) return;
  StatusMessage(con, 1, kWriteTo);
  con.EraseEol();
  std::string name = CutSJ(UpperSJ(PromptLine(con, "")), kWriteNameMax);
  if (!name.empty() && name != "LST" && name != "PRN") {
    name = WithDefaultExtension(name);
    const std::string host = ops.HostPath(name);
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
        std::string old;
        ok = ReadWhole(host, old) && out.Write(old) && out.Write("\r\n");
      }
      con.Write(kWriting);
      con.EraseEol();
      const TextMarks& m = buf.marks;
      for (int i = m.blockFirstLine; ok && i <= m.blockLastLine; ++i) {
        std::string line = buf.Line(i);
        if (ed.info.tabLen > 0) line = CompressTabs(line, ed.info.tabLen);
        const size_t from = static_cast<size_t>(m.blockFirstColumn - 1);
        line = from < line.size() ? line.substr(from, static_cast<size_t>(m.blockLastColumn - m.blockFirstColumn + 1))
                                  : std::string();
        while (!line.empty() && line.back() == ' ') line.pop_back();
        ok = out.Write(line) && out.Write("\r\n");
      }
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

int BlockMenu::Run(EditorCore& ed) {
  Console& con = ed.con;
  EditCursor& c = ed.cur();
  TextMarks& m = ed.buf.marks;
  StatusMessage(con, 1, "^K");
  con.EraseEol();
  ed.help.HelpAfterIdle("Block", "^K", 1);
  const int key = Upper(con.NextKey());
  switch (key) {
    case 'B': case 0x02:
      m.blockFirstLine = c.line;
      m.blockFirstColumn = 1;
      Redraw(ed);
      break;
    case 'K': case 0x0B:
      m.blockLastColumn = kLineMax;
      m.blockLastLine = c.column == 1 ? c.line - 1 : c.line;
      Redraw(ed);
      break;
    case 'C': case 0x03:
      CopyBlock(ed);
      Redraw(ed);
      break;
    case 'V': case 0x16:
      ed.buf.MoveBlock();
      Redraw(ed);
      break;
    case 'Y': case 0x19:
      DeleteBlock(ed, state_);
      c.line = std::min(c.line, ed.buf.LineCount());
      Redraw(ed);
      break;
    case 'U': case 0x15:
      if (UndeleteBlock(ed, state_)) Redraw(ed);
      break;
    case 'W': case 0x17:
      WriteBlock(ed, ops_);
      break;
    case 'R': case 0x12:
      StatusMessage(con, 1, kReadFrom);
      files_.LoadFile("", 2);
      c.firstColumn = 1;
      c.screenComplete = false;
      Reposition(ed, c.line, c.column);
      break;
    case 'H': case 0x08:
      ed.blockHidden = !ed.blockHidden;
      Reposition(ed, c.line, c.column);
      break;
    case 'L': case 0x0C:
      if (ed.blockHidden) ed.blockHidden = false;
      else ed.blockHighlight = !ed.blockHighlight;
      Reposition(ed, c.line, c.column);
      break;
    case '(':
      state_.columns.firstLine = c.line;
      state_.columns.firstColumn = c.column;
      Redraw(ed);
      break;
    case ')':
      if (c.column == 1) {
        state_.columns.lastLine = c.line - 1;
        state_.columns.lastColumn = kLineMax;
      } else {
        state_.columns.lastLine = c.line;
        state_.columns.lastColumn = c.column - 1;
      }
      Redraw(ed);
      break;
    case 'A': case 0x01:
      PasteColumns(ed, state_.columns);
      Redraw(ed);
      break;
    case 'S': case 0x13:
      if (!ed.buf.IsEmpty()) files_.SaveFile(ed.info.name);
      break;
    case 0x04:
      return 'D';
    default:
      break;
  }
  return key;
}

}  // namespace vm
