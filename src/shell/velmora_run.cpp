/*
 * Runs the program from its arguments to its exit status. RunVelmora first takes out the console,
 * printer and quiet options, then reads the remaining command line, answers help and version, and
 * runs a tool if one was asked for. Otherwise PlanStartup decides between an interactive session
 * and a print job, both of which work through an AppContext. The status is 2 for a usage error, 1
 * for work that failed and 0 for success, unless the context's start-up gives a status of its own.
 */
#include "shell/velmora_run.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "config/settings.h"
#include "fonts/glyph_sheet.h"
#include "format/layout_tools.h"
#include "format/print_job.h"
#include "platform/console_options.h"
#include "platform/home_dir.h"
#include "platform/host_fs.h"
#include "platform/locale_out.h"
#include "platform/text_encoding.h"
#include "printer/printer_destination.h"
#include "shell/app_context.h"
#include "shell/command_line.h"
#include "shell/emergency_save.h"
#include "shell/job_report.h"
#include "shell/startup.h"
#include "table/calc_macros.h"
#include "util/visible_text.h"

namespace vm {

// The option names here are repeated as strings in the TakeOption calls of RunVelmora, so an
// option added or renamed needs a change in both places.
const char kVelmoraUsage[] =
    "Usage: velmora [OPTION]... [DOCUMENT[/OPTIONS] [FIND[/TnLnCn]]]\n"
    "Velmora, a word processor for scientific documents, formulas and Japanese text.\n"
    "\n"
    "  (none)          the main menu: open, save, write, erase documents, settings\n"
    "  DOCUMENT        the document to edit (\".SRC\" is added when the name has no \".\");\n"
    "                  a host path such as docs/paper.src or ~/paper.src\n"
    "  DOCUMENT/AP     print the document (the last letter is the print key) and quit:\n"
    "                  /AP printer, /AA printer with answers, /AV preview on the screen,\n"
    "                  /AN or /AD the screen with the printer's metrics, /AO ask for options\n"
    "  DOCUMENT/G      open the figure editor on the document and quit\n"
    "  /C              keep glyph patterns in the pattern cache\n"
    "  FIND/TnLnCn     text to find, with tab length n, start line n, start column n\n"
    "\n"
    "      --printer=DEST      where printed pages go (also $VELMORA_PRINTER):\n"
    "                            pdf:FILE    one PDF (default: the document's name with .pdf):\n"
    "                                        formulas as text in their fonts, drawings as lines\n"
    "                            pdf-exact:FILE  one PDF of the printer's dots, dot for dot\n"
    "                            png:PREFIX  PREFIX-001.png, PREFIX-002.png, ...\n"
    "                            raw:FILE    the printer's byte stream, whatever the name\n"
    "                            |COMMAND    the byte stream piped to a command\n"
    "                            PATH        a path ending in .pdf or .png as pdf: or png:,\n"
    "                                        any other path (or a printer device) the byte stream\n"
    "                          prefixes in any case; any other PREFIX: is an error\n"
    "      --encoding=auto|sjis|utf-8  how documents, format files, figure texts and the\n"
    "                          dictionary and function files are read (also\n"
    "                          $VELMORA_ENCODING; default auto: a file that is wholly UTF-8\n"
    "                          with at least one non-ASCII character is UTF-8, any other\n"
    "                          Shift-JIS); a file without CR has LF line ends; a document\n"
    "                          is saved as it was read\n"
    "  -q, --quiet             no line saying what was printed (errors and warnings stay)\n"
    "      --screenshots=PREFIX  save the screen as the user sees it (graphics page with the\n"
    "                          text over it) as PREFIX-001.png ... at every pause and <SHOT>\n"
    "      --screenshots-graphics=PREFIX  the graphics page alone, at the same moments\n"
    "      --display=auto|tty|window|headless  the console (also $VELMORA_DISPLAY; default:\n"
    "                          tty on a terminal, else headless; auto: a window when there\n"
    "                          is no terminal but a display)\n"
    "      --zoom=N            the window's pixels per screen dot, 1 to 8 (default: what fits)\n"
    "      --graphics=auto|sixel|kitty|none  the graphics page on a terminal, below the text\n"
    "                          (also $VELMORA_GRAPHICS; auto asks the terminal)\n"
    "      --keys=FILE, --keys-text=TEXT, --dump-screen=FILE\n"
    "                          headless runs read keys from a script and dump the screen\n"
    "      --layout=TEXT [--english]  print the box tree of one line, one box a line:\n"
    "                          SLOT KIND X Y WIDTH HEIGHT SIZE \"TEXT\", SLOT being root or\n"
    "                          the child link A, B or C (children follow their box, two\n"
    "                          blanks deeper); KIND the box kind number (0 text, 1 printer\n"
    "                          character, 2 brackets, 3 script, 4 subscript, 5 fraction,\n"
    "                          9 sequence, 11 root, 12 sum, 25 matrix, ...); X Y WIDTH HEIGHT\n"
    "                          the box's place and extent as the layout keeps them, in\n"
    "                          printer dots; SIZE the character size 0..8 (4 normal)\n"
    "      --render=TEXT --out=FILE.png [--scale=1|2|4] [--english]\n"
    "                          draw one line into a PNG in the printer's dots, each dot\n"
    "                          enlarged to N x N pixels by --scale=N\n"
    "      --glyph-sheet=FILE.png [--magnify=N]  a picture of every formula glyph\n"
    "      --home=DIR  read the data files from DIR (default: $VELMORA_HOME, else for a\n"
    "                  program of the build tree its data directory, else\n"
    "                  ../share/velmora beside the program's directory)\n"
    "      --help      show this help and exit\n"
    "      --version   show the version and exit\n"
    "\n"
    "Without a terminal on standard output the screen is not shown (give\n"
    "--dump-screen=FILE to keep it); what a print job reports goes to standard\n"
    "error, one line each, errors and warnings as FILE:LINE: MESSAGE.\n";

namespace {

// Messages quote what the user typed, file names and document text: their
// control bytes are shown, never sent to the terminal.
std::string Shown(const std::string& text) { return VisibleUtf8(text); }

// Returns the status as well as printing, so that a caller can report and leave in one statement.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "velmora: %s\nTry 'velmora --help'.\n", Shown(message).c_str());
  return 2;
}

// The name arrives in Shift-JIS and is mapped to a host path first. A name with no host path, or
// one that stat cannot find, counts as no directory.
bool IsDirectoryName(std::string_view sjis) {
  struct stat st;
  const std::string host = hostfs::ToHostPath(sjis);
  return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int RunGlyphSheet(const std::string& png, const std::string& magnify, const std::string& optionHome) {
  std::string home = ProgramHomeDir(optionHome);
  PageSettings s;
  ApplySettingsDefaults(s);
  std::string bytes;
  // Defaults are applied before this, so a settings file that cannot be read leaves a complete
  // set, and one that can be read is laid over them.
  if (hostfs::ReadHostFile(hostfs::ResolveIn(home, "VQOPT.VM8"), bytes)) ReadSettingsText(s, bytes);
  GlyphSheetOptions o;
  // atoi gives 0 for text that is no number, which the range check below then refuses. Without the
  // option the default magnification stands.
  if (!magnify.empty()) o.magnify = std::atoi(magnify.c_str());
  if (o.magnify < 1 || o.magnify > 8) return UsageError("--magnify must be 1 to 8");
  const std::unique_ptr<CharPatternSource> patterns = OpenCharPatterns(home);
  std::string error;
  if (!WriteGlyphSheet(home, s.fontPath, *patterns, png, error, o)) {
    std::fprintf(stderr, "velmora: %s\n", Shown(error).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int RunVelmora(const std::vector<std::string>& argsIn, std::function<void(int status)> endRun) {
  // A working copy, since options are erased from the list as they are recognised and the caller's
  // list is const.
  std::vector<std::string> args = argsIn;
  ConsoleOptions consoleOptions;
  std::string error;
  if (!TakeConsoleOptions(args, consoleOptions, error)) return UsageError(error);
  // The text is merely fetched here and is parsed after the tools have had their turn, so a bad
  // destination in the environment does not stop --help or a layout run.
  const std::string printerText = TakePrinterOption(args, std::getenv(kPrinterEnv));
  // "-q" is the one short option; anything after "--" is an argument.
  bool quiet = false;
  // erase gives the iterator of the next element, so the loop steps forward itself just when
  // nothing was removed. It stops at "--", and a "-q" after that stays in the list as an argument.
  for (auto it = args.begin(); it != args.end() && *it != "--";) {
    if (*it == "-q") {
      quiet = true;
      it = args.erase(it);
    } else {
      ++it;
    }
  }

  const LocaleEncoding enc = LocaleEncoding::FromEnvironment();
  // "~" is the user's home as the shell would expand it: $HOME, else the
  // password database (a service or cron job may run without $HOME).
  std::string userHome;
  // An empty $HOME counts as unset. The password entry lies in storage owned by the C library, so
  // its directory is copied into the string at once. When neither source has one, userHome stays
  // empty.
  if (const char* h = std::getenv("HOME"); h != nullptr && *h) {
    userHome = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    userHome = pw->pw_dir;
  }
  VelmoraCommandLine cl;
  if (!ReadVelmoraCommandLine(args, userHome, enc, cl, error)) return UsageError(error);
  // Help and version are answered before the remaining options are claimed, so they do not depend
  // on the encoding, the printer destination or a console.
  if (cl.options.help) {
    std::fputs(kVelmoraUsage, stdout);
    return 0;
  }
  if (cl.options.version) {
    // The program's version, and the version the job banner shows.
    const std::string banner = JobBanner();
    // Takes the second line of the banner: a is the position after the first CR LF, and the text
    // runs up to the next one. In "A", CR LF, "B", CR LF the first pair is at 1, so a is 3 and "B"
    // is printed.
    const size_t a = banner.find("\r\n") + 2;
    std::printf("velmora %s\n%s\n", VELMORA_VERSION, banner.substr(a, banner.find("\r\n", a) - a).c_str());
    return 0;
  }

  // Each option known to the program is claimed in this block, whether or not the chosen mode uses
  // it. Whatever is left is reported as unknown further down, so a new option has to be taken
  // before that check.
  std::string screenshots, shotsGraphics, layoutText, renderText, out, scale, sheet, magnify;
  const bool haveShots = TakeOption(cl.options, "screenshots", &screenshots);
  const bool haveShotsGraphics = TakeOption(cl.options, "screenshots-graphics", &shotsGraphics);
  const bool layout = TakeOption(cl.options, "layout", &layoutText);
  const bool render = TakeOption(cl.options, "render", &renderText);
  const bool english = TakeOption(cl.options, "english");
  const bool haveOut = TakeOption(cl.options, "out", &out);
  const bool haveScale = TakeOption(cl.options, "scale", &scale);
  const bool glyphSheet = TakeOption(cl.options, "glyph-sheet", &sheet);
  const bool haveMagnify = TakeOption(cl.options, "magnify", &magnify);
  if (TakeOption(cl.options, "quiet")) quiet = true;
  std::string encoding;
  if (TakeOption(cl.options, "encoding", &encoding)) {
    EncodingChoice choice;
    // The value is parsed just to check it; choice itself is not used afterwards. The check comes
    // before the environment is changed, so a bad name is never passed on.
    if (!ParseEncodingChoice(encoding, choice))
      return UsageError("unknown encoding \"" + encoding + "\" (use auto, sjis or utf-8)");
    // Every file the run reads is decoded by the same choice.
    ::setenv(kEncodingEnv, encoding.c_str(), 1);
  } else if (const char* env = std::getenv(kEncodingEnv); env != nullptr && *env) {
    // The variable is tested here although it is already set, so that a misspelt encoding ends the
    // run at the start with a message that names the variable.
    EncodingChoice choice;
    if (!ParseEncodingChoice(env, choice))
      return UsageError(std::string("unknown encoding \"") + env + "\" in $" + kEncodingEnv +
                        " (use auto, sjis or utf-8)");
  }
  // Has to follow the last TakeOption call, or an option not yet claimed would be refused.
  const std::string unknown = UnclaimedOptionError(cl.options, "velmora");
  if (!unknown.empty()) {
    std::fprintf(stderr, "%s\nTry 'velmora --help'.\n", Shown(unknown).c_str());
    return 2;
  }
  // The option and its value are held apart, so an option given with an empty prefix is told from
  // one not given at all.
  if (haveShots && screenshots.empty()) return UsageError("--screenshots needs a PREFIX");
  if (haveShotsGraphics && shotsGraphics.empty()) return UsageError("--screenshots-graphics needs a PREFIX");

  // The tools of the command line.
  if (layout || render) {
    LayoutToolOptions o;
    // When both tools are asked for, --layout wins, here and in the return below.
    o.text = layout ? layoutText : renderText;
    o.english = english;
    o.out = out;
    // The home directory is resolved just when --home was given; otherwise the tool receives an
    // empty string.
    o.home = cl.options.home.empty() ? std::string() : ProgramHomeDir(cl.options.home);
    if (haveScale) o.scale = std::atoi(scale.c_str());
    // The tools lay lines out with the table calculation, as a print would.
    SystemClock clock;
    TableCalculation calculation(clock);
    // The lambda keeps a reference to calculation, which in turn was built on clock. Both are
    // locals of this block and live until the tool has returned, so the tool must not keep the
    // callback beyond its run.
    o.install = [&calculation](LayoutContext& ctx) { calculation.Attach(ctx); };
    return layout ? RunLayoutTool(o, std::cout, std::cerr) : RunRenderTool(o, std::cout, std::cerr);
  }
  if (glyphSheet) {
    if (sheet.empty()) return UsageError("--glyph-sheet needs a FILE.png");
    return RunGlyphSheet(sheet, magnify, cl.options.home);
  }
  // Reached when no tool ran, so options that shape a tool's output have nothing to act on.
  // Refusing them is clearer than ignoring them.
  if (english || haveOut || haveScale || haveMagnify) return UsageError("that option belongs to a tool");

  PrinterDestination dest;
  if (!ParsePrinterDestination(printerText, dest, error)) return UsageError(error);

  // Planning works on the system names from the command line reader, which is why the directory
  // test handed over takes a Shift-JIS name.
  const StartupPlan plan = PlanStartup(cl.systemArgs, IsDirectoryName);
  // "docs/AP" with docs a directory reads as a new file "AP" in it; a user
  // who typed that meant to print the directory, which is no document.
  {
    const std::string& host = cl.document.hostFile;
    const size_t slash = host.rfind('/');
    // For "docs/AP" the last slash is at 4 and the letter after it is "A", so the name looks like
    // an option if no such file exists. A real file called "AP" in that directory is left alone.
    const bool optionLike = !cl.document.exists && slash != std::string::npos && slash + 1 < host.size() &&
                            std::string_view("AaGg").find(host[slash + 1]) != std::string_view::npos;
    std::string dir = cl.document.systemName;
    // Cuts the system name down to the directory in front of the supposed option. Without a
    // backslash dir becomes empty, and the test below is skipped.
    if (optionLike) dir = dir.substr(0, dir.rfind('\\') == std::string::npos ? 0 : dir.rfind('\\'));
    // Two ways lead here: an option tail on a name that is itself a directory, and the option-like
    // name handled above.
    if ((cl.document.hasTail || optionLike) && !dir.empty() && IsDirectoryName(dir)) {
      std::fprintf(stderr, "velmora: %s is a directory, not a document\n",
                   Shown(optionLike ? host.substr(0, slash) : host).c_str());
      return 1;
    }
  }
  // What the program's context is made of, for the menu and for a job.
  AppConfig config;
  config.home = cl.options.home;
  config.printer = dest;
  config.screenshots = screenshots;
  config.screenshotsGraphics = shotsGraphics;
  config.documentHostPath = cl.document.hostFile;
  config.documentExists = cl.document.exists;
  // The interactive modes return from inside the switch. Print mode alone breaks out and goes on
  // below, where it builds its own context.
  switch (plan.mode) {
    case StartupPlan::Mode::kMenu:
    case StartupPlan::Mode::kEdit:
    case StartupPlan::Mode::kFigure: {
      AppContext app(config);
      EmergencySave::Install();
      ConsoleEnvironment env = ConsoleEnvironment::FromProcess();
      // Copied here and not moved, because endRun is a parameter that the print branch below also
      // uses; that branch moves it, being its last use.
      env.endRun = endRun;
      if (!app.OpenConsole(consoleOptions, env, error)) return UsageError(error);
      const int started = app.StartUp(plan);
      // The menu runs just after a start-up that returned 0. Finish is called either way, and the
      // start-up's status becomes the status of the run.
      if (started == 0) app.RunMenu(plan);
      app.Finish();
      return started;
    }
    case StartupPlan::Mode::kPrint:
      break;
  }
  // A bare "/A" leaves the print text empty and the key 0. PlanStartup has already upper-cased the
  // text, so "paper/ap" gives "P" and passes the check that follows.
  if (plan.PrintKey() == 0) return UsageError("'/A' needs a print key, for example DOCUMENT/AP");
  // The print keys of the editor's print command; any other key would run
  // no job and end as if all went well.
  if (std::string_view("PNADVO").find(static_cast<char>(plan.PrintKey())) == std::string_view::npos)
    return UsageError(std::string("unknown print key '") + static_cast<char>(plan.PrintKey()) +
                      "' (use P, A, N, D, V or O after /A)");

  // The editor can start on a name that has no file yet, but a print job needs text, so a missing
  // document ends the run before a console is opened.
  if (!config.documentExists) {
    std::fprintf(stderr, "velmora: %s: no such file\n", Shown(cl.document.hostFile).c_str());
    return 1;
  }

  AppContext app(config);
  ConsoleEnvironment env = ConsoleEnvironment::FromProcess();
  env.endRun = std::move(endRun);
  if (!app.OpenConsole(consoleOptions, env, error)) return UsageError(error);
  const int started = app.StartUp(plan);
  // Once the console is open, each way out of this function goes through Finish, including the
  // early returns here and after a failed load.
  if (started != 0) {
    app.Finish();
    return started;
  }
  // error is filled by the failing call and printed after Finish, as the closing messages of a
  // completed job are.
  if (!app.LoadDocument(plan, error)) {
    app.Finish();
    std::fprintf(stderr, "%s\n", Shown(error).c_str());
    return 1;
  }
  if (!app.LoadWarning().empty()) std::fprintf(stderr, "%s\n", Shown(app.LoadWarning()).c_str());
  JobReport report(config.documentHostPath, stderr);
  // The formatter's state holds a plain pointer to a local object. It is set back to null as soon
  // as the job returns, because report was made after app and is destroyed before it.
  app.Format().state.diagnostics = &report;
  const PrintJobResult result = app.PrintAndQuit(plan);
  app.Format().state.diagnostics = nullptr;
  const PrinterJobInfo info = app.Printer().JobInfo(app.Format().settings);
  const std::vector<std::string> collectionWarnings = app.TakeCollectionWarnings();
  for (const std::string& w : app.TakeGlyphWarnings()) std::fprintf(stderr, "velmora: warning: %s\n", Shown(w).c_str());
  app.Finish();
  // The collection is written when the job ends: its warnings name the line
  // the job reached.
  for (const std::string& w : collectionWarnings)
    std::fprintf(stderr, "%s:%d: warning: %s\n", Shown(config.documentHostPath).c_str(),
                 std::max(1, result.lastLine), Shown(w).c_str());

  if (!result.ok) {
    std::string line;
    if (result.error.empty()) {
      line = config.documentHostPath + ":1: error: the print job failed: the settings file was not found";
      if (!result.detail.empty()) line += " (" + result.detail + ")";
    } else {
      line = report.ErrorLine(app.Format().state, result.lastLine, result.detail);
    }
    std::fprintf(stderr, "%s\n", Shown(line).c_str());
    return 1;
  }
  // Quiet suppresses just this summary; the errors and warnings above have been printed by now. A
  // job that neither formatted nor printed says nothing.
  if ((result.formatted || result.printed) && !quiet) {
    if (result.printed) {
      // What reached the printer, every copy counted.
      const int n = result.pagesPrinted;
      // The number of copies is added when it is not 1. Three pages printed twice read "6 pages
      // printed to", the destination, and "(2 copies)".
      const std::string copies = result.copies == 1 ? "" : " (" + std::to_string(result.copies) + " copies)";
      std::fprintf(stderr, "velmora: %d page%s printed to %s%s\n", n, n == 1 ? "" : "s",
                   Shown(DescribeDestination(dest, info)).c_str(), copies.c_str());
    } else {
      std::fprintf(stderr, "velmora: %d page%s formatted\n", result.pages, result.pages == 1 ? "" : "s");
    }
  }
  // A collection that was not written is a job that did not do its work.
  return collectionWarnings.empty() ? 0 : 1;
}

}  // namespace vm
