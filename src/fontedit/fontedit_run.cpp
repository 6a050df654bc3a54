/*
 * Takes the program from its arguments to its exit status. RunFontEdit checks the command line
 * before it creates the console, so the help text and option errors go to the plain output
 * streams. It then opens the graphics screen, attaches it to the console's backend, fills a
 * FontEditContext and hands that to RunFontEditProgram. The small classes connect the parts:
 * DestinationTables opens printer ports, HiResShown lends the raster to the presenters, and
 * ChangedScreenShots runs before key waits. These objects are locals of the run and some refer to
 * others, so the order of their declarations matters.
 */
#include "fontedit/fontedit_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fontedit/font_editor.h"
#include "fontedit/fontedit_context.h"
#include "fonts/pattern_text.h"
#include "graphics/hires_raster.h"
#include "graphics/png_writer.h"
#include "platform/char_patterns.h"
#include "platform/console_options.h"
#include "platform/direct_keys.h"
#include "platform/host_fs.h"
#include "platform/screen_shots.h"
#include "platform/shown_graphics.h"
#include "printer/printer_destination.h"
#include "util/options.h"
#include "util/visible_text.h"

namespace vm {

const char kFontEditUsage[] =
    "Usage: fontedit [OPTION]... [BASE-DIRECTORY [PRINTER]]\n"
    "Edits the glyph files from which Velmora draws formula symbols: one glyph of up to\n"
    "64 x 64 dots at a time, in the size directories Font12, Font16, Font24 and Font32;\n"
    "shows and prints the table of a directory's glyphs (T) and builds its combined\n"
    "glyph file FONT (=), which velmora reads.\n"
    "\n"
    "  BASE-DIRECTORY  the directory that holds the size directories (default: the\n"
    "                  current directory)\n"
    "  PRINTER         the printer family of printed font tables: VP (ESC/P, the default),\n"
    "                  NM, PR or P7, at most 8 characters\n"
    "\n"
    "      --printer=DEST      where printed tables go: pdf:FILE (default fontedit.pdf),\n"
    "                          pdf-exact:FILE, png:PREFIX, a file or printer device, or\n"
    "                          |COMMAND\n"
    "                          (also $VELMORA_PRINTER)\n"
    "      --screenshots=PREFIX  save the screen as PREFIX-001.png ... whenever\n"
    "                          it has changed and the program waits for a key\n"
    "      --display=auto|tty|window|headless, --graphics=auto|sixel|kitty|none,\n"
    "      --keys=FILE, --keys-text=TEXT, --dump-screen=FILE\n"
    "                          the console (headless runs read keys from a script)\n"
    "      --zoom=N    the window's magnification (taken for the window presenter)\n"
    "      --home=DIR  read the data files from DIR\n"
    "      --help      show this help and exit\n"
    "      --version   show the version and exit\n";

namespace {

int UsageError(const std::string& message) {
  std::fprintf(stderr, "fontedit: %s\nTry 'fontedit --help'.\n", VisibleUtf8(message).c_str());
  return 2;
}

class DestinationTables : public TablePrinterOut {
 public:
  explicit DestinationTables(PrinterDestination dest) : dest_(std::move(dest)) {}
  std::unique_ptr<PrinterPort> OpenPage(TableFamily family, std::string& error) override {
    PrinterJobInfo job;
    job.documentHostPath = "fontedit";
    if (family == TableFamily::kP7) {
      // The virtual printer knows the three families of the word processor.
      if (dest_.kind == PrinterDestKind::kDefault || dest_.kind == PrinterDestKind::kPdf ||
          dest_.kind == PrinterDestKind::kPdfExact || dest_.kind == PrinterDestKind::kPng) {
        error = "P7: print to a printer device or file (--printer=PATH)";
        return nullptr;
      }
      // P7 is number 3, outside the three families a job can name, so its job is opened as VP; the
      // page's bytes still come from P7Dump.
      job.family = kPrnVP;
    } else {
      job.family = PrnFamily(int(family));
    }
    return OpenPrinterJob(dest_, job);
  }

 private:
  PrinterDestination dest_;
};

// With --screenshots, PREFIX-001.png ... of the screen as the user sees it
// (the graphics screen with the text over it), whenever the program waits
// for a key and the graphics screen differs from the last picture; a key
// script's <SHOT> takes one too, numbered in the same row.
class ChangedScreenShots {
 public:
  ChangedScreenShots(ScreenShots& shots, const RasterView& raster) : shots_(shots), raster_(raster) {}
  void Take() {
    const size_t bytes = raster_.PlaneBytes() * size_t(raster_.planes);
    // last_ starts empty, so the first wait takes a picture. The sizes are compared first because
    // memcmp reads that many bytes from both sides. Only the graphics planes count: a change of
    // text alone takes no picture.
    if (last_.size() == bytes && std::memcmp(last_.data(), raster_.bits, bytes) == 0) return;
    last_.assign(raster_.bits, raster_.bits + bytes);
    shots_.Take(false);
  }

 private:
  ScreenShots& shots_;
  // A view and not a copy of the dots: it reads the live raster, which must outlive this object.
  RasterView raster_;
  std::vector<uint8_t> last_;
};

// The high-resolution screen as the console's presenters show it.
class HiResShown : public ShownGraphics {
 public:
  // The palette is copied once, here, while the dots stay in the raster that ShownPage points
  // into, so later drawing is seen without a new object.
  explicit HiResShown(const HiResRaster& raster) : raster_(raster) {
    const Palette& p = Pc98Palette16();
    for (size_t i = 0; i < palette_.size(); ++i) palette_[i] = Rgb{p[i].r, p[i].g, p[i].b};
  }
  PlanarPage ShownPage() const override {
    return PlanarPage{raster_.Plane(0, 0), HiResRaster::kWidth, HiResRaster::kHeight, HiResRaster::kRowBytes,
                      HiResRaster::kPlanes, size_t(HiResRaster::kPlaneBytes)};
  }
  const Palette16& ShownPalette() const override { return palette_; }

