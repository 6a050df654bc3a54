// Test support for the line output, page composition and print job tests:
// a formatter over fake glyphs (layout_test_support.h) and a painter that
// draws every glyph as a filled block, a console with scripted keys, a
// printer that keeps the job's bytes, a temporary home directory with a
// settings file, and a readable, lossless dump of printer streams.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../layout/layout_test_support.h"
#include "config/settings.h"
#include "draw/draw_tree.h"
#include "format/print_job.h"
#include "format/screen_device.h"
#include "graphics/drawing.h"
#include "platform/char_patterns.h"
#include "platform/console.h"
#include "platform/host_fs.h"
#include "platform/printer_port.h"

namespace vm::output_test {

// Character patterns that are all blank.
class BlankPatterns : public CharPatternSource {
 public:
  bool GetPattern(uint16_t code, CharPattern& out) override {
    BlankPattern(code, out);
    return true;
  }
};

// Every glyph a filled block of its fake size (FakeGlyphs), every character
// of a text a block of its cell (in the current colour, so printer-font
// characters stay out of the printed plane).
class BlockPainter : public GlyphPainter {
 public:
  BlockPainter(Drawing& d, layout_test::FakeGlyphs& g) : d_(d), g_(g) {}
  bool DrawGlyph(std::string_view name, int size, int x, int y, int, int& w, int& h, std::string& err) override {
    if (!GlyphSize(name, size, w, h, err)) return false;
    Block(x, y, w, h);
    return true;
  }
  bool GlyphSize(std::string_view name, int size, int& w, int& h, std::string& err) override {
    if (name.size() == 3 && (name[0] == 'I' || name[0] == 'T')) {
      const int c = std::stoi(std::string(name.substr(1)), nullptr, 16);
      return g_.CharGlyph(static_cast<unsigned char>(c), name[0] == 'T', size, w, h, err);
    }
    return g_.NamedGlyph(name, size, w, h, err);
  }
  void DrawText(int x, int y, std::string_view text, int size, int) override {
    const int cell = layout_test::FakeCell(size);
    int n = 0;
    for (size_t i = 0; i < text.size(); i += IsLead(static_cast<unsigned char>(text[i])) ? 2 : 1) ++n;
    Block(x, y + 2, n * cell - 2, cell - 4);
  }
  int blocks = 0;

 private:
  void Block(int x, int y, int w, int h) {
    ++blocks;
    if (w <= 1 || h <= 1) return;
    d_.Device().SetFillStyle(GraphicsDevice::kSolidFill, d_.CurrentColour());
    d_.Bar(x + 1, y, x + w - 2, y + h - 2);
  }
  Drawing& d_;
  layout_test::FakeGlyphs& g_;
};

// Keys from a script; when it is empty, a wait for a key gets ESC and is
// counted (so a test sees waits it did not expect instead of hanging).
class KeyScript : public ConsoleBackend {
 public:
  void Write(std::string_view bytes) override { out.append(bytes); }
  bool PollKey(KeyEvent& ev) override {
    ++polls;
    if (keys.empty()) return false;
    const int k = keys.front();
    if (k < 0) {  // -1: no key for this poll
      keys.pop_front();
      return false;
    }
    keys.pop_front();
    ev.ch = static_cast<uint8_t>(k);
    ev.scan = 0;
    return true;
  }
  KeyEvent WaitKey() override {
    KeyEvent ev;
    while (!keys.empty()) {
      if (PollKey(ev)) {
        ++waitsAnswered;
        return ev;
      }
    }
    ++waitsUnanswered;
    ev.ch = 0x1B;
    return ev;
  }
  void Type(std::string_view s) {
    for (char c : s) keys.push_back(static_cast<unsigned char>(c));
  }
  std::string out;
  std::deque<int> keys;
  int polls = 0;
  int waitsAnswered = 0;
  int waitsUnanswered = 0;
};

// A port whose bytes the test keeps; it can be told to fail after n bytes.
class KeptPort : public PrinterPort {
 public:
  explicit KeptPort(std::string& sink, long failAfter = -1) : sink_(sink), failAfter_(failAfter) {}
  bool EndJob() override {
    ++ends;
    return !Failed();
  }
  int ends = 0;

