// The vector PDF as a user gets it: the same documents printed with
// --printer=pdf: and --printer=pdf-exact:, both rendered at the printer's
// 180 dots per inch with poppler. The pages must carry the same ink in the
// same places (each one's ink within a dot of the other's), the vector one
// must hold the formulas as text, and a glyph that is no longer the one
// made from its face must print as its dots.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/glyph_files.h"
#include "platform/host_fs.h"
#include "../support/gray_page.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

using test_support::Gray;
using test_support::ReadPgm;

// The share of a's ink that has ink of b within one dot, and the count of
// a's ink.
double InkNear(const Gray& a, const Gray& b, long& inked) {
  long near = 0;
  inked = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      if (!a.Ink(x, y)) continue;
      ++inked;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) found = b.Ink(x + dx, y + dy);
      near += found;
    }
  return inked ? double(near) / double(inked) : 1.0;
}

bool HaveTool(const char* path) { return access(path, X_OK) == 0; }

class VectorPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = std::string(VELMORA_BINARY_DIR) + "/velmora";
    if (!fs::exists(bin_)) GTEST_SKIP() << "velmora is not built";
    if (!HaveTool("/usr/bin/pdftoppm") || !HaveTool("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils missing";
    char tmpl[] = "/tmp/vm_vector_XXXXXX";
    dir_ = mkdtemp(tmpl);
    home_ = std::string(VELMORA_BINARY_DIR) + "/data";
    // The examples, with the figure files the build makes for them.
    for (const char* f : {"paper.src", "paper.FM8", "figures.src"})
      fs::copy_file(std::string(VELMORA_SOURCE_DIR) + "/examples/" + f, dir_ + "/" + f);
    for (const auto& e : fs::directory_iterator(home_ + "/examples")) fs::copy_file(e.path(), dir_ + "/" + e.path().filename().string());
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void WriteDoc(const std::string& name, const std::vector<std::string>& utf8Lines) {
    std::string bytes;
    for (const std::string& l : utf8Lines) bytes += hostfs::Utf8ToSjis(l) + "\r\n";
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }

  int Run(const std::string& args, const std::string& env = std::string()) {
    const std::string cmd = "cd '" + dir_ + "' && " + env + " '" + bin_ + "' --home='" + home_ +
                            "' --display=headless " + args + " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    err_ = ReadFile(dir_ + "/err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The pages of a PDF at the printer's dots per inch, without smoothing.
  std::vector<Gray> Pages(const std::string& pdf, int dpi = 180) {
    const std::string prefix = dir_ + "/" + pdf + "-" + std::to_string(++renders_);
    const std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -gray -aa no -aaVector no '" + dir_ + "/" + pdf + "' '" + prefix + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<Gray> pages;
    for (int n = 1;; ++n) {
      Gray g;
      if (!ReadPgm(prefix + "-" + std::to_string(n) + ".pgm", g)) break;
      pages.push_back(std::move(g));
    }
    return pages;
  }

  std::string Text(const std::string& pdf) {
    const std::string cmd = "pdftotext '" + dir_ + "/" + pdf + "' '" + dir_ + "/" + pdf + ".txt'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return ReadFile(dir_ + "/" + pdf + ".txt");
  }

  std::string bin_, dir_, home_, err_;
  int renders_ = 0;
};

// Formulas in the shapes the layout makes: fractions, roots, sums,
// integrals, scripts, brackets, matrices, Greek letters, turned text; with
// the letters and digits each one shows.
const struct Formula {
  const char* line;
  const char* shows;
} kFormulas[] = {
    {"center(x=(-b±sqrt(b^2-4*a*c))/(2*a))", "xbb24ac2a"},
    {"center(sum(k=1,n,k^2)=(n*(n+1)*(2*n+1))/6)", "k1nk2nn12n16"},
    {"center(int(0,1,x^2 dx)=1/3)", "01x2dx13"},
    {"center(S=$pi*r^2 ,  α^2+β^2=γ^2)", "Sπr2α2β2γ2"},
    {"center(a[n+1]=a[n]+d ,  root(y,3) ,  lim(m,∞,(1+1/m)^m)=e)", "an1andy3limm11mme"},
    {"center(pmat(p,q,u,v) cvec(w,z)=bra(22,mat(2,1,7,8)))", "pquvwz78"},
    {"center(rotft(abc,1) ,  rotft(pq,2) ,  rotft(uv,3) ,  rotft(st,5))", "abcpquvst"},
};

std::vector<std::string> FormulaPage() {
  std::vector<std::string> lines{"!Math"};
  for (const Formula& f : kFormulas) {
    lines.push_back(f.line);
    lines.push_back("'");
  }
  return lines;
}

TEST_F(VectorPdf, SameInkAsTheExactPdf) {
  WriteDoc("formulas.src", FormulaPage());
  // The example once more on the NEC PR family, whose dots are 1/160 inch.
  fs::copy_file(dir_ + "/paper.src", dir_ + "/prpaper.src");
  std::ofstream(dir_ + "/prpaper.FM8", std::ios::binary) << "Font=FONTS\\\r\nPrn=PR\r\nPaper=B5\r\n";
  const struct {
    const char* doc;
    int dpi;
  } cases[] = {{"paper.src", 180}, {"figures.src", 180}, {"formulas.src", 180}, {"prpaper.src", 160}};
  for (const auto& [doc, dpi] : cases) {
    ASSERT_EQ(Run(std::string("--printer=pdf:vector.pdf ") + doc + "/AP"), 0) << doc << err_;
    ASSERT_EQ(Run(std::string("--printer=pdf-exact:exact.pdf ") + doc + "/AP"), 0) << doc << err_;
    const std::vector<Gray> vec = Pages("vector.pdf", dpi), exact = Pages("exact.pdf", dpi);
    ASSERT_FALSE(exact.empty()) << doc;
    ASSERT_EQ(vec.size(), exact.size()) << doc;
    for (size_t p = 0; p < vec.size(); ++p) {
      long vecInk = 0, exactInk = 0;
      const double vecNear = InkNear(vec[p], exact[p], vecInk);
      const double exactNear = InkNear(exact[p], vec[p], exactInk);
      if (std::getenv("VELMORA_SHOW_INK")) std::printf("%s page %zu: %.4f of %ld, %.4f of %ld\n", doc, p + 1, vecNear, vecInk, exactNear, exactInk);
      EXPECT_GE(vecNear, 0.9) << doc << " page " << p + 1 << ": " << vecInk << " dots of ink";
      EXPECT_GE(exactNear, 0.9) << doc << " page " << p + 1 << ": " << exactInk << " dots of ink";
    }
  }
}

TEST_F(VectorPdf, FormulasAndTableNumbersAreText) {
  WriteDoc("formulas.src", FormulaPage());
  ASSERT_EQ(Run("--printer=pdf:vector.pdf formulas.src/AP"), 0) << err_;
  ASSERT_EQ(Run("--printer=pdf-exact:exact.pdf formulas.src/AP"), 0) << err_;
  const std::string text = Text("vector.pdf");
  // Every letter and digit the formulas show, as often as they show it.
  std::map<std::string, int> want, have;
  auto count = [](const std::string& s, std::map<std::string, int>& into) {
    for (size_t i = 0; i < s.size();) {
      size_t n = 1;
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= 0xF0) n = 4;
      else if (c >= 0xE0) n = 3;
      else if (c >= 0xC0) n = 2;
      const std::string ch = s.substr(i, n);
      if (n > 1 || std::isalnum(c)) ++into[ch];
      i += n;
    }
  };
  for (const Formula& f : kFormulas) count(f.shows, want);
  count(text, have);
  for (const auto& [ch, n] : want) EXPECT_GE(have[ch], n) << "'" << ch << "' in\n" << text;
  // The exact PDF has them only as dots.
  EXPECT_EQ(Text("exact.pdf").find("π"), std::string::npos);

  // The example's formulas and its calculated table.
  ASSERT_EQ(Run("--printer=pdf:paper.pdf paper.src/AP"), 0) << err_;
  const std::string paper = Text("paper.pdf");
  for (const char* s : {"x", "n", "2", "π", "120", "450", "360", "960", "900", "2220", "216.7"})
    EXPECT_NE(paper.find(s), std::string::npos) << s << " in\n" << paper;
}

TEST_F(VectorPdf, PrintThreadsGiveTheSamePages) {
  ASSERT_EQ(Run("--printer=pdf:threads.pdf paper.src/AP", "VELMORA_PRINT_THREADS=2"), 0) << err_;
  ASSERT_EQ(Run("--printer=pdf:one.pdf paper.src/AP", "VELMORA_PRINT_THREADS=0"), 0) << err_;
  const std::vector<Gray> a = Pages("threads.pdf"), b = Pages("one.pdf");
  ASSERT_EQ(a.size(), b.size());
  for (size_t p = 0; p < a.size(); ++p) EXPECT_EQ(a[p].px, b[p].px) << "page " << p + 1;
}

TEST_F(VectorPdf, AWatchedScreenShowsWhatTheJobPrints) {
  // With screenshots the screen shows every line as the exact job draws
  // it, and the PDF is the vector one all the same.
  WriteDoc("formulas.src", FormulaPage());
  ASSERT_EQ(Run("--printer=pdf:vector.pdf --screenshots=v formulas.src/AP"), 0) << err_;
  ASSERT_EQ(Run("--printer=pdf-exact:exact.pdf --screenshots=e formulas.src/AP"), 0) << err_;
  const std::string v = ReadFile(dir_ + "/v-001.png"), e = ReadFile(dir_ + "/e-001.png");
  ASSERT_FALSE(e.empty());
  EXPECT_TRUE(v == e) << "the screens differ";
  EXPECT_NE(Text("vector.pdf").find("π"), std::string::npos);
}

TEST_F(VectorPdf, AnEditedGlyphPrintsAsItsDots) {
  // A home of its own whose glyph "x" of the normal size has one dot more:
  // its .chr takes the place of the generated one.
  const std::string home = dir_ + "/home";
  fs::copy(home_, home, fs::copy_options::recursive);
  home_ = home;
  std::vector<FontRecord> records;
  ASSERT_TRUE(ScanFontRecords(ReadFile(home + "/FONTS/Font24/FONT"), records));
  std::string edited;
  for (const FontRecord& r : records)
    if (r.name == "I78") edited.assign(r.image.begin(), r.image.end());
  ASSERT_GT(edited.size(), 6u);
  edited[4] = char(uint8_t(edited[4]) | 0x80);  // the top left dot, in every plane
  const int c = (uint8_t(edited[0]) | uint8_t(edited[1]) << 8) / 8 + 1;
  for (int p = 1; p < 4; ++p) edited[size_t(4 + p * c)] = edited[4];
  std::ofstream(home + "/FONTS/Font24/I78.chr", std::ios::binary) << edited;

  WriteDoc("x.src", {"!Math", "x+y=z"});
  ASSERT_EQ(Run("--printer=pdf:vector.pdf x.src/AP"), 0) << err_;
  ASSERT_EQ(Run("--printer=pdf-exact:exact.pdf x.src/AP"), 0) << err_;
  const std::string text = Text("vector.pdf");
  EXPECT_NE(text.find("y"), std::string::npos) << text;
  EXPECT_EQ(text.find("x"), std::string::npos) << text;
  // Its dots are where the printer puts them: every dot of the exact page
  // that is not y, z or a sign is the edited x, and the vector page has it.
  const std::vector<Gray> vec = Pages("vector.pdf"), exact = Pages("exact.pdf");
  ASSERT_EQ(vec.size(), 1u);
  ASSERT_EQ(exact.size(), 1u);
  int x0 = exact[0].w, y0 = exact[0].h;
  for (int y = 0; y < exact[0].h; ++y)
    for (int x = 0; x < exact[0].w; ++x)
      if (exact[0].Ink(x, y)) x0 = std::min(x0, x), y0 = std::min(y0, y);
  ASSERT_LT(x0, exact[0].w);
  // The leftmost ink of the line is the x: its box, dot for dot.
  int same = 0, inked = 0;
  for (int y = y0 - 2; y < y0 + 24; ++y)
    for (int x = x0; x < x0 + 12; ++x) {
      inked += exact[0].Ink(x, y);
      same += exact[0].Ink(x, y) == vec[0].Ink(x, y);
    }
  EXPECT_GT(inked, 10);
  EXPECT_EQ(same, 26 * 12);
}

TEST_F(VectorPdf, AMissingFaceLeavesItsGlyphsAsDots) {
  WriteDoc("x.src", {"!Math", "x+y=z"});
  ASSERT_EQ(Run("--printer=pdf:vector.pdf x.src/AP", "VELMORA_DEJAVU_DIR=/nonexistent"), 0) << err_;
  EXPECT_NE(err_.find("warning: the face /nonexistent/"), std::string::npos) << err_;
  ASSERT_EQ(Run("--printer=pdf-exact:exact.pdf x.src/AP"), 0) << err_;
  const std::vector<Gray> vec = Pages("vector.pdf"), exact = Pages("exact.pdf");
  ASSERT_EQ(vec.size(), exact.size());
  EXPECT_EQ(vec[0].px, exact[0].px);
  EXPECT_EQ(Text("vector.pdf").find("y"), std::string::npos);
}

}  // namespace
}  // namespace vm
