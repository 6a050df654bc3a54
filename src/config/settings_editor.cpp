/*
 * Loads a format file into an array of strings, lets the user edit these row by row on the
 * console, and writes them back as text. The table of rows ties the steps together: one index
 * selects a label, a key, a default and a form value, and the line of the file follows from it.
 * SettingsEditor runs the whole sequence: find the path, load, draw, edit, then resolve the save
 * path and write. Edits stay in the form until RET on the last row, so leaving earlier touches no
 * file.
 */
#include "config/settings_editor.h"


#include <vector>

#include "config/settings.h"
#include "platform/host_fs.h"
#include "platform/line_input.h"
#include "platform/output_file.h"
#include "util/file_names.h"
#include "util/sjis.h"

namespace vm {
namespace {

// One row of the form. Its index in kRows is also the index of its value in a SettingsForm.
struct Row {
  const char* label;
  const char* key;  // "" for rows 1 and 23
  const char* value;
};

// The order is part of the file format: row i is written as line i and read back from there, so a
// moved or inserted row misreads existing files. "Prn=" has to stay ahead of "Paper=", because the
// settings reader applies the printer defaults once, when the paper becomes known. Literals are
// split as in "\x83""C" because a hex escape swallows every hex digit after it.
const Row kRows[kSettingsRows] = {
    {"\x8f\x91 \x8e\xae \x83t \x83@ \x83""C \x83\x8b ", "", ""},                   // 書 式 フ ァ イ ル
    {"\x83t \x83H \x83\x93 \x83g \x83p \x83X ", "Font=", ""},                     // フ ォ ン ト パ ス
    {"\x83v\x83\x8a\x83\x93\x83^(VP/NM/PR)", "Prn=", "VP"},                     // プリンタ(VP/NM/PR)
    {"\x94\xbb (B5/A4/B4Y/B4T)", "Paper=", "B5"},                              // 判 (B5/A4/B4Y/B4T)
    {"\x8d\xb6\x83}\x81[\x83W\x83\x93(B5A4\x97p)", "LM0=", "0"},                // 左マージン(B5A4用)
    {"\x81@\x81@\x81V    L(Y,T\x97p)", "LM1=", "0"},                          // 　　〃    L(Y,T用)
    {"\x81@  \x81V    R( \x81V  )", "LM2=", "*"},                              // 　  〃    R( 〃  )
    {"\x8f\xe3 \x97] \x94\x92\x81i\x83h\x83""b\x83g\x81j", "US=", "0"},          // 上 余 白（ドット）
    {"\x8d\xb6 \x97] \x94\x92\x81i\x83J\x83\x89\x83\x80\x81j", "LM=", "0"},      // 左 余 白（カラム）
    {"\x83y \x81[ \x83W \x8f\x89 \x8a\xfa \x89\xbb ", "PB=", "0"},              // ペ ー ジ 初 期 化
    {"\x8ds\x81@ \x8a\xd4 \x81i\x83h\x83""b\x83g\x81j", "LI=", "18"},            // 行　 間 （ドット）
    {"\x8ds\x81@ \x8d\x82 \x81i\x81@\x81V\x81@\x81j", "LH=", "0"},              // 行　 高 （　〃　）
    {"\x8a\xbf\x8e\x9a\x91S\x8ap\x8bL\x8d\x86\x95\x9d(\x81V)", "KW=", "30"},     // 漢字全角記号幅(〃)
    {"ASCII(EMode)\x95\x9d(\x81V)", "EW=", "16"},                               // ASCII(EMode)幅(〃)
    {"  \x81V (Propo)Table ", "EFile=", "EWIDTH.VP"},                           //   〃 (Propo)Table
    {"\x83y\x81[\x83W \x95\x9d (*/\xc4\xde\xaf\xc4)", "PW=", "*"},               // ページ 幅 (*/ﾄﾞｯﾄ)
    {"  \x81V  \x8d\x82\x82\xb3(*/ \x81V )", "PH=", "*"},                       //   〃  高さ(*/ 〃 )
    {"  \x81V  \x8ds\x90\x94(\x90\xa7\x8c\xc0\x92l)", "PL=", "*"},              //   〃  行数(制限値)
    {"Syntax ver(578{E})", "Syntax=", "8"},                                     // Syntax ver(578{E})
    {"\x83""C\x83\x81\x81[\x83W \x95\\\x8e\xa6\x8b\xab\x8a""E ", "VL=", "15"},    // イメージ 表示境界
    {"\x82""b\x82q\x82s\x8e\xed\x95\xca(*/Dig8)", "CRT=", "*"},                // ＣＲＴ種別(*/Dig8)
    {"\x90} \x8c` \x82\xcc \x97""D\x90\xe6\x83p\x83X ", "Fig=", ""},            // 図 形 の 優先パス
    {"\x8dX \x90V : press RET.", "", ""},                                      // 更 新 : press RET.
};

constexpr char kTitle[] =
    "<< \x97\xa7\x82\xbf\x8f\xe3\x82\xb0\x8f\xf0\x8c\x8f\x82\xcc\x90\xdd\x92\xe8 (Ver.8) >>";  // 立ち上げ条件の設定
constexpr char kDone[] = "\x8dX\x90V\x82\xf0\x8a\xae\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81""D";  // 更新を完了しました．
constexpr char kWriteError[] =
    "\x83""f\x83""B\x83X\x83N\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x83G\x83\x89\x81[\x81""D";  // ディスク書き込みエラー．
constexpr char kCancelled[] = "\x8dX\x90V\x82\xcd\x92\x86\x8e~\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81""D";  // 更新は中止しました．
constexpr char kDefaultFile[] = "VQOPT.VM8";

constexpr int kCtrlC = 0x03, kCtrlE = 0x05, kLf = 0x0A, kCtrlK = 0x0B, kCr = 0x0D, kCtrlU = 0x15, kCtrlX = 0x18,
              kEsc = 0x1B;

// dir and name with a "\" between them unless dir ends in ":" or "\".
std::string Join(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // An empty dir gives the bare name; a "\" in front would make it a path from the root.
  if (!out.empty() && out.back() != ':' && out.back() != '\\') out += '\\';
  return out + std::string(name);
}

// Byte index where the file part of a system path begins.
size_t FilePartStart(std::string_view path) {
  size_t start = 0;
  // Steps over both bytes of a two-byte character, whose trail byte can have the code of "\".
  // "C:\WORK\A.FM8" gives 8; a path without separators gives 0.
  for (size_t i = 0; i < path.size(); i += IsLead(static_cast<unsigned char>(path[i])) ? 2 : 1)
    if (path[i] == '\\' || path[i] == ':') start = i + 1;
  return start;
}

// A ":" at any place is enough, so "A:X.FM8" counts as absolute and gets no directory in front.
bool IsAbsolute(std::string_view path) { return PosChar(':', path) > 0 || (!path.empty() && path[0] == '\\'); }

std::string HomeDos(const std::string& homeDir) {
  std::string dos;
  if (hostfs::HostToDos(homeDir, dos)) return dos;
  return homeDir;  // the host layer takes "/" between directories too
}

// The lines of a file, each cut to max bytes (CR LF, LF or CR ends a line).
std::vector<std::string> ReadLines(const std::string& hostPath, size_t count, size_t max) {
  std::vector<std::string> lines;
  std::string bytes;
  // An unreadable file gives no lines, which leaves the caller's defaults standing.
  if (!hostfs::ReadHostFile(hostPath, bytes)) return lines;
  std::string line;
  for (size_t i = 0; i < bytes.size() && lines.size() < count; ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      // CR LF taken as two ends would add an empty line and shift all later lines to the wrong
      // rows.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.push_back(CutSJ(line, max));
      line.clear();
    } else {
      line += c;
    }
  }
  // Keeps a last line that has no line end.
  if (!line.empty() && lines.size() < count) lines.push_back(CutSJ(line, max));
  return lines;
}

}  // namespace

