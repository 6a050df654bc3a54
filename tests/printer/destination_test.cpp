// Choosing where a job's printer bytes go, and the sinks it opens.
#include "printer/printer_destination.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/scratch_dir.h"
#include "printer/command_set.h"

namespace vm {
namespace {

using test_support::ReadFile;

TEST(IsPrinterDevice, DevicesAndFifosAreNotFiles) {
  test_support::ScratchDir dir("device");
  const std::string file = dir.Path("out.prn"), fifo = dir.Path("lp"), missing = dir.Path("none");
  // The stream is a temporary, so the file is closed and on disk when this statement ends.
  std::ofstream(file) << "x";
  // Without the fifo its case would fail for the wrong reason, so the test stops here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    // Only character devices such as /dev/null and fifos count. A path that does not exist and a
    // directory both give false, so a true answer also says that something is there.
    bool device;
  } cases[] = {{"/dev/null", true}, {fifo, true}, {file, false}, {missing, false}, {dir.path(), false}};
  for (const auto& c : cases) EXPECT_EQ(IsPrinterDevice(c.path), c.device) << c.path;
}

TEST(TakePrinterOption, OptionWinsOverEnvironmentAndIsRemoved) {
  // When the option is given twice the last one wins, but both are taken out, and the other
  // arguments keep their order. The environment's value counts only when no option was given;
  // without either the result is empty, which ParsePrinterDestination reads as the default.
  std::vector<std::string> args = {"PAPER.SRC", "--printer=pdf:out.pdf", "/A", "--printer=|lp -o raw"};
  EXPECT_EQ(TakePrinterOption(args, "/dev/usb/lp0"), "|lp -o raw");
  EXPECT_EQ(args, (std::vector<std::string>{"PAPER.SRC", "/A"}));

  std::vector<std::string> none = {"PAPER.SRC"};
  EXPECT_EQ(TakePrinterOption(none, "png:pages"), "png:pages");
  EXPECT_EQ(TakePrinterOption(none, nullptr), "");

  // The arguments are writable arrays because argv holds char*, not const char*.
  char a0[] = "velmora", a1[] = "--printer=/tmp/x.prn", a2[] = "DOC";
  char* argv[] = {a0, a1, a2, nullptr};
  int argc = 3;
  EXPECT_EQ(TakePrinterOption(argc, argv, nullptr), "/tmp/x.prn");
  ASSERT_EQ(argc, 2);
  EXPECT_STREQ(argv[1], "DOC");
  // Taking an argument out must also move the closing null pointer down, since code that walks
  // argv may stop at it instead of counting to argc.
  EXPECT_EQ(argv[2], nullptr);
}

TEST(ParsePrinterDestination, Forms) {
  struct C {
    const char* text;
    PrinterDestKind kind;
    const char* target;
  };
  // Blank text means the default, and a leading | makes the rest a command without its leading
  // blanks. For PNG the target is a prefix to which page numbers are added, so "page.png" is kept
  // as "page". An empty target is accepted after pdf: and leaves the name to be chosen from the
  // document.
  const C cases[] = {
      {"", PrinterDestKind::kDefault, ""},
      {"  ", PrinterDestKind::kDefault, ""},
      {"/dev/usb/lp0", PrinterDestKind::kPath, "/dev/usb/lp0"},
      {"out.prn", PrinterDestKind::kPath, "out.prn"},
      {"|lp -d raw", PrinterDestKind::kCommand, "lp -d raw"},
      {"| cat >x", PrinterDestKind::kCommand, "cat >x"},
      {"pdf:doc.pdf", PrinterDestKind::kPdf, "doc.pdf"},
      {"pdf:", PrinterDestKind::kPdf, ""},
      {"pdf-exact:doc.pdf", PrinterDestKind::kPdfExact, "doc.pdf"},
      {"PDF-Exact:", PrinterDestKind::kPdfExact, ""},
      {"png:pages", PrinterDestKind::kPng, "pages"},
      {"png:page.png", PrinterDestKind::kPng, "page"},
      // A plain path says by its extension what it wants; raw: takes any name.
      {"out.pdf", PrinterDestKind::kPdf, "out.pdf"},
      {"dir/Out.PDF", PrinterDestKind::kPdf, "dir/Out.PDF"},
      {"pages.png", PrinterDestKind::kPng, "pages"},
      {"raw:out.pdf", PrinterDestKind::kPath, "out.pdf"},
      {"RAW:/dev/usb/lp0", PrinterDestKind::kPath, "/dev/usb/lp0"},
      // Prefixes in any case; a ":" after a "/" or "." belongs to a path.
      {"PDF:x.pdf", PrinterDestKind::kPdf, "x.pdf"},
      {"Png:p", PrinterDestKind::kPng, "p"},
      {"./a:b", PrinterDestKind::kPath, "./a:b"},
      {"dir/a:b.prn", PrinterDestKind::kPath, "dir/a:b.prn"},
  };
  for (const C& c : cases) {
    PrinterDestination d;
    std::string err;
    // ASSERT stops at the first text that is refused, as kind and target would then mean nothing.
    ASSERT_TRUE(ParsePrinterDestination(c.text, d, err)) << c.text;
    EXPECT_EQ(d.kind, c.kind) << c.text;
    EXPECT_EQ(d.target, c.target) << c.text;
  }
  PrinterDestination d;
  std::string err;
  // Blanks alone mean the default, but behind a | they are an error, since there is nothing to
  // run. In the same way raw: needs a name, although pdf: does not.
  EXPECT_FALSE(ParsePrinterDestination("|  ", d, err));
  EXPECT_NE(err.find("no command"), std::string::npos);
  EXPECT_FALSE(ParsePrinterDestination("xyz:out", d, err));
  EXPECT_NE(err.find("unknown printer destination \"xyz:\""), std::string::npos) << err;
  EXPECT_FALSE(ParsePrinterDestination("raw:", d, err));
}

TEST(DefaultOutputs, BesideTheDocument) {
  // The extension is looked for only in the last part of the path, so the dot in "/home/u.v" is
  // left alone. Without a document the name falls back to a fixed one in the current directory.
  EXPECT_EQ(DefaultPdfPath("/home/u/PAPER.SRC"), "/home/u/PAPER.pdf");
  EXPECT_EQ(DefaultPdfPath("/home/u/notes"), "/home/u/notes.pdf");
  EXPECT_EQ(DefaultPdfPath("/home/u.v/notes"), "/home/u.v/notes.pdf");
  EXPECT_EQ(DefaultPdfPath("PAPER.SRC"), "PAPER.pdf");
  EXPECT_EQ(DefaultPdfPath(""), "velmora.pdf");
  EXPECT_EQ(DefaultPngPrefix("/home/u/PAPER.SRC"), "/home/u/PAPER");
  EXPECT_EQ(DefaultPngPrefix(""), "velmora");
  // A document named ".pdf" is never its own print.
  EXPECT_EQ(DefaultPdfPath("/home/u/notes.pdf"), "/home/u/notes.pdf.pdf");
  EXPECT_EQ(DefaultPdfPath("NOTES.PDF"), "NOTES.PDF.pdf");
  EXPECT_EQ(DefaultPdfPath("notes.pdf.src"), "notes.pdf.pdf");
}

TEST(OpenPrinterJob, FileIsTruncatedByEveryJob) {
  const test_support::ScratchDir tmp("dest");
  const std::string& dir = tmp.path();
  PrinterDestination d{PrinterDestKind::kPath, dir + "/out.prn"};
  PrinterJobInfo job;
  {
    // The block destroys the first port before the second job opens the same file.
    auto port = OpenPrinterJob(d, job);
    // A file takes little of the processor: its writer may keep beside the formatter.
    EXPECT_TRUE(port->PassesBytesOn());
    PrnText(*port, "first job, longer", kPrnVP);
    EXPECT_TRUE(port->EndJob());
  }
  {
    auto port = OpenPrinterJob(d, job);
    PrnText(*port, "second", kPrnVP);
    EXPECT_TRUE(port->EndJob());
  }
  // The second text is shorter on purpose: if the file were only overwritten from its start, the
  // end of the first job would remain behind "second".
  EXPECT_EQ(ReadFile(dir + "/out.prn"), "second");
  EXPECT_EQ(DescribeDestination(d, job), "file " + dir + "/out.prn");
}

TEST(OpenPrinterJob, CommandGetsTheStreamAndAFailureIsReported) {
  const test_support::ScratchDir tmp("dest");
  const std::string& dir = tmp.path();
  PrinterJobInfo job;
  // The redirection and the quotes work only if a shell runs the command.
  auto ok = OpenPrinterJob({PrinterDestKind::kCommand, "cat > '" + dir + "/piped.prn'"}, job);
  EXPECT_TRUE(ok->PassesBytesOn());
  PrnText(*ok, "\x88\x9f", kPrnPR);
  EXPECT_TRUE(ok->EndJob()) << ok->ErrorDetail();
  // The file is read while the port still exists, so EndJob must have waited for the command to
  // end.
  EXPECT_EQ(ReadFile(dir + "/piped.prn"), "\x1bK\x30\x21\x1bH");

  // cat reads the whole stream before the exit, so the job fails through the exit status alone and
  // not through a broken pipe.
  auto bad = OpenPrinterJob({PrinterDestKind::kCommand, "cat >/dev/null; exit 3"}, job);
  PrnText(*bad, "x", kPrnVP);
  EXPECT_FALSE(bad->EndJob());
  EXPECT_EQ(bad->ErrorText(), "Print command failed (exit 3)");
}

TEST(OpenPrinterJob, PdfThroughTheVirtualPrinter) {
  const test_support::ScratchDir tmp("dest");
  const std::string& dir = tmp.path();
  PrinterJobInfo job;
  // The commands below are made for this same family, since the virtual printer has to read them
  // with the family that wrote them.
  job.family = kPrnNM;
  job.paper = kPaperNone;  // printed on B5
  // The destination has no target, so the PDF's name is made from this path: PAPER.SRC gives
  // PAPER.pdf in the same folder.
  job.documentHostPath = dir + "/PAPER.SRC";
  PrinterDestination d;  // the default: beside the document
  auto port = OpenPrinterJob(d, job);
  ASSERT_FALSE(port->Failed()) << port->ErrorDetail();
  // Making pages is work of its own.
  EXPECT_FALSE(port->PassesBytesOn());
  PrnPassStart(*port, kPrnNM);
  PrnText(*port, "Hello", kPrnNM);
  PrnFormFeed(*port);
  PrnReset(*port, kPrnNM);
  EXPECT_TRUE(port->EndJob()) << port->ErrorDetail();
  const std::string pdf = ReadFile(dir + "/PAPER.pdf");
  ASSERT_GT(pdf.size(), 100u);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  // B5 is 182 x 257 mm: 515.9 x 728.5 points.
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 515.9"), std::string::npos);
  EXPECT_EQ(DescribeDestination(d, job), "PDF " + dir + "/PAPER.pdf");
}

TEST(OpenPrinterJob, PngPagesThroughTheVirtualPrinter) {
  const test_support::ScratchDir tmp("dest");
  const std::string& dir = tmp.path();
  PrinterJobInfo job;
  job.family = kPrnVP;
  job.paper = kPaperB5;
  auto port = OpenPrinterJob({PrinterDestKind::kPng, dir + "/pg"}, job);
  EXPECT_FALSE(port->PassesBytesOn());
  // The form feeds pass through PrnText as one-byte codes and each ends a page. The last one must
  // not open an empty third page, so pg-003.png may not exist.
  PrnText(*port, "one\x0c" "two\x0c", kPrnVP);
  EXPECT_TRUE(port->EndJob()) << port->ErrorDetail();
  struct stat st;
  EXPECT_EQ(::stat((dir + "/pg-001.png").c_str(), &st), 0);
  EXPECT_EQ(::stat((dir + "/pg-002.png").c_str(), &st), 0);
  EXPECT_NE(::stat((dir + "/pg-003.png").c_str(), &st), 0);
}

TEST(OpenPrinterJob, ADocumentNamedPdfIsPrintedBesideItself) {
  const test_support::ScratchDir tmp("dest");
  const std::string doc = tmp.Path("notes.pdf");
  tmp.Write("notes.pdf", "the document\r\n");
  PrinterJobInfo job;
  job.documentHostPath = doc;
  const PrinterDestination d;  // the default
  auto port = OpenPrinterJob(d, job);
  ASSERT_FALSE(port->Failed()) << port->ErrorDetail();
  PrnText(*port, "Hello\x0c", kPrnVP);
  EXPECT_TRUE(port->EndJob()) << port->ErrorDetail();
  // The document must keep its bytes after the job has ended, not just when the output was opened.
  EXPECT_EQ(tmp.Read("notes.pdf"), "the document\r\n");
  EXPECT_EQ(tmp.Read("notes.pdf.pdf").substr(0, 5), "%PDF-");
  EXPECT_EQ(DescribeDestination(d, job), "PDF " + doc + ".pdf");
}

TEST(OpenPrinterJob, ADestinationThatNamesTheDocumentFailsTheJob) {
  const test_support::ScratchDir tmp("dest");
  tmp.Write("paper.src", "the document");
  tmp.Write("page-002.png", "a document named like a page");
  // The hard link gives the document a second name with nothing in common, so comparing paths
  // would not find the clash; the two names have to be known as one file.
  ASSERT_EQ(::link(tmp.Path("paper.src").c_str(), tmp.Path("linked.pdf").c_str()), 0);
  struct Case {
    PrinterDestination dest;
    const char* doc;
    std::string detail;
  } cases[] = {
      {{PrinterDestKind::kPath, tmp.Path("paper.src")}, "paper.src", "the printer file " + tmp.Path("paper.src")},
      {{PrinterDestKind::kPdf, tmp.Path("paper.src")}, "paper.src", "the PDF " + tmp.Path("paper.src")},
      {{PrinterDestKind::kPdf, tmp.Path("linked.pdf")}, "paper.src", "the PDF " + tmp.Path("linked.pdf")},
      {{PrinterDestKind::kPng, tmp.Path("page")}, "page-002.png", "the PNG pages " + tmp.Path("page-001.png") + " ..."},
  };
  for (const Case& c : cases) {
    PrinterJobInfo job;
    job.documentHostPath = tmp.Path(c.doc);
    auto port = OpenPrinterJob(c.dest, job);
    // The port comes back already failed instead of as a null pointer, so a caller may go on
    // writing to it and learns the result from EndJob as for any other job.
    EXPECT_TRUE(port->Failed()) << c.dest.target;
    EXPECT_EQ(port->ErrorText(), "Output is the document");
    EXPECT_EQ(port->ErrorDetail(), c.detail + " would replace the document " + tmp.Path(c.doc) +
                                       "; give another name with --printer");
    PrnText(*port, "x\x0c", kPrnVP);
    EXPECT_FALSE(port->EndJob());
  }
  EXPECT_EQ(tmp.Read("paper.src"), "the document");
  EXPECT_EQ(tmp.Read("page-002.png"), "a document named like a page");
  // Not even the page that clashes with nothing may be written.
  EXPECT_FALSE(tmp.Exists("page-001.png"));
}

TEST(OpenPrinterJob, UnwritableOutputsFailWithATextThatFits) {
  PrinterJobInfo job;
  // The first two paths cannot be opened, because their folder does not exist. /dev/full opens on
  // Linux but refuses writes for lack of space, so that failure shows only once bytes are written
  // out. The test therefore asks EndJob and not Failed after opening.
  for (const PrinterDestination& d :
       {PrinterDestination{PrinterDestKind::kPath, "/nonexistent-dir/x.prn"},
        PrinterDestination{PrinterDestKind::kPdf, "/nonexistent-dir/x.pdf"},
        PrinterDestination{PrinterDestKind::kPdf, "/dev/full"}}) {
    auto port = OpenPrinterJob(d, job);
    PrnText(*port, std::string(100000, 'x') + "\x0c", kPrnVP);
    EXPECT_FALSE(port->EndJob()) << d.target;
    EXPECT_FALSE(port->ErrorText().empty());
    // The short text has to stay within 32 bytes whatever the path; longer explanations belong in
    // ErrorDetail.
    EXPECT_LE(port->ErrorText().size(), 32u);
  }
}

}  // namespace
}  // namespace vm
