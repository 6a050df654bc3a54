// Reading the settings file (or a document's format file) line by line.
#include <cstdio>

#include "config/host_read.h"
#include "config/settings.h"
#include "platform/host_fs.h"
#include "platform/text_encoding.h"
#include "util/file_names.h"
#include "util/scan.h"
#include "util/sjis.h"

namespace vm {
namespace {

constexpr size_t kSettingsLineMax = 32;
constexpr size_t kDocumentNameMax = 32;
constexpr size_t kFontPathMax = 32;
constexpr size_t kEFileMax = 12;
constexpr size_t kFigPathMax = 40;
constexpr std::string_view kDefaultFile = "VQOPT.VM8";

bool Holds(std::string_view line, std::string_view key) { return PosStr(key, line) != 0; }

// The last character is a "\" of its own, not the trail byte of a two-byte
// character that happens to have the same code.
bool EndsInBackslash(std::string_view s) {
  return !s.empty() && s.back() == '\\' && CharClass(s, static_cast<int>(s.size())) != 2;
}

PaperCode PaperOf(std::string_view v, PaperCode current) {
  if (v == "B5") return kPaperB5;
  if (v == "A4") return kPaperA4;
  if (v == "A3Y") return kPaperA3Y;
  if (v == "B4Y") return kPaperB4Y;
  if (v == "B4T") return kPaperB4T;
  return current;
}

// Splits a byte stream into settings lines (each cut to 32 bytes) and
// applies the reading steps to each.
class SettingsLineReader {
 public:
  SettingsLineReader(PageSettings& s, std::string_view documentFirstLine)
      : s_(s), firstLine_(documentFirstLine) {}

  void Feed(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\n') {
        if (!afterCr_) EndLine();
        afterCr_ = false;
        continue;
      }
      afterCr_ = false;
      if (c == '\r') {
        EndLine();
        afterCr_ = true;
        continue;
      }
      if (line_.size() < kSettingsLineMax) line_ += c;
      open_ = true;
    }
  }

  void Finish() {
    if (open_) EndLine();
  }

 private:
  void EndLine() {
    ApplyLine(line_);
    line_.clear();
    open_ = false;
  }

  void ApplyLine(std::string line) {
    if (KeyText("Font", line)) {
      std::string path = line;
      if (!path.empty() && !EndsInBackslash(path)) path += '\\';
      s_.fontPath = Cut(path, kFontPathMax);
    }
    if (KeyText("Prn", line)) {
      s_.prn = line == "PR" ? kPrnPR : line == "NM" ? kPrnNM : kPrnVP;
    } else if (KeyText("Paper", line)) {
      s_.paper = PaperOf(line, s_.paper);
    } else if (Holds(line, "LM0=")) {
      s_.LM0 = static_cast<int16_t>(KeyInt("LM0", line, s_.LM0));
    }
    if (Holds(line, "LM1=")) s_.LM1 = static_cast<int16_t>(KeyInt("LM1", line, s_.LM1));
    if (Holds(line, "LM2=")) s_.LM2 = static_cast<int16_t>(KeyInt("LM2", line, s_.LM2));
    if (Holds(line, "PB=")) s_.PB = static_cast<int16_t>(KeyInt("PB", line, s_.PB));
    if (Holds(line, "VL=")) {
      int vl = KeyInt("VL", line, s_.VL);
      if (vl > 24) s_.imageDisplayOff = true;
      if (vl < 4) vl = 4;
      if (vl > 23) vl = 23;
      s_.VL = static_cast<int16_t>(vl);
    }
    if (Holds(line, "CRT=Dig8")) s_.crtDig8 = true;
    if (Holds(line, "Page head")) s_.pageNumberInHead = true;
    if (Holds(line, "Page rev")) {
      s_.pageNumberInHead = true;
      s_.mirrorMargins = true;
    }
    // The settings editor writes "Prn=" before "Paper=", so the printer is
    // known when the paper first becomes known.
    if (!defaultsReapplied_ && s_.paper != kPaperNone) {
      ApplyPrinterDefaults(s_);
      defaultsReapplied_ = true;
    }
    ApplyFormatKeys(s_, line, firstLine_);
    if (KeyText("EFile", line)) s_.eFile = Cut(line, kEFileMax);
    if (KeyText("Fig", line)) s_.figPath = Cut(line, kFigPathMax);
  }

  PageSettings& s_;
  std::string_view firstLine_;
  std::string line_;
  bool open_ = false;     // bytes of an unfinished line were seen
  bool afterCr_ = false;  // the previous byte was CR (CR LF is one line end)
  bool defaultsReapplied_ = false;
};

// Reads a host file through the settings reader; false if it cannot be opened.
bool ReadSettingsFile(PageSettings& s, const std::string& hostPath, std::string_view firstLine) {
  std::FILE* f = config_detail::OpenForReading(hostPath.c_str());
  if (f == nullptr) return false;
  std::fclose(f);
  // A format file a user wrote may be UTF-8; a character without a
  // Shift-JIS form is reported and the file counts as missing.
  std::string text;
  if (!ReadDataTextFile(hostPath, text)) return false;
  SettingsLineReader reader(s, firstLine);
  reader.Feed(text);
  reader.Finish();
  return true;
}

}  // namespace

void ReadSettingsText(PageSettings& s, std::string_view bytes, std::string_view documentFirstLine) {
  SettingsLineReader reader(s, documentFirstLine);
  reader.Feed(bytes);
  reader.Finish();
}

std::string FormatFileName(std::string_view documentName) {
  // The capacity is that of the name itself. A directory in front of it (the
  // host path a user typed) is kept whole: cut, a document in a deep
  // directory would silently be formatted with the default settings instead
  // of its own format file.
  size_t nameStart = 0;
  for (size_t i = 0; i < documentName.size();) {
    const unsigned char b = static_cast<unsigned char>(documentName[i]);
    if (IsLead(b)) {
      i += 2;
      continue;
    }
    if (b == '/') break;  // the option tail
    if (b == '\\' || b == ':') nameStart = i + 1;
    ++i;
  }
  std::string name(documentName.substr(0, nameStart));
  name += documentName.substr(nameStart, kDocumentNameMax);
  return MakeFileName(name, "FM8", kDefaultFile);
}

SettingsLoad LoadSettings(PageSettings& s, const SettingsSource& src) {
  SettingsLoad r;
  ApplySettingsDefaults(s);
  const std::string name = FormatFileName(src.documentName);
  bool read = ReadSettingsFile(s, hostfs::ToHostPath(name), src.documentFirstLine);
  if (!read) read = ReadSettingsFile(s, hostfs::ResolveIn(src.homeDir, kDefaultFile), src.documentFirstLine);
  r.formatFileRead = read;
  r.widthTableRead = LoadWidthTable(s, src.homeDir, &r.widthTablePath);
  SaveSettings(s);
  r.fontPath = s.fontPath;
  return r;
}

}  // namespace vm
