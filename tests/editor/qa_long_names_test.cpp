// Document names are host paths as users type them, and those are often far
// longer than the 64 characters of the old DOS paths. A name cut to that
// length names another file: loading would miss the document and saving
// would write somewhere else.
#include <gtest/gtest.h>

#include <string>

#include "../support/files.h"
#include "../support/scratch_dir.h"
#include "editor/doc_files.h"
#include "editor_fakes.h"

namespace vm {
namespace {

using editor_test::BufferRig;

struct Rig : BufferRig {
  Rig() : files(buffer, info, ops) {}
  PosixDocFileOps ops;
  DocumentInfo info;
  DocFiles files;
};

TEST(QaLongNames, ADocumentBehindALongPathLoadsAndSavesInPlace) {
  test_support::ScratchDir scratch("longnames", test_support::ScratchDir::kEnter);
  const std::string dir = "a_directory_with_a_rather_long_name/and_a_second_one_below_it/third";
  const std::string rel = dir + "/paper.src";
  ASSERT_GT(rel.size(), kDisplayNameMax * 2);
  scratch.Write(rel, "one\r\ntwo\r\n");
  std::string sys = rel;
  for (char& c : sys)
    if (c == '/') c = '\\';

  Rig rig;
  rig.info.name = sys;
  const LoadResult r = rig.files.LoadFile(sys, 18);
  ASSERT_EQ(r.status, LoadResult::Status::kLoaded);
  EXPECT_EQ(rig.Lines(), "one|two|");

  ASSERT_TRUE(rig.buffer.StoreLine(1, "ONE"));
  ASSERT_TRUE(rig.files.SaveFile(sys));
  EXPECT_EQ(rig.info.name, sys);
  EXPECT_EQ(test_support::ReadFile(scratch.Path(rel)), "ONE\r\ntwo\r\n");
  // Only the shown name is short.
  EXPECT_LE(rig.info.displayName.size(), kDisplayNameMax);
}

}  // namespace
}  // namespace vm