std::string SettingsFormPath(const SettingsPlaces& places) {
  const std::string name = FormatFileName(places.settingsName);
  if (hostfs::FileExists(name)) return IsAbsolute(name) ? name : Join(places.currentDir, name);
  return Join(HomeDos(places.homeDir), kDefaultFile);
}

SettingsForm LoadSettingsForm(std::string_view path) {
  SettingsForm form;
  // Defaults go in first, so a row keeps its own when its line is absent or lacks the key.
  for (int i = 0; i < kSettingsRows; ++i) form[static_cast<size_t>(i)] = kRows[i].value;
  form[0] = std::string(path);
  const std::vector<std::string> lines = ReadLines(hostfs::ToHostPath(path), 21, kSettingsValueMax);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Lines match rows by position: line index 0 belongs to row index 1, "Font=". A key standing
    // on another row's line is not picked up.
    const Row& row = kRows[i + 1];
    const std::string_view key = row.key;
    // "Paper=A4" drops the 6 bytes of the key and gives "A4". A key with nothing after it gives an
    // empty value, not the default.
    if (lines[i].find(key) != std::string::npos) form[i + 1] = lines[i].substr(std::min(key.size(), lines[i].size()));
  }
  return form;
}

std::string SettingsFormText(const SettingsForm& form) {
  std::string text;
  // Leaves out index 0 (the path) and index 22 (the save row), which have no key.
  for (int i = 1; i <= 21; ++i) {
    text += kRows[i].key;
    text += form[static_cast<size_t>(i)];
    text += "\r\n";
  }
  return text;
}

