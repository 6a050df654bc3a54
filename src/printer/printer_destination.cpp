/*
 * Turns the user's printer choice into an open port for one job. TakePrinterOption pulls the
 * choice out of the arguments, ParsePrinterDestination reads it into a kind and a target, and
 * OpenPrinterJob builds the matching port. An empty target for PDF or PNG output stays empty until
 * a job is known, and is then filled from the document's path. The same target helpers serve the
 * opening, the check against overwriting the document and the job's messages, so all of them speak
 * of one path. Failures travel inside the returned port, as its error text.
 */
#include "printer/printer_destination.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>

#include "platform/output_file.h"

#include "printer/vector_pdf.h"
#include "prnrender/page_writers.h"
#include "prnrender/virtual_printer.h"

namespace vm {

namespace {

// The substr clamps to the length of s, so a text shorter than the prefix compares unequal instead
// of being read past its end.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The size test comes first: without it a text shorter than the suffix would put the compared
// pointer before the string's start.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && strncasecmp(s.c_str() + s.size() - n, suffix, n) == 0;
}

// Line ends are cut only at the back; at the front just blanks and tabs go.
std::string Trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\n' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

// The document's path without its extension; "velmora" without a document.
std::string DocumentStem(const std::string& doc) {
  if (doc.empty()) return "velmora";
  const size_t slash = doc.find_last_of('/');
  const size_t dot = doc.find_last_of('.');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // A path that ends in "/" has no name to take a stem from, so "dir/" gives "dir/velmora".
  if (nameStart >= doc.size()) return doc + "velmora";
  // The dot must lie after the first character of the name: "a.b/notes" keeps its directory's dot,
  // and ".profile" stays whole instead of becoming an empty name.
  if (dot != std::string::npos && dot > nameStart) return doc.substr(0, dot);
  return doc;
}

// The output path names the document itself.
bool IsTheDocument(const std::string& output, const std::string& doc) {
  return !doc.empty() && (output == doc || SameHostFile(output, doc));
}

// The target counts only for the two kinds that name a PDF; for kDefault, or with an empty FILE,
// the path comes from the document.
std::string PdfTarget(const PrinterDestination& dest, const PrinterJobInfo& job) {
  const bool named = dest.kind == PrinterDestKind::kPdf || dest.kind == PrinterDestKind::kPdfExact;
  return named && !dest.target.empty() ? dest.target : DefaultPdfPath(job.documentHostPath);
}

std::string PngTarget(const PrinterDestination& dest, const PrinterJobInfo& job) {
  return dest.target.empty() ? DefaultPngPrefix(job.documentHostPath) : dest.target;
}

prn::Family RenderFamily(PrnFamily f) {
  switch (f) {
    case kPrnPR:
      return prn::Family::kPR;
    case kPrnNM:
      return prn::Family::kNM;
    default:
      return prn::Family::kVP;
  }
}

// Paper "not given" is printed on B5, the paper its page defaults are made for.
prn::Paper RenderPaper(PaperCode p) {
  switch (p) {
    case kPaperA4:
      return prn::Paper::kA4;
    case kPaperA3Y:
      return prn::Paper::kA3Y;
    case kPaperB4Y:
      return prn::Paper::kB4Y;
    case kPaperB4T:
      return prn::Paper::kB4T;
    default:
      return prn::Paper::kB5;
  }
}

// The virtual printer behind a port: pages are written while the job runs.
class VirtualPrinterPort : public PrinterPort {
 public:
  // The failure text is chosen from the options here because kind_ still holds its initial kPdf
  // until the last statement.
  VirtualPrinterPort(const prn::VirtualPrinterOptions& options) : printer_(options) {
    if (!printer_.Ok()) Fail(ShortText(options), printer_.Error());
    kind_ = options.kind;
  }
  // Finishes a job whose owner never called EndJob; after an explicit call this does nothing more.
  ~VirtualPrinterPort() override { EndJob(); }

  bool EndJob() override {
    if (ended_) return !Failed();
    ended_ = true;
    // Finish runs even when the job has already failed, but its error is recorded only if there
    // was none before, so the first failure is the one reported.
    if (!printer_.Finish() && !Failed()) Fail(ShortText(), printer_.Error());
    return !Failed();
  }

 protected:
  void Accept(const char* data, size_t n) override {
    // Bytes that come after EndJob are dropped, since the printer has been finished.
    if (ended_) return;
    printer_.Feed(reinterpret_cast<const uint8_t*>(data), n);
    if (!printer_.Ok()) Fail(ShortText(), printer_.Error());
  }

 private:
  std::string ShortText(const prn::VirtualPrinterOptions& o) const {
    return o.kind == prn::OutputKind::kPdf ? "Cannot write the PDF" : "Cannot write the PNG pages";
  }
  std::string ShortText() const {
    return kind_ == prn::OutputKind::kPdf ? "Cannot write the PDF" : "Cannot write the PNG pages";
  }

