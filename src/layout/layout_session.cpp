/*
 * Keeps formatter state between calls but resets errors per line, so one failed line does not
 * block the next.
 */
#include "layout/layout_session.h"

#include "layout/layout_text.h"
#include "layout/prepare_line.h"

namespace vm {

// Members are built in declaration order, so budget precedes pool and ctx comes last, after
// everything passed to it.
LayoutSession::LayoutSession(const PageSettings& s, GlyphMetrics& glyphs, size_t budgetBytes)
    : settings(s), budget(budgetBytes), pool(budget), ctx(settings, state, glyphs, pool) {
  state.englishMode = false;
  dictionary.SetCalculationFlag(&ctx.calculating);
  ctx.dictionary = &dictionary;
  ctx.functions = &functions;
  ctx.document = &document;
}

Box* LayoutSession::LayoutLine(std::string_view text, bool english, int size, int x, int y) {
  state.errorText.clear();
  state.stopFlag = false;
  state.englishMode = english;
  ctx.BeginLine();
  std::string line(text.substr(0, kWorkLineMax));
  std::string err;
  if (!PrepareLine(line, state.Prepare(&dictionary), err)) {
    state.SetError(err);
    state.stopFlag = true;
    return nullptr;
  }
  Box* root = nullptr;
  LayoutText(ctx, line, english ? kModeEnglish : kModeMath, size, x, y, root);
  if (state.HasError()) {
    // Layout can fail midway with boxes already hung on root; the caller gets only nullptr, so
    // they are freed here.
    FreeTree(pool, root);
    return nullptr;
  }
  return root;
}

}  // namespace vm
