// The command lines of a document (those that begin with "!") sorted by their
// bytes, for the definition look-ups of named texts and user functions ("the
// nearest line at or above line n that begins with ..."). Searching the
// document backwards on every call costs a pass over thousands of lines for
// each formula and each page head; sorted, the lines that begin with a
// prefix are one short run found by a binary search. Definitions are command
// lines, so the text lines, most of the document and often the same line
// many times over, are left out of the sort; a prefix that does not begin
// with "!" is searched for backwards, as without the index.
//
// The index holds views of the document's lines: it is built for one job,
// during which the document does not change, and dropped with it.
#pragma once
#include <algorithm>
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
  std::vector<Entry> sorted_;  // the lines that begin with "!", by text, then by line number
};

template <typename Accept>
int DefinitionIndex::Nearest(std::string_view prefix, int upTo, Accept accept) const {
  if (prefix.empty() || prefix[0] != '!') {
    for (int n = std::min(upTo, document_.LineCount()); n >= 1; --n) {
      const std::string_view line = document_.Line(n);
      if (line.substr(0, prefix.size()) == prefix && accept(line)) return n;
    }
    return 0;
  }
  int best = 0;
  for (auto it = FirstWithPrefix(prefix); it != sorted_.end(); ++it) {
    if (it->text.substr(0, prefix.size()) != prefix) break;
    if (it->lineNo <= upTo && it->lineNo > best && accept(it->text)) best = it->lineNo;
  }
  return best;
}

}  // namespace vm
