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

namespace fs = std::filesystem;
using output_test::DumpStream;
using output_test::Rig;
using output_test::SettingsText;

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

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

GoldenCase ParseCase(const std::string& path) {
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

PrnFamily FamilyOf(const std::string& name) {
  if (name == "PR") return kPrnPR;
  if (name == "NM") return kPrnNM;
  return kPrnVP;
}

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

std::vector<std::string> CaseFiles() {
  std::vector<std::string> files;
  const fs::path dir = fs::path(VELMORA_TEST_DIR) / "fixtures" / "output";
  if (fs::exists(dir))
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".golden") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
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
