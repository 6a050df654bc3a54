// Everything needed to lay out single lines outside a print job: the tools,
// the benchmark, the fuzzer and the tests use it. Owns the state that a
// print job would otherwise own (formatter state, budget, pool, dictionary,
// function list, document).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "layout/box.h"
#include "layout/dictionary.h"
#include "layout/document_lines.h"
#include "layout/format_state.h"
#include "layout/layout_context.h"
#include "layout/user_functions.h"
#include "platform/memory_budget.h"

namespace vm {

class LayoutSession {
 public:
  LayoutSession(const PageSettings& settings, GlyphMetrics& glyphs,
                size_t budgetBytes = MemoryBudget::kDefaultBytes);
  LayoutSession(const LayoutSession&) = delete;
  LayoutSession& operator=(const LayoutSession&) = delete;

  PageSettings settings;
  MemoryBudget budget;
  BoxPool pool;
  FormatterState state;
  Dictionary dictionary;
  FunctionList functions;
  VectorDocument document;  // definition lines; state.lineNo is the current line
  LayoutContext ctx;

  // Prepares one line as a text line is prepared (math mode; an English
  // line is left as it is) and lays it out at (x, y) with SizeCode size in
  // math mode, or English mode. Returns the root, or nullptr with the
  // message in state.errorText (the tree is freed then).
  Box* LayoutLine(std::string_view text, bool english, int size = 4, int x = 1, int y = 0);

  // Frees a tree made by LayoutLine.
  void Free(Box*& root) { FreeTree(pool, root); }
};

}  // namespace vm
