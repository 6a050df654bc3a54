/*
 * Runs the print dialogue on a ten-line buffer with a stub job that records the key it gets and
 * returns a chosen line. Each case then checks that key, the final cursor and the prompt on the
 * screen.
 */
#include "shell/print_dialogue.h"

#include <gtest/gtest.h>

#include "../editor/editor_fakes.h"

namespace vm {
namespace {

using editor_test::BufferRig;

TEST(PrintDialogueTest, KeysBlockAndTheLineAfterTheJob) {
  const struct {
    const char* what;
    int key;             // given to the dialogue (0: asked)
    const char* typed;   // the keys at the prompt
    bool block;          // a valid block
    int reached;         // the line the formatter reports
    int wantKey;         // the key the job ran with (0: none)
    int wantLine;
  } cases[] = {
      {"asked, upper-cased", 0, "p", true, 10, 'P', 8},
      {"given key", 'A', "", true, 2, 'A', 2},
      {"reached line 3", 0, "\r", true, 3, 0x0D, 1},
      {"nothing reached", 0, "d", true, 0, 'D', 5},
      {"escape", 0, "\x1b", true, 10, 0, 5},
      {"ctrl-c", 0, "\x03", true, 10, 0, 5},
      {"no block", 0, "p", false, 10, 0, 5},
  };
  for (const auto& c : cases) {
    BufferRig rig;
    rig.Fill({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    // Without a block the first mark value, 3, exceeds the third, 2.
    rig.buffer.marks = c.block ? TextMarks{1, 1, 10, 127, 0} : TextMarks{3, 1, 2, 127, 0};
    rig.buffer.cursor.line = 5;
    rig.buffer.cursor.column = 4;
    rig.backend.Type(c.typed);
    DocumentInfo info;
    HelpViewer help(rig.console, "/nonexistent");
    UnbuiltEditHooks hooks;
    EditorCore ed(EditorParts{rig.console, rig.clock, rig.buffer, info, help, hooks});
    // Stays 0 unless the job is called, so wantKey 0 means it never ran.
    int ran = 0;
    RunPrintDialogue(ed, c.key, [&](int key) {
      ran = key;
      return c.reached;
    });
    EXPECT_EQ(ran, c.wantKey) << c.what;
    EXPECT_EQ(rig.buffer.cursor.line, c.wantLine) << c.what;
    if (c.wantKey != 0 && c.reached > 0) {
      EXPECT_EQ(rig.buffer.cursor.column, 1) << c.what;
    }
    if (c.key == 0 && c.block) {
      EXPECT_TRUE(rig.Wrote(">   (A/P:printer  D/N:CRT  V/[RET]:preview  OC/OI)")) << c.what;
    }
    if (!c.block) {
      EXPECT_FALSE(rig.Wrote(">   (A/P")) << c.what;
    }
  }
}

}  // namespace
}  // namespace vm
