/*
 * Turns the command line into VirtualPrinterOptions, pumps the input through a VirtualPrinter and
 * maps the outcome to an exit status. Everything that can be refused from the arguments alone, and
 * the opening of the input, comes before the printer is built. After that the order is feed, close
 * the input, Finish, then report: the stream's problems first, a read error next, an output error
 * last.
 */
#include "prnrender/prnrender_cli.h"

#include <cerrno>
#include <cstring>

#include "platform/output_file.h"
#include "prnrender/page_writers.h"
#include "prnrender/virtual_printer.h"
#include "prnrender/width_table.h"
#include "util/visible_text.h"

namespace vm::prn {

namespace {

constexpr const char* kUsage =
    "usage: prnrender [--family=PR|NM|VP] [--paper=A4|A3Y|B5|B4Y|B4T] [--widths=FILE] IN.prn OUT.pdf|OUT.png\n";

// The length test comes first, since the pointer arithmetic would otherwise start before the
// string.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && strncasecmp(s.c_str() + s.size() - n, suffix, n) == 0;
}

// A name or text quoted in a message, its control bytes shown.
std::string Shown(const std::string& s) { return VisibleUtf8(s); }

}  // namespace

int RunPrnrender(const std::vector<std::string>& args, std::FILE* err) {
  VirtualPrinterOptions opt;
  std::vector<std::string> files;
  std::string widthsFile;
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") {
      // Asked-for help is output, not a complaint: it goes to standard output.
      std::fputs(kUsage, stdout);
      std::fputs("Renders a printer byte stream of the PR, NM or VP family into a PDF or PNG pages.\n"
                 "Defaults: --family=VP --paper=A4, widths from the home directory's EWIDTH.DAT.\n",
                 stdout);
      return 0;
    }
    if (a == "--version") {
      std::fputs("prnrender " VELMORA_VERSION "\n", stdout);
      return 0;
    }
    if (a.rfind("--family=", 0) == 0) {
      if (!ParseFamily(a.substr(9), opt.family)) {
        std::fprintf(err, "prnrender: unknown printer family \"%s\" (PR, NM or VP)\n", Shown(a.substr(9)).c_str());
        return 2;
      }
    } else if (a.rfind("--paper=", 0) == 0) {
      if (!ParsePaper(a.substr(8), opt.paper)) {
        std::fprintf(err, "prnrender: unknown paper \"%s\" (A4, A3Y, B5, B4Y or B4T)\n", Shown(a.substr(8)).c_str());
        return 2;
      }
    } else if (a.rfind("--widths=", 0) == 0) {
      widthsFile = a.substr(9);
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      std::fprintf(err, "prnrender: unknown option %s\n%s", Shown(a).c_str(), kUsage);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    std::fputs(kUsage, err);
    return 2;
  }
  const std::string& in = files[0];
  const std::string& out = files[1];
  if (EndsWithNoCase(out, ".pdf")) {
    opt.kind = OutputKind::kPdf;
    opt.target = out;
  } else if (EndsWithNoCase(out, ".png")) {
    opt.kind = OutputKind::kPng;
    // The writer numbers the pages itself, so only the prefix is passed on: "out/page.png" becomes
    // "out/page".
    opt.target = out.substr(0, out.size() - 4);
  } else {
    std::fprintf(err, "prnrender: %s: the output must end in .pdf or .png\n", Shown(out).c_str());
    return 2;
  }
  // The output never takes the place of the stream it is made from.
  if (in != "-" && (opt.kind == OutputKind::kPdf ? out == in || SameHostFile(out, in) : IsPngPageOf(opt.target, in))) {
    std::fprintf(err, "prnrender: %s would replace the input %s; choose another output name\n", out.c_str(), in.c_str());
    return 2;
  }
  if (!widthsFile.empty()) {
    if (!LoadWidthTable(widthsFile, opt.widths)) {
      std::fprintf(err, "prnrender: %s: not a width table\n", Shown(widthsFile).c_str());
      return 2;
    }
    opt.haveWidths = true;
  }

  std::FILE* f = in == "-" ? stdin : std::fopen(in.c_str(), "rb");
  if (!f) {
    const int openErr = errno;
    std::fprintf(err, "prnrender: cannot read %s: %s\n", Shown(in).c_str(), std::strerror(openErr));
    return 2;
  }
  VirtualPrinter printer(opt);
  if (!printer.Ok()) {
    std::fprintf(err, "prnrender: %s\n", Shown(printer.Error()).c_str());
    if (f != stdin) std::fclose(f);
    return 2;
  }
  unsigned char buf[65536];
  size_t n;
  bool readFailed = false;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) printer.Feed(buf, n);
  if (std::ferror(f)) readFailed = true;
  // Saved here because fclose and Finish may change errno before the message is printed.
  const int readErr = errno;
  if (f != stdin) std::fclose(f);
  // Runs after a read error too, so the part that was read is still finished as output.
  const bool written = printer.Finish();
  for (const std::string& p : printer.Problems())
    std::fprintf(err, "prnrender: %s: %s\n", Shown(in).c_str(), Shown(p).c_str());
  if (readFailed) {
    std::fprintf(err, "prnrender: cannot read %s to its end: %s\n", Shown(in).c_str(), std::strerror(readErr));
  }
  if (!written) {
    std::fprintf(err, "prnrender: %s\n", Shown(printer.Error()).c_str());
    return 2;
  }
  if (readFailed) return 2;
  // Status 1 means the output was written in full but the stream had faults; a read or write
  // failure has already returned 2.
  return printer.Problems().empty() ? 0 : 1;
}

}  // namespace vm::prn