 protected:
  void Accept(const char* data, size_t n) override {
    if (failAfter_ >= 0 && static_cast<long>(sink_.size() + n) > failAfter_) {
      Fail("Printer stopped", "the printer took no more bytes");
      return;
    }
    sink_.append(data, n);
  }

 private:
  std::string& sink_;
  long failAfter_;
};

class KeptPrinter : public PrinterOutput {
 public:
  std::unique_ptr<PrinterPort> OpenJob(const PageSettings& s) override {
    ++opened;
    family = s.prn;
    return std::make_unique<KeptPort>(bytes, failAfter);
  }
  std::string bytes;
  long failAfter = -1;
  int opened = 0;
  PrnFamily family = kPrnVP;
};

// A home directory of its own with a settings file and an empty width table.
class TempHome {
 public:
  explicit TempHome(const std::string& settingsText) {
    char tmpl[] = "/tmp/vm_output_XXXXXX";
    dir_ = mkdtemp(tmpl);
    Write("VQOPT.VM8", settingsText);
    Write("EWIDTH.DAT", "");
  }
  ~TempHome() { std::filesystem::remove_all(dir_); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string Path() const { return dir_ + "/"; }

 private:
  std::string dir_;
};

// The settings text of a printer family and paper, and more lines.
inline std::string SettingsText(const std::string& prn, const std::string& paper, const std::string& more = "") {
  std::string t = "Prn=" + prn + "\r\nPaper=" + paper + "\r\nSyntax=8\r\n";
  std::istringstream in(more);
  std::string line;
  while (std::getline(in, line, ';')) {
    if (!line.empty()) t += line + "\r\n";
  }
  return t;
}

// One formatter with its fakes, for a whole test.
struct Rig {
  explicit Rig(const std::string& settingsText)
      : home(settingsText), screen(patterns), painter(screen.Draw(), glyphs) {
    screen.Start();
    console = std::make_unique<Console>(keys);
    f = std::make_unique<Formatter>(*console, screen, glyphs, painter, budget, home.Path());
    f->printer = &printer;
    f->job.automatic = true;
    f->job.paperPrompt = false;
    f->StartUp();
  }

  // Runs a job over the lines (UTF-8, converted to Shift-JIS).
  PrintJobResult Run(const std::vector<std::string>& utf8Lines, const std::string& options, int scale = 1) {
    std::vector<std::string> sjis;
    for (const std::string& l : utf8Lines) sjis.push_back(hostfs::Utf8ToSjis(l));
    return RunRaw(sjis, options, scale);
  }
  // The same over Shift-JIS lines as they are.
  PrintJobResult RunRaw(const std::vector<std::string>& lines, const std::string& options, int scale = 1) {
    doc.lines() = lines;
    printer.bytes.clear();
    screen.Draw().SetScale(scale);
    PrintJobRequest rq;
    rq.document = &doc;
    rq.firstLine = 1;
    rq.lastLine = doc.LineCount();
    rq.options = options;
    return PrintJob(*f, rq);
  }

