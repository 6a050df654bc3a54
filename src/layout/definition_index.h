// The lines of a document sorted by their bytes, for the definition look-ups
// of named texts and user functions ("the nearest line at or above line n
// that begins with ..."). Searching the document backwards on every call
// costs a pass over thousands of lines for each formula and each page head;
// sorted, the lines that begin with a prefix are one short run found by a
// binary search.
//
// The index holds views of the document's lines: it is built for one job,
// during which the document does not change, and dropped with it.
#pragma once
#include <string_view>
#include <utility>
#include <vector>

#include "layout/document_lines.h"

namespace vm {

class DefinitionIndex {
 public:
  explicit DefinitionIndex(const DocumentLines& document);

  const DocumentLines& Document() const { return document_; }

  // The greatest line number in 1..upTo whose line begins with `prefix` and
  // passes `accept` (a bool(std::string_view) test), or 0 when there is none:
  // the same line as a backward search from upTo would stop at.
  template <typename Accept>
  int Nearest(std::string_view prefix, int upTo, Accept accept) const;

 private:
  struct Entry {
    std::string_view text;
    int lineNo;
  };
  std::vector<Entry>::const_iterator FirstWithPrefix(std::string_view prefix) const;

  const DocumentLines& document_;
  std::vector<Entry> sorted_;  // by text, then by line number
};

template <typename Accept>
int DefinitionIndex::Nearest(std::string_view prefix, int upTo, Accept accept) const {
  int best = 0;
  for (auto it = FirstWithPrefix(prefix); it != sorted_.end(); ++it) {
    if (it->text.substr(0, prefix.size()) != prefix) break;
    if (it->lineNo <= upTo && it->lineNo > best && accept(it->text)) best = it->lineNo;
  }
  return best;
}

}  // namespace vm
