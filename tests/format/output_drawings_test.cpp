// A job printing to a port that takes drawings (the vector PDF): every
// printed line's shapes reach the port just before the line's bytes, in the
// same order and at the same places in the stream whether print threads
// draw the lines or the formatter does, and the shapes the port takes are
// left out of the bands.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "format/formatter_world.h"
#include "graphics/drawing_record.h"
#include "output_test_support.h"
#include "platform/char_patterns.h"
#include "platform/host_fs.h"

namespace vm {
namespace {

using output_test::KeyScript;
using output_test::SettingsText;
using output_test::TempHome;

// Keeps the bytes, and for every drawing (none is empty) where in the bytes
// it came and what it holds.
class DrawingPort : public PrinterPort, public DrawingSink {
 public:
  DrawingPort(std::string& bytes, std::vector<std::string>& log) : bytes_(bytes), log_(log) {}
  void TakeDrawing(LineDrawing&& d) override {
    EXPECT_FALSE(d.Empty());
    std::ostringstream s;
    s << "at " << bytes_.size() << ": rows " << d.firstRow << "-" << d.lastRow << ", " << d.columns << " columns";
    for (const DrawShape& sh : d.shapes) s << " " << int(sh.kind) << ":" << sh.Hash();
    log_.push_back(s.str());
  }

 protected:
  void Accept(const char* data, size_t n) override { bytes_.append(data, n); }

 private:
  std::string& bytes_;
  std::vector<std::string>& log_;
};

class DrawingPrinter : public PrinterOutput {
 public:
  bool drawings = true;
  std::unique_ptr<PrinterPort> OpenJob(const PageSettings&) override {
    if (drawings) return std::make_unique<DrawingPort>(bytes, log);
    return std::make_unique<output_test::KeptPort>(bytes);
  }
  std::string bytes;
  std::vector<std::string> log;
};

struct Outcome {
  std::string bytes;
  std::vector<std::string> log;
  bool ok = false;
};

Outcome Print(const std::string& settings, const std::vector<std::string>& utf8, int threads, bool drawings) {
  TempHome home(settings + "Font=FONTS\\\r\n");
  ShinonomePatterns patterns;
  SynchronizedPatterns shared(patterns);
  ScreenDevice screen(shared);
  screen.Start();
  KeyScript keys;
  Console console(keys);
  MemoryBudget budget{MemoryBudget::kDefaultBytes};
  FormatterWorld world(console, budget, home.Path(), VELMORA_BUILD_DATA_DIR);
  world.BuildFormatter(screen, shared, threads);
  Formatter& f = world.Format();
  DrawingPrinter printer;
  printer.drawings = drawings;
  f.printer = &printer;
  f.job.automatic = true;
  f.job.paperPrompt = false;
  world.StartFormatter("");
  VectorDocument doc;
  for (const std::string& l : utf8) doc.lines().push_back(hostfs::Utf8ToSjis(l));
  screen.Draw().SetScale(1);
  PrintJobRequest rq;
  rq.document = &doc;
  rq.firstLine = 1;
  rq.lastLine = doc.LineCount();
  rq.options = "NP";
  const PrintJobResult r = PrintJob(f, rq);
  return Outcome{printer.bytes, printer.log, r.ok};
}

// Pages of formulas between running text, a ruled table (whose rows the
// formatter prints itself) and a wide formula.
std::vector<std::string> Document(int pages) {
  std::vector<std::string> doc = {"!Math"};
  for (int p = 0; p < pages; ++p) {
    for (int i = 0; i < 8; ++i) {
      doc.push_back("二次方程式 a*x^2+b*x+c=0 の解を求める。");
      doc.push_back("center(x=(-b±sqrt(b^2-4*a*c))/(2*a))");
    }
    doc.insert(doc.end(), {"!Kei", "+------+------+", "|a|b", "", "|12|sqrt(2)", "", "!KeiEnd"});
    doc.push_back("sum(k=1,n,k^2)+int(0,1,x dx)+line(0,0,1500,0,3)+(a+b)/(c+d)+(a+b)/(c+d)+(a+b)/(c+d)");
    doc.push_back("!PageNew");
  }
  return doc;
}

TEST(OutputDrawings, ThreadsHandTheSameDrawingsAtTheSamePlacesOfTheStream) {
  const std::vector<std::string> doc = Document(3);
  for (const char* paper : {"A4", "A3Y"}) {  // A3Y is wide enough for three strips
    SCOPED_TRACE(paper);
    const std::string settings = SettingsText("VP", paper);
    const Outcome serial = Print(settings, doc, 0, true);
    ASSERT_TRUE(serial.ok);
    ASSERT_FALSE(serial.log.empty());
    const Outcome threaded = Print(settings, doc, 4, true);
    ASSERT_EQ(serial.log.size(), threaded.log.size());
    for (size_t i = 0; i < serial.log.size(); ++i) ASSERT_EQ(serial.log[i], threaded.log[i]) << "drawing " << i;
    EXPECT_TRUE(serial.bytes == threaded.bytes) << "the streams differ";
    // What the port takes as shapes does not print as dots as well.
    const Outcome dots = Print(settings, doc, 0, false);
    EXPECT_LT(serial.bytes.size(), dots.bytes.size());
  }
}

}  // namespace
}  // namespace vm
