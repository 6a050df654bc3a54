/*
 * Gathers the lines that begin with "!" and sorts them by text, so that Nearest can walk one run
 * of lines sharing a prefix.
 */
#include "layout/definition_index.h"

#include <algorithm>

namespace vm {

DefinitionIndex::DefinitionIndex(const DocumentLines& document) : document_(document) {
  const int n = document.LineCount();
  for (int i = 1; i <= n; ++i) {
    const std::string_view line = document.Line(i);
    if (!line.empty() && line[0] == '!') sorted_.push_back(Entry{line, i});
  }
  std::sort(sorted_.begin(), sorted_.end(), [](const Entry& a, const Entry& b) {
    const int c = a.text.compare(b.text);
    return c != 0 ? c < 0 : a.lineNo < b.lineNo;
  });
}

// The result may be the end or a line without the prefix; Nearest checks for both.
std::vector<DefinitionIndex::Entry>::const_iterator DefinitionIndex::FirstWithPrefix(std::string_view prefix) const {
  // Every line that begins with the prefix sorts at or after it.
  return std::lower_bound(sorted_.begin(), sorted_.end(), prefix,
                          [](const Entry& e, std::string_view p) { return e.text < p; });
}

}  // namespace vm