  TempHome home;
  BlankPatterns patterns;
  ScreenDevice screen;
  layout_test::FakeGlyphs glyphs;
  BlockPainter painter;
  MemoryBudget budget{MemoryBudget::kDefaultBytes};
  KeyScript keys;
  std::unique_ptr<Console> console;
  KeptPrinter printer;
  VectorDocument doc;
  std::unique_ptr<Formatter> f;
};

// A lossless, readable dump of a printer stream: a new line before every
// ESC, FS and SUB and after every LF; printable ASCII as itself, "<" as
// <3C>, other bytes as <NN> (or their names); the data of a bit-image band
// as rows of hex, 24 bytes (8 dot columns) a row, a blank band's data as
// "<n zero bytes>"; the binary arguments of ESC/P commands as (n).
inline std::string DumpStream(const std::string& bytes, PrnFamily family) {
  std::ostringstream out;
  auto name = [](unsigned char c) -> std::string {
    switch (c) {
      case 0x1B: return "<ESC>";
      case 0x1C: return "<FS>";
      case 0x1A: return "<SUB>";
      case 0x0D: return "<CR>";
      case 0x0A: return "<LF>";
      case 0x0C: return "<FF>";
      default: {
        char b[8];
        std::snprintf(b, sizeof b, "<%02X>", c);
        return b;
      }
    }
  };
  size_t i = 0;
  bool lineStart = true;
  auto nl = [&]() {
    if (!lineStart) out << '\n';
    lineStart = true;
  };
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    size_t dataBytes = 0;
    size_t headerLen = 0;
    if (family == kPrnVP && c == 0x1B && i + 4 < bytes.size() && bytes[i + 1] == '*' && bytes[i + 2] == 39) {
      headerLen = 5;
      dataBytes = 3 * (static_cast<unsigned char>(bytes[i + 3]) + 256 * static_cast<unsigned char>(bytes[i + 4]));
    } else if (family != kPrnVP && c == 0x1B && i + 5 < bytes.size() && bytes[i + 1] == 'J') {
      headerLen = 6;
      dataBytes = 3 * static_cast<size_t>(std::atoi(bytes.substr(i + 2, 4).c_str()));
    }
    if (c == 0x1B || c == 0x1C || c == 0x1A) nl();
    // ESC/P commands with binary arguments: the arguments as (n).
    if (family == kPrnVP && (c == 0x1B || c == 0x1C) && !headerLen && i + 1 < bytes.size()) {
      const char cmd = bytes[i + 1];
      int args = -1;
      if (c == 0x1B) {
        if (cmd == '3' || cmd == 'l' || cmd == 'p' || cmd == 'W' || cmd == 'w') args = 1;
        if (cmd == '$' || cmd == '\\') args = 2;
      } else {
        if (cmd == 'S') args = 2;
        if (cmd == 'W') args = 1;
      }
      if (args >= 0 && i + 1 + args < bytes.size()) {
        out << name(c) << cmd;
        for (int k = 0; k < args; ++k) out << "(" << int(static_cast<unsigned char>(bytes[i + 2 + k])) << ")";
        i += 2 + args;
        lineStart = false;
        continue;
      }
    }
    if (headerLen) {
      for (size_t k = 0; k < headerLen; ++k) {
        const unsigned char h = static_cast<unsigned char>(bytes[i + k]);
        if (h >= 0x20 && h < 0x7F && h != '<') out << static_cast<char>(h);
        else out << name(h);
      }
      i += headerLen;
      const size_t end = std::min(bytes.size(), i + dataBytes);
      out << '\n';
      size_t zeros = 0;  // zero bytes not yet written
      for (size_t k = i; k < end; k += 24) {
        const size_t rowEnd = std::min(end, k + 24);
        if (bytes.find_first_not_of('\0', k) >= rowEnd) {
          zeros += rowEnd - k;
          continue;
        }
        if (zeros) out << "<" << zeros << " zero bytes>\n";
        zeros = 0;
        char b[4];
        for (size_t m = k; m < rowEnd; ++m) {
          std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(bytes[m]));
          out << b;
        }
        out << '\n';
      }
      if (zeros) out << "<" << zeros << " zero bytes>\n";
      i = end;
      lineStart = true;
      continue;
    }
    if (c >= 0x20 && c < 0x7F && c != '<') out << static_cast<char>(c);
    else out << name(c);
    lineStart = false;
    if (c == 0x0A) nl();
    ++i;
  }
  nl();
  return out.str();
}


