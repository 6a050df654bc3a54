// Golden printer streams of small documents. Each fixtures/output/*.golden
// file holds one document and the stream every family prints for it:
//   settings: KEY=VALUE;KEY=VALUE   settings lines besides Prn and Paper
//   paper: A4                       (default B5)
//   families: VP PR NM              (default all three)
//   options: NP                     the job's option string (default NP)
//   doc: <line, UTF-8>              the document, one line each (repeatable)
//   ---
//   === VP ===
//   <the stream dump, output_test_support.h>
//   === PR === ...
// Run with VELMORA_UPDATE_GOLDENS=1 to rewrite the part after "---"; read
// every changed dump before it is committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output_test_support.h"

namespace vm {
namespace {

using output_test::CaseFiles;
using output_test::DumpStream;
using output_test::FamilyOf;
using output_test::GoldenCase;
using output_test::ParseCase;
using output_test::Rig;
using output_test::SettingsText;

std::string RunCase(const GoldenCase& c) {
  std::string out;
  for (const std::string& fam : c.families) {
    Rig rig(SettingsText(fam, c.paper, c.settings));
    const PrintJobResult r = rig.Run(c.doc, c.options);
    out += "=== " + fam + " ===\n";
    if (!r.ok) out += "error: " + hostfs::SjisToUtf8(r.error) + "\n";
    out += DumpStream(rig.printer.bytes, FamilyOf(fam));
  }
  return out;
}

TEST(OutputGolden, EveryCaseMatches) {
  const std::vector<std::string> files = CaseFiles();
  ASSERT_FALSE(files.empty()) << "no golden cases found";
  const char* update = std::getenv("VELMORA_UPDATE_GOLDENS");
  const bool rewrite = update && std::string(update) == "1";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const GoldenCase c = ParseCase(path);
    const std::string got = RunCase(c);
    if (rewrite) {
      std::ofstream(path, std::ios::binary) << c.header << got;
      continue;
    }
    if (got == c.expected) continue;
    // The first line that differs, so that a failure reads at once.
    std::istringstream a(c.expected), b(got);
    std::string la, lb;
    int n = 1;
    while (true) {
      const bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
      if (!ga && !gb) break;
      if (!ga || !gb || la != lb) {
        ADD_FAILURE() << path << " line " << n << " (after ---)\n  want: " << (ga ? la : "<end>")
                      << "\n  got:  " << (gb ? lb : "<end>");
        break;
      }
      ++n;
    }
  }
}

}  // namespace
}  // namespace vm