 private:
  const HiResRaster& raster_;
  Palette16 palette_{};
};

}  // namespace

bool BaseDirFromHost(const std::string& hostArg, std::string& dos) {
  bool ok = true;
  std::string sjis = hostfs::Utf8ToSjis(hostArg, &ok);
  if (!ok) return false;
  // An absolute path loses its closing slashes, but "/" alone stays: "/a/b//" becomes "/a/b"
  // before the drive is looked up.
  if (!sjis.empty() && sjis[0] == '/') {
    while (sjis.size() > 1 && sjis.back() == '/') sjis.pop_back();
    return hostfs::HostToDos(sjis, dos);
  }
  // The bytes can be changed one by one, because the second byte of a Shift-JIS character is 40h
  // or above and so is never "/" (2Fh).
  for (char& c : sjis)
    if (c == '/') c = '\\';
  dos = sjis;
  return true;
}

int RunFontEdit(const std::vector<std::string>& argsIn, std::function<void(int status)> endRun) {
  std::vector<std::string> args = argsIn;
  ConsoleOptions consoleOptions;
  std::string error;
  // Console and printer options are taken before the general parse; an option that nobody has
  // claimed from opts is reported as unknown further down.
  if (!TakeConsoleOptions(args, consoleOptions, error)) return UsageError(error);
  const std::string printerText = TakePrinterOption(args, std::getenv(kPrinterEnv));
  GnuOptions opts;
  if (!ParseGnuOptions(args, opts, error)) return UsageError(error);
  // Answered before the check for unknown options, so --help beside an option that nobody claims
  // still prints the help.
  if (opts.help) {
    std::fputs(kFontEditUsage, stdout);
    return 0;
  }
  if (opts.version) {
    std::printf("fontedit %s\n", VELMORA_VERSION);
    return 0;
  }
  std::string screenshots, zoom;
  // haveShots tells an empty "--screenshots=" from no option at all: the first is a usage error,
  // the second leaves beforeWait unset.
  const bool haveShots = TakeOption(opts, "screenshots", &screenshots);
  TakeOption(opts, "zoom", &zoom);
  const std::string unknown = UnclaimedOptionError(opts, "fontedit");
  if (!unknown.empty()) {
    std::fprintf(stderr, "%s\nTry 'fontedit --help'.\n", VisibleUtf8(unknown).c_str());
    return 2;
  }
  if (haveShots && screenshots.empty()) return UsageError("--screenshots needs a PREFIX");
  if (opts.args.size() > 2) return UsageError("too many arguments");
  PrinterDestination dest;
  if (!ParsePrinterDestination(printerText, dest, error)) return UsageError(error);

  std::string base;
  if (!opts.args.empty() && !BaseDirFromHost(opts.args[0], base))
    return UsageError("the base directory has no Shift-JIS form: " + opts.args[0]);

  ConsoleEnvironment env = ConsoleEnvironment::FromProcess();
  // Must be set before CreateConsole, which is given the environment; it stays empty when the
  // caller passed no endRun.
  env.endRun = std::move(endRun);
  ConsoleSetup setup = CreateConsole(consoleOptions, env);
  if (!setup.backend) return UsageError(setup.error);
  Console console(*setup.backend);
  DirectKeys keys(*setup.backend);

  HiResRaster raster;
  GraphicsDevice dev(raster);
  const int status = dev.Open(GraphicsDevice::kDetect, 16);
  if (status != GraphicsDevice::kGrOk) {
    console.Write("Graphics init error: " + GraphicsDevice::ErrorText(status));
    console.LineEnd();
    // The backend is already in use here, so it is finished before the run returns 1.
    setup.backend->Finish();
    return 1;
  }
  ShinonomePatterns patterns;
  DevicePatterns devicePatterns(patterns);
  dev.SetPatternSource(&devicePatterns);

  // The window shows the screen; a key script's <SHOT> takes it.
  HiResShown shown(raster);
  ScreenShots scriptShots;
  scriptShots.Attach(&shown, &console.Screen(), &patterns);
  setup.backend->AttachScreen(&shown, &patterns, &scriptShots);

  DestinationTables tables(dest);
  FontEditContext ctx(console, keys, dev);
  ctx.SetBase(base);
  // Without a second argument the name stays "VP", the context's start value.
  if (opts.args.size() > 1) ctx.SetPrinterName(opts.args[1]);
  ctx.printer = &tables;
  std::unique_ptr<ChangedScreenShots> shots;
  if (haveShots) {
    scriptShots.SetComposedPrefix(screenshots);
    shots = std::make_unique<ChangedScreenShots>(scriptShots, raster.View());
    // The lambda refers to the local shots, so it must not be called once this function has
    // returned.
    ctx.beforeWait = [&shots] { shots->Take(); };
  }
  RunFontEditProgram(ctx);
  setup.backend->Finish();
  // The attached objects were declared after setup and are destroyed before the backend, so its
  // pointers to them are withdrawn while they still exist.
  setup.backend->AttachScreen(nullptr, nullptr, nullptr);
  return 0;
}

}  // namespace vm