// The shape of an ESC/P stream, one token per event:
//   "img:R" / "img:R*"   one image call of R rows (with "*" when it has ink)
//   "at:X"               the head moved to X dots
//   "t:TEXT"             printer text (kanji as their JIS pairs)
//   "lf:N"               a line feed of N dots outside an image
//   "ff", "reset", "start", "margin:N", "prop:C", "wide", "normal", ...
// CRs alone are left out.
inline std::vector<std::string> Shape(const std::string& b) {
  std::vector<std::string> out;
  size_t i = 0;
  int pitch = 0, bands = 0;
  bool ink = false;
  std::string text;
  auto flushText = [&]() {
    if (!text.empty()) out.push_back("t:" + text);
    text.clear();
  };
  auto u = [&](size_t k) { return k < b.size() ? static_cast<unsigned char>(b[k]) : 0; };
  while (i < b.size()) {
    const unsigned char c = u(i);
    if (c == 0x1B) {
      flushText();
      const char cmd = static_cast<char>(u(i + 1));
      if (cmd == '3') { pitch = u(i + 2); i += 3; continue; }
      if (cmd == '*') {
        const size_t n = 3 * (u(i + 3) + 256 * u(i + 4));
        for (size_t k = i + 5; k < i + 5 + n && k < b.size(); ++k) ink = ink || b[k] != 0;
        ++bands;
        i += 5 + n;
        continue;
      }
      if (cmd == '$') {
        int x = 3 * u(i + 2) + 768 * u(i + 3);
        i += 4;
        if (u(i) == 0x1B && u(i + 1) == '\\') { x += u(i + 2); i += 4; }
        out.push_back("at:" + std::to_string(x));
        continue;
      }
      if (cmd == 'l') { out.push_back("margin:" + std::to_string(u(i + 2))); i += 3; continue; }
      if (cmd == 'p') { out.push_back(std::string("prop:") + char(u(i + 2))); i += 3; continue; }
      if (cmd == '@') { out.push_back("reset"); i += 2; continue; }
      if (cmd == 'W' || cmd == 'w') { out.push_back(std::string(1, cmd) + std::to_string(u(i + 2))); i += 3; continue; }
      out.push_back("esc:" + std::string(1, cmd));
      i += 2;
      continue;
    }
    if (c == 0x1C) {
      const char cmd = static_cast<char>(u(i + 1));
      if (cmd == 'S') { flushText(); out.push_back("start"); i += 4; continue; }
      if (cmd == 'W') { flushText(); out.push_back("fsW" + std::to_string(u(i + 2))); i += 3; continue; }
      i += 2;  // kanji in and out: the JIS pairs go into the text
      continue;
    }
    if (c == 0x0D) { ++i; continue; }
    if (c == 0x0A) {
      flushText();
      // Inside an image the LFs between bands carry on; the one after the
      // closing pitch (any pitch but 24 between two bands) ends it.
      const bool nextBand = u(i + 1) == 0x1B && u(i + 2) == '*';
      if (bands > 0 && !nextBand) {
        out.push_back("img:" + std::to_string(24 * (bands - 1) + pitch) + (ink ? "*" : ""));
        bands = 0;
        ink = false;
      } else if (bands == 0) {
        out.push_back("lf:" + std::to_string(pitch));
      }
      ++i;
      continue;
    }
    if (c == 0x0C) { flushText(); out.push_back("ff"); ++i; continue; }
    text += static_cast<char>(c);
    ++i;
  }
  flushText();
  return out;
}

// ---- golden documents (fixtures/output/*.golden) ----

struct GoldenCase {
  std::string path;
  std::string header;
  std::string settings;
  std::string paper = "B5";
  std::vector<std::string> families{"VP", "PR", "NM"};
  std::string options = "NP";
  std::vector<std::string> doc;
  std::string expected;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline GoldenCase ParseCase(const std::string& path) {
  GoldenCase c;
  c.path = path;
  const std::string all = ReadAll(path);
  const size_t sep = all.find("\n---\n");
  const std::string head = sep == std::string::npos ? all : all.substr(0, sep);
  c.header = head + "\n---\n";
  if (sep != std::string::npos) c.expected = all.substr(sep + 5);
  std::istringstream lines(head);
  std::string line;
  while (std::getline(lines, line)) {
    auto key = [&](const char* k) { return line.rfind(std::string(k) + ":", 0) == 0; };
    auto rest = [&](const char* k) {
      std::string r = line.substr(std::string(k).size() + 1);
      if (!r.empty() && r[0] == ' ') r.erase(0, 1);
      return r;
    };
    if (key("settings")) {
      c.settings = rest("settings");
    } else if (key("paper")) {
      c.paper = rest("paper");
    } else if (key("families")) {
      c.families.clear();
      std::istringstream f(rest("families"));
      std::string fam;
      while (f >> fam) c.families.push_back(fam);
    } else if (key("options")) {
      c.options = rest("options");
    } else if (key("doc")) {
      c.doc.push_back(rest("doc"));
    }
  }
  return c;
}

inline PrnFamily FamilyOf(const std::string& name) {
  if (name == "PR") return kPrnPR;
  if (name == "NM") return kPrnNM;
  return kPrnVP;
}

// The golden case files, sorted.
inline std::vector<std::string> CaseFiles() {
  std::vector<std::string> files;
  const std::filesystem::path dir = std::filesystem::path(VELMORA_TEST_DIR) / "fixtures" / "output";
  if (std::filesystem::exists(dir))
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".golden") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace vm::output_test
