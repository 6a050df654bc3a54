// The virtual printer's files when writing fails: a full disk or a
// file-size limit leaves the previous PDF or the previous set of PNG pages
// as they were; a new set of pages replaces the old set whole; prnrender
// never writes over its input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/scratch_dir.h"
#include "../support/write_faults.h"
#include "prnrender/page_writers.h"
#include "prnrender/prnrender_cli.h"
#include "prnrender/virtual_printer.h"

namespace vm::prn {
namespace {

using test_support::DirListing;
using test_support::ReadFile;
using test_support::WriteFault;

// A stream of `pages` pages, each with a line of text and a small bit image.
std::string Stream(int pages, const std::string& text) {
  std::string s = "\x1b@";
  for (int p = 1; p <= pages; ++p) {
    s += text + " " + std::to_string(p) + "\r\n";
    s += std::string("\x1b*\x27\x08\x00", 5) + std::string(24, '\xAA') + "\r\n\x0c";
  }
  return s;
}

// Prints the stream into target; "" when all was written, else the error.
std::string Print(OutputKind kind, const std::string& target, const std::string& stream) {
  VirtualPrinterOptions o;
  o.kind = kind;
  o.target = target;
  VirtualPrinter vp(o);
  vp.Feed(reinterpret_cast<const uint8_t*>(stream.data()), stream.size());
  return vp.Finish() ? std::string() : vp.Error();
}

TEST(OutputFaults, AFailedJobLeavesThePreviousOutput) {
  struct Case {
    OutputKind kind;
    const char* target;
  } cases[] = {{OutputKind::kPdf, "good.pdf"}, {OutputKind::kPng, "page"}};
  for (const Case& c : cases) {
    for (WriteFault fault : {WriteFault::kDiskFull, WriteFault::kFileSizeLimit}) {
      const std::string what = std::string(c.target) + ", " + FaultName(fault);
      const test_support::ScratchDir tmp("prnfault");
      const std::string target = tmp.Path(c.target);
      ASSERT_EQ(Print(c.kind, target, Stream(3, "earlier")), "") << what;
      const std::string before = DirListing(tmp.path());
      const std::string first = ReadFile(c.kind == OutputKind::kPdf ? target : PngPageName(target, 1));
      const std::string last = ReadFile(c.kind == OutputKind::kPdf ? target : PngPageName(target, 3));

      const test_support::FaultRun run =
          test_support::RunUnderFault(fault, 1000, [&] { return Print(c.kind, target, Stream(2, "later")); });
      ASSERT_TRUE(run.ended) << what << ": killed";
      EXPECT_NE(run.result.find(test_support::FaultReason(fault)), std::string::npos) << what << ": " << run.result;
      EXPECT_EQ(DirListing(tmp.path()), before) << what;
      EXPECT_EQ(ReadFile(c.kind == OutputKind::kPdf ? target : PngPageName(target, 1)), first) << what;
      EXPECT_EQ(ReadFile(c.kind == OutputKind::kPdf ? target : PngPageName(target, 3)), last) << what;
    }
  }
}

TEST(OutputFaults, ANewSetOfPagesReplacesTheOldSetWhole) {
  const test_support::ScratchDir tmp("prnset");
  const std::string prefix = tmp.Path("page");
  tmp.Write("page-notes.txt", "not a page");
  ASSERT_EQ(Print(OutputKind::kPng, prefix, Stream(4, "long")), "");
  const std::string oldFirst = ReadFile(PngPageName(prefix, 1));
  ASSERT_EQ(Print(OutputKind::kPng, prefix, Stream(2, "short")), "");
  EXPECT_EQ(DirListing(tmp.path()), "page-001.png\npage-002.png\npage-notes.txt\n");
  EXPECT_NE(ReadFile(PngPageName(prefix, 1)), oldFirst);
  ASSERT_EQ(Print(OutputKind::kPng, prefix, Stream(3, "long")), "");
  EXPECT_EQ(DirListing(tmp.path()), "page-001.png\npage-002.png\npage-003.png\npage-notes.txt\n");
}

TEST(OutputFaults, PrnrenderNeverWritesOverItsInput) {
  const test_support::ScratchDir tmp("prnself");
  const std::string stream = Stream(1, "input");
  tmp.Write("stream.pdf", stream);
  tmp.Write("page-002.png", stream);
  tmp.Write("in.prn", stream);
  ASSERT_EQ(::link(tmp.Path("in.prn").c_str(), tmp.Path("same.pdf").c_str()), 0);
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"stream.pdf", "stream.pdf"},
      {"page-002.png", "page.png"},  // the input is one of the pages
      {"in.prn", "same.pdf"},        // another name of the same file
  };
  for (const Case& c : cases) {
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(RunPrnrender({tmp.Path(c.in), tmp.Path(c.out)}, err), 2) << c.in;
    std::rewind(err);
    char buf[1024] = {};
    std::fread(buf, 1, sizeof buf - 1, err);
    std::fclose(err);
    EXPECT_EQ(std::string(buf), "prnrender: " + tmp.Path(c.out) + " would replace the input " + tmp.Path(c.in) +
                                    "; choose another output name\n");
    EXPECT_EQ(tmp.Read(c.in), stream) << c.in;
  }
  EXPECT_EQ(DirListing(tmp.path()), "in.prn\npage-002.png\nsame.pdf\nstream.pdf\n");
}

}  // namespace
}  // namespace vm::prn