  prn::VirtualPrinter printer_;
  prn::OutputKind kind_ = prn::OutputKind::kPdf;
  bool ended_ = false;
};

class FailedPort : public PrinterPort {
 public:
  FailedPort(std::string text, std::string detail) { Fail(std::move(text), std::move(detail)); }

 protected:
  void Accept(const char*, size_t) override {}
};

}  // namespace

// An option with nothing after the "=" still counts as found: "--printer=" yields "" and so
// overrides the environment value, which selects the default PDF.
std::string TakePrinterOption(std::vector<std::string>& args, const char* envValue) {
  std::string chosen;
  bool found = false;
  std::vector<std::string> rest;
  rest.reserve(args.size());
  for (std::string& a : args) {
    if (StartsWith(a, kPrinterOption)) {
      chosen = a.substr(std::strlen(kPrinterOption));
      found = true;
    } else {
      rest.push_back(std::move(a));
    }
  }
  args = std::move(rest);
  if (found) return chosen;
  return envValue ? std::string(envValue) : std::string();
}

// Compacts argv in place: out never passes i, so no argument is overwritten before it has been
// read.
std::string TakePrinterOption(int& argc, char** argv, const char* envValue) {
  std::string chosen;
  bool found = false;
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] && StartsWith(argv[i], kPrinterOption)) {
      chosen = argv[i] + std::strlen(kPrinterOption);
      found = true;
    } else {
      argv[out++] = argv[i];
    }
  }
  // Keeps the shortened list null-terminated; when nothing was taken out, argv is left as it was.
  if (out < argc) argv[out] = nullptr;
  argc = out;
  if (found) return chosen;
  return envValue ? std::string(envValue) : std::string();
}

// Starts from a default destination, so blank text succeeds as kDefault. The error text is written
// only on failure, and dest may then already carry a kind.
bool ParsePrinterDestination(std::string_view text, PrinterDestination& dest, std::string& error) {
  dest = PrinterDestination();
  const std::string t = Trimmed(text);
  if (t.empty()) return true;
  // Tested before any prefix, so a ":" inside the command is left alone.
  if (t[0] == '|') {
    dest.kind = PrinterDestKind::kCommand;
    dest.target = Trimmed(std::string_view(t).substr(1));
    if (dest.target.empty()) {
      error = "the printer destination \"|\" names no command";
      return false;
    }
    return true;
  }
  // The exact PDF's prefix is the one with a "-" in it.
  constexpr size_t kExactPrefix = 10;  // "pdf-exact:"
  // Needs its own test because the scan below stops at the "-": "pdf-exact:a.pdf" would otherwise
  // pass for a plain path ending in ".pdf".
  if (t.size() >= kExactPrefix && strncasecmp(t.c_str(), "pdf-exact:", kExactPrefix) == 0) {
    dest.kind = PrinterDestKind::kPdfExact;
    dest.target = t.substr(kExactPrefix);
    return true;
  }
  // A destination prefix: a word of letters (and digits) before ":", in any
  // case. A path never reads as one: it has a "/" or "." before its ":".
  size_t colon = 0;
  while (colon < t.size() && std::isalnum(static_cast<unsigned char>(t[colon]))) ++colon;
  // At least two characters, the first a letter, make a prefix: "a:out" and "12:out" are therefore
  // plain paths.
  const bool prefixed = colon >= 2 && colon < t.size() && t[colon] == ':' &&
                        std::isalpha(static_cast<unsigned char>(t[0]));
  std::string rest = prefixed ? t.substr(colon + 1) : t;
  std::string prefix = prefixed ? t.substr(0, colon) : std::string();
  for (char& c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!prefixed) {
    // A plain path says by its extension what it wants.
    if (EndsWithNoCase(t, ".pdf")) {
      prefix = "pdf";
    } else if (EndsWithNoCase(t, ".png")) {
      prefix = "png";
    } else {
      prefix = "raw";
    }
  }
  if (prefix == "pdf") {
    dest.kind = PrinterDestKind::kPdf;
    dest.target = rest;
    return true;
  }
  if (prefix == "png") {
    dest.kind = PrinterDestKind::kPng;
    dest.target = rest;
    // The page number and extension are added later, so "out.png" becomes the prefix "out" and its
    // first page "out-001.png". A bare ".png" becomes empty and falls back to the document's
    // prefix.
    if (EndsWithNoCase(dest.target, ".png")) dest.target.resize(dest.target.size() - 4);
    return true;
  }
  if (prefix == "raw") {
    dest.kind = PrinterDestKind::kPath;
    dest.target = rest;
    if (dest.target.empty()) {
      error = "the printer destination \"raw:\" names no file";
      return false;
    }
    return true;
  }
  // Only a text with a prefix gets here, since a plain path was given one of the three known words
  // above. The message quotes the user's own spelling with its colon, such as "XYZ:".
  error = "unknown printer destination \"" + t.substr(0, colon + 1) +
          "\" (use pdf:FILE, pdf-exact:FILE, png:PREFIX, raw:FILE, |COMMAND or a path)";
  return false;
}

