/*
 * Tables of paths pin down two pieces of DOS-style name handling: giving a file name a new
 * extension, and finding the directory a program was started from.
 */
#include "util/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace vm {
namespace {

// With no base name left, dflt comes back whole, its own extension kept. In
// "C:\MY.DIR\PAPER.SRC/AP" the part from "/" goes first, and the dot in "MY.DIR" stands before the
// last "\", so only ".SRC" is replaced.
TEST(MakeFileName, Table) {
  struct Case {
    std::string name, ext, dflt, want;
  } cases[] = {
      {"PAPER.SRC/X", "FM8", "VQOPT.VM8", "PAPER.FM8"},
      {"", "FM8", "VQOPT.VM8", "VQOPT.VM8"},
      {"PAPER", "FM8", "D", "PAPER.FM8"},
      {"/C", "FM8", "VQOPT.VM8", "VQOPT.VM8"},
      {".SRC", "FM8", "D", "D"},
      {"PAPER.SRC", "FM8X", "D", "PAPER.FM8"},      // the extension has at most 3
      {"A.B.C", "FM8", "D", "A.FM8"},
      {"DOC\\PAPER.SRC", "FM8", "D", "DOC\\PAPER.FM8"},
      {"..\\PAPER.SRC", "FM8", "D", "..\\PAPER.FM8"},        // the dot of "..\" is no extension
      {"C:\\MY.DIR\\PAPER.SRC/AP", "FM8", "D", "C:\\MY.DIR\\PAPER.FM8"},
      {"DOC\\", "FM8", "D", "D"},
      {"\x95\x5C.SRC", "FM8", "D", "\x95\x5C.FM8"},  // "表": trail byte "\"
  };
  for (const auto& c : cases) EXPECT_EQ(MakeFileName(c.name, c.ext, c.dflt), c.want) << c.name;
}

TEST(HomeDir, Table) {
  struct Case {
    std::string path, want;
  } cases[] = {
      {"C:\\vm\\vm.exe", "C:\\VM\\"},
      {"a:\\VM.EXE", "A:\\"},
      {"VM.EXE", ""},
      {"/usr/bin/velmora", "\\USR\\BIN\\"},
      {"C:VM.EXE", "C:\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(HomeDir(c.path), c.want) << c.path;
}

}  // namespace
}  // namespace vm