std::string SettingsSavePath(const SettingsForm& form, const SettingsPlaces& places) {
  std::string path = form[0];
  if ((path.empty() || PosChar('*', path) > 0) && !places.settingsName.empty())
    path = IsAbsolute(places.settingsName) ? places.settingsName : Join(places.currentDir, places.settingsName);
  if (PosStr(kDefaultFile, path) == 0) {
    // The extension goes on the file part: a "." or "/" in a directory
    // name must not cut the path short (it would name another file).
    const size_t start = FilePartStart(path);
    // For "C:\A.B\DOC" start is 7: "C:\A.B\" is kept as it is and "DOC" alone gets the extension.
    path = path.substr(0, start) + MakeFileName(std::string_view(path).substr(start), "FM8", kDefaultFile);
  }
  return path;
}

bool WriteSettingsFile(std::string_view path, const std::string& text) {
  const std::string host = hostfs::ToHostPath(path);
  std::string error;
  // A path without a host form fails before anything is written. The error text is dropped, since
  // the form shows one fixed message.
  return !host.empty() && ReplaceFileContents(host, text, error);
}

SettingsEditResult SettingsEditor(Console& con, const SettingsPlaces& places) {
  SettingsForm form = LoadSettingsForm(SettingsFormPath(places));

  con.Write("\x1b[32;7m");
  con.Write(kTitle);
  con.LineEnd();
  con.Write("\x1b[0m");
  con.Write("\x1b[37m");
  const int firstRow = con.Screen().CursorRow();
  for (int i = 0; i < kSettingsRows; ++i) {
    // The line end comes before each row but the first, so the cursor finishes on the last row and
    // lastRow is that row.
    if (i > 0) con.LineEnd();
    con.Write(" ");
    con.Write(kRows[i].label);
    con.Write("    ");
    con.Write(form[static_cast<size_t>(i)]);
    con.EraseEol();
  }
  const int lastRow = con.Screen().CursorRow();
  con.Write("\r");
  // Goes back up to the first row, one row for each step.
  for (int r = lastRow; r > firstRow; --r) con.Write("\x0b");

  int row = 0;
  bool save = false;
  for (;;) {
    // Repeats the blank, label and four blanks of the first drawing, so the value keeps its
    // column.
    con.Write("\r ");
    con.Write("\x1b[33;7m");
    con.Write(kRows[row].label);
    con.Write("\x1b[0m");
    con.Write("    ");
    int key = 0;
    LineInput(con, form[static_cast<size_t>(row)], key);
    form[static_cast<size_t>(row)] = CutSJ(form[static_cast<size_t>(row)], kSettingsValueMax);
    if (key == kCtrlC || key == kEsc) break;
    // Skips the plain redraw below, because the same row is highlighted again at once.
    if (key == kCtrlU) continue;
    // Takes the highlight off before the cursor can leave the row.
    con.Write("\r ");
    con.Write(kRows[row].label);
    // Has to come before the general RET case, which does nothing on the last row. LF and ^X there
    // do not save.
    if (key == kCr && row == kSettingsRows - 1) {
      save = true;
      break;
    }
    if (key == kCr || key == kLf || key == kCtrlX) {
      if (row < kSettingsRows - 1) {
        con.LineEnd();
        ++row;
      }
    } else if (key == kCtrlE || key == kCtrlK) {
      if (row > 0) {
        con.Write("\r\x0b");
        --row;
      }
    }
  }

  SettingsEditResult result = SettingsEditResult::kCancelled;
  const char* message = kCancelled;
  if (save) {
    const std::string path = SettingsSavePath(form, places);
    if (WriteSettingsFile(path, SettingsFormText(form))) {
      result = SettingsEditResult::kSaved;
      message = kDone;
    } else {
      result = SettingsEditResult::kWriteError;
      message = kWriteError;
    }
  } else {
    while (con.Screen().CursorRow() <= lastRow && con.Screen().CursorRow() < TextScreen::kRows) con.LineEnd();
  }
  // After a save the cursor is still on the last row, so this line end takes it below the form.
  // After a cancel the loop above has already moved it down, stopping at the bottom of the screen,
  // where the cursor row can grow no further.
  con.Write("\r\n");
  con.Write(message);
  con.LineEnd();
  return result;
}

}  // namespace vm
