// idxsort is given host paths on its command line. The old program held its
// file names in 32 characters, but a host path cut to that names another
// file: the input is "not found" and, worse, the output is written to a file
// nobody named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/files.h"
#include "../support/scratch_dir.h"
#include "index/idxsort.h"
#include "platform/locale_out.h"

namespace vm::idx {
namespace {

struct StringSink : ByteSink {
  bool Put(std::string_view bytes) override {
    text.append(bytes);
    return true;
  }
  std::string text;
};

TEST(QaIdxsortLongNames, HostPathsOfAnyLengthAreReadAndWrittenWhole) {
  test_support::ScratchDir scratch("idxlong", test_support::ScratchDir::kEnter);
  const std::string dir = "a_directory_with_a_rather_long_name/and_one_more";
  const std::string in = dir + "/Index.src", out = dir + "/Index1.src";
  ASSERT_GT(in.size(), kNameMax);
  scratch.Write(in, "b,,2,1\r\na,,1,1\r\n");
  HostIndexFiles files;
  StringSink sink;
  LocaleOut console(sink, LocaleEncoding{});
  EXPECT_EQ(RunIdxsort({in, out}, files, console, kHostNameMax), 0) << sink.text;
  EXPECT_EQ(test_support::ReadFile(scratch.Path(out)),
            std::string(kDefinitionLine) + "\r\nidx(a,(1))\r\nidx(b,(2))\r\n");
  // Nothing was written under a cut name.
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(scratch.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace vm::idx
