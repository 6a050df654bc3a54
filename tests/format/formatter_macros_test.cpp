// The macros the formatter writes into lines (blank lines as "diag(0)",
// cell diagonals, printer codes, marks) are laid out by the same drawing
// macros as every other line: the formatter's layout, with its page
// macros installed, gives the same tree as a plain layout session.
#include <gtest/gtest.h>

#include <string>

#include "layout/layout_dump.h"
#include "layout/layout_text.h"
#include "output_test_support.h"

namespace vm {
namespace {

using output_test::Rig;
using output_test::SettingsText;

TEST(FormatterMacros, DrawingMacrosAreLaidOutAsInAPlainSession) {
  Rig rig(SettingsText("VP", "B5"));
  layout_test::Session plain(rig.f->settings);
  // diag keeps a style outside 0-6 as written; a PrnCtrl box has its
  // decoded bytes; contents and index carry their text in B.
  for (const char* text : {"diag(4,9,x)", "diag(0)", "diag(6,3,ab)", "PrnCtrl(1B 40)", "contents(a+b)",
                           "index(term,reading)", "data(1,2)"}) {
    SCOPED_TRACE(text);
    Box* root = nullptr;
    rig.f->layout.BeginLine();
    LayoutText(rig.f->layout, text, kModeMath, 4, 1, 0, root);
    ASSERT_NE(root, nullptr);
    ASSERT_FALSE(rig.f->state.HasError()) << rig.f->state.errorText;
    EXPECT_EQ(DumpLayout(root), plain.Dump(text));
    FreeTree(rig.f->pool, root);
  }
}

TEST(FormatterMacros, RoundIsTheFormattersPageNumber) {
  Rig rig(SettingsText("VP", "B5"));
  layout_test::Session plain(rig.f->settings);
  Box* root = nullptr;
  rig.f->layout.BeginLine();
  LayoutText(rig.f->layout, "round(2.5,1,4)", kModeMath, 4, 1, 0, root);
  ASSERT_NE(root, nullptr);
  // A sequence around the text " 2.5" (four wide, one decimal), where a
  // session without the page macros would lay out an ordinary call.
  EXPECT_EQ(root->kind, kBoxSequence);
  ASSERT_NE(root->B, nullptr);
  EXPECT_EQ(DumpLayout(root->B), plain.Dump(" 2.5"));
  EXPECT_NE(DumpLayout(root), plain.Dump("round(2.5,1,4)"));
  FreeTree(rig.f->pool, root);
}

}  // namespace
}  // namespace vm
