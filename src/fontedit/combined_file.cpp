/*
 * Gathers the glyph files of a directory into one file of consecutive records. BuildCombinedFile
 * asks for the output name, collects the input names with CombinedNames and hands both to
 * WriteCombinedFile, which does the work without touching the screen. That function reports each
 * step through an optional CombinedProgress, for which ConsoleProgress writes the messages.
 */
#include "fontedit/combined_file.h"

#include <cstdio>

#include "fontedit/editor_screen.h"
#include "fontedit/fontedit_messages.h"
#include "fonts/chr_file.h"
#include "fonts/glyph_image.h"
#include "platform/host_fs.h"
#include "platform/line_input.h"
#include "util/visible_text.h"

namespace vm {

namespace {

constexpr size_t kNamesMax = 512;
constexpr size_t kOutputMax = 64;

bool IsChr(const std::string& n) {
  // Without this test the subtraction below would wrap around for names shorter than four
  // characters.
  if (n.size() < 4) return false;
  std::string ext = n.substr(n.size() - 4);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".chr";
}

std::string Number3(int j) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3d", j);
  return buf;
}

// Load and Save begin with "\r" and have equal width, so each message overwrites the one before.
// The skip message instead follows the name that Loading left on the line, and waits for a key so
// that it can be read.
class ConsoleProgress : public CombinedProgress {
 public:
  explicit ConsoleProgress(FontEditContext& ctx) : ctx_(ctx) {}
  void Loading(int j, const std::string& name) override { ctx_.con.Write("\r" + Number3(j) + " Load " + VisibleSjis(name)); }
  void Saved(int j, const std::string& name) override { ctx_.con.Write("\r" + Number3(j) + " Save " + VisibleSjis(name)); }
  void Skipped(int, const std::string&) override {
    ctx_.con.Write(" : Disk Error Skipped.");
    ctx_.WaitKey();
  }

 private:
  FontEditContext& ctx_;
};

}  // namespace

std::vector<std::string> CombinedNames(const std::string& dosDir) {
  std::vector<hostfs::DirEntry> entries;
  std::vector<std::string> names;
  hostfs::ListDir(dosDir, entries, false);
  for (const hostfs::DirEntry& e : entries) {
    if (e.isDir || !IsChr(e.name)) continue;
    // The limit counts glyph files only, since directories and other files were passed over before
    // it.
    if (names.size() == kNamesMax) break;
    names.push_back(e.name);
  }
  return names;
}

// The records are collected in memory and written in one go at the end, so an unreadable glyph
// costs only its own record. With no names the output is still written, with no records in it.
CombinedResult WriteCombinedFile(const std::string& dosDir, const std::vector<std::string>& names,
                                 const std::string& outputDos, CombinedProgress* progress) {
  CombinedResult result;
  std::string bytes;
  for (size_t i = 0; i < names.size(); ++i) {
    const int j = int(i) + 1;
    const std::string& name = names[i];
    if (progress) progress->Loading(j, name);
    std::vector<uint8_t> image;
    // A record that the word processor's load buffer cannot take would
    // stop its reading of the whole file there: such a glyph is skipped.
    const ChrRead r = ReadChrFile(hostfs::ToHostPath(dosDir + "\\" + name), image);
    if (r != ChrRead::kOk || image.size() > kLoadBufferBytes) {
      ++result.skipped;
      if (progress) progress->Skipped(j, name);
      continue;
    }
    // At this point the record only joins the buffer; whether the file was really written is known
    // from result.written.
    if (progress) progress->Saved(j, name);
    // "A.B.chr" gets the record name "A", because the cut is at the first ".".
    AppendFontRecord(bytes, name.substr(0, name.find('.')), image.data(), image.size());
    ++result.records;
  }
  result.written = WriteFileReplacing(hostfs::ToHostPath(outputDos), bytes) == FileWrite::kOk;
  return result;
}

void BuildCombinedFile(FontEditContext& ctx) {
  Console& con = ctx.con;
  con.CursorTo(1, EditorScreen::kCombinedRow);
  con.EraseEos();
  con.LineEnd();
  con.Green();
  con.Write("Output : ");
  con.White();
  std::string output = ctx.DirPath() + "\\FONT";
  int last = 0;
  LineInput(con, output, last);
  // Any key but CR gives the command up before a file is read or written.
  if (last != '\r') return;
  if (output.size() > kOutputMax) output.resize(kOutputMax);
  con.LineEnd();
  con.Write("Scanning");
  const std::vector<std::string> names = CombinedNames(ctx.DirPath());
  con.LineEnd();
  con.Write(fontedit_msg::kCombining);
  con.LineEnd();
  ConsoleProgress progress(ctx);
  const CombinedResult r = WriteCombinedFile(ctx.DirPath(), names, output, &progress);
  // Wipes the last progress message, which has no line end after it, so the outcome takes its
  // place.
  con.Write("\r");
  con.EraseEol();
  con.Write(r.written ? "*** OK *** " : fontedit_msg::kWriteError);
  con.Write(" Press [ESC] ");
  ctx.WaitKey();
  con.CursorTo(1, EditorScreen::kCombinedRow);
  con.EraseEos();
}

}  // namespace vm
