// A long document read with a headless console whose key script is over:
// the reading loop's checks for ESC between lines must not end the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "format/document_reader.h"
#include "platform/console.h"
#include "platform/headless_backend.h"
#include "reader_fakes.h"

namespace vm {
namespace {

TEST(QaReaderHeadless, ALongDocumentIsReadToTheEndWithoutKeys) {
  std::vector<std::string> lines(3 * HeadlessBackend::kSettlePolls, "x+1");
  VectorDocument doc(lines);
  PageSettings settings;
  ApplySettingsDefaults(settings);
  SaveSettings(settings);
  FormatterState st;
  reader_test::RecordingSink sink(st);
  int exhausted = 0;
  HeadlessBackend backend({}, nullptr, [&](HeadlessBackend&) { ++exhausted; });
  Console console(backend);
  sink.console = &console;

  FormatRangeRequest req;
  req.firstLine = 1;
  req.lastLine = doc.LineCount();
  req.lastPage = 30000;
  req.printing = true;
  DocumentReader reader(doc, settings, st);
  EXPECT_TRUE(reader.FormatRange(req, sink, console)) << st.errorText;
  EXPECT_EQ(exhausted, 0);
  EXPECT_EQ(st.errorText, "");
  int outputLines = 0;
  for (const std::string& e : sink.events) outputLines += e.rfind("line:", 0) == 0;
  EXPECT_EQ(outputLines, int(lines.size()));
}

}  // namespace
}  // namespace vm