std::string DefaultPdfPath(const std::string& documentHostPath) {
  // The comparison below ignores case, so "NOTES.PDF" gives "NOTES.PDF.pdf" and not "NOTES.pdf",
  // which a case-insensitive file system would take for the document.
  const std::string pdf = DocumentStem(documentHostPath) + ".pdf";
  // A document that is itself named ".pdf" is never replaced by its print.
  if (pdf.size() == documentHostPath.size() && strcasecmp(pdf.c_str(), documentHostPath.c_str()) == 0)
    return documentHostPath + ".pdf";
  return pdf;
}

std::string DefaultPngPrefix(const std::string& documentHostPath) { return DocumentStem(documentHostPath); }

bool IsPrinterDevice(const std::string& hostPath) {
  struct stat st;
  // A path that does not exist yet fails stat and so counts as an ordinary file to be created.
  return ::stat(hostPath.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

std::string OutputIsTheDocument(const PrinterDestination& dest, const PrinterJobInfo& job) {
  const std::string& doc = job.documentHostPath;
  if (doc.empty()) return std::string();
  std::string output;
  switch (dest.kind) {
    case PrinterDestKind::kCommand:
      // A command's output cannot be known from its text, so no conflict is looked for.
      return std::string();
    case PrinterDestKind::kPath:
      if (IsPrinterDevice(dest.target) || !IsTheDocument(dest.target, doc)) return std::string();
      output = "the printer file " + dest.target;
      break;
    case PrinterDestKind::kPng:
      if (!prn::IsPngPageOf(PngTarget(dest, job), doc)) return std::string();
      output = "the PNG pages " + prn::PngPageName(PngTarget(dest, job), 1) + " ...";
      break;
    // Covers kDefault, kPdf and kPdfExact, which share PdfTarget.
    default:
      if (!IsTheDocument(PdfTarget(dest, job), doc)) return std::string();
      output = "the PDF " + PdfTarget(dest, job);
      break;
  }
  return output + " would replace the document " + doc + "; give another name with --printer";
}

std::unique_ptr<PrinterPort> OpenPrinterJob(const PrinterDestination& dest, const PrinterJobInfo& job) {
  // Checked before any port is built, so a refused job never opens its output.
  const std::string conflict = OutputIsTheDocument(dest, job);
  if (!conflict.empty()) return std::make_unique<FailedPort>("Output is the document", conflict);
  switch (dest.kind) {
    case PrinterDestKind::kCommand:
      return std::make_unique<CommandPrinterPort>(dest.target, job.stallMs);
    case PrinterDestKind::kPath: {
      if (IsPrinterDevice(dest.target)) return std::make_unique<DevicePrinterPort>(dest.target, job.stallMs);
      return std::make_unique<FilePrinterPort>(dest.target);
    }
    case PrinterDestKind::kDefault:
    case PrinterDestKind::kPdf:
    case PrinterDestKind::kPdfExact:
    case PrinterDestKind::kPng: {
      prn::VirtualPrinterOptions o;
      o.family = RenderFamily(job.family);
      o.paper = RenderPaper(job.paper);
      o.kind = dest.kind == PrinterDestKind::kPng ? prn::OutputKind::kPng : prn::OutputKind::kPdf;
      o.target = dest.kind == PrinterDestKind::kPng ? PngTarget(dest, job) : PdfTarget(dest, job);
      o.haveWidths = job.haveWidths;
      o.widths = job.widths;
      // The two vector kinds leave here; kPdfExact and kPng go on to the virtual printer's dots.
      if (dest.kind == PrinterDestKind::kDefault || dest.kind == PrinterDestKind::kPdf) return MakeVectorPdfPort(o);
      return std::make_unique<VirtualPrinterPort>(o);
    }
  }
  // Reached only when the kind is none of the listed values; it keeps the result from being null.
  return std::make_unique<FailedPort>("No printer", "no printer destination");
}

std::string DescribeDestination(const PrinterDestination& dest, const PrinterJobInfo& job) {
  switch (dest.kind) {
    case PrinterDestKind::kCommand:
      return "command |" + dest.target;
    case PrinterDestKind::kPath:
      // The path is looked up at the time of the call, by the same test that OpenPrinterJob uses
      // to pick the port.
      return (IsPrinterDevice(dest.target) ? "printer " : "file ") + dest.target;
    case PrinterDestKind::kPng:
      return "PNG " + prn::PngPageName(PngTarget(dest, job), 1) + " ...";
    case PrinterDestKind::kPdfExact:
      return "exact PDF " + PdfTarget(dest, job);
    default:
      return "PDF " + PdfTarget(dest, job);
  }
}

}  // namespace vm
