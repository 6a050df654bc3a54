/*
 * Finds character and word boundaries in one line of Shift-JIS text. Columns count bytes from 1,
 * and length + 1 is a valid stop after the last character. Steps to the right go by CharWidthAt;
 * steps to the left go by PrevCharColumn, which uses CharClass to see whether the byte before is a
 * second byte.
 */
#include "editor/word_steps.h"

#include "editor/edit_core.h"
#include "util/sjis.h"

namespace vm {
namespace {

unsigned char At(std::string_view s, int col) { return static_cast<unsigned char>(s[static_cast<size_t>(col - 1)]); }

// A character that counts as part of a word in "W--" mode (double-byte
// characters never do).
bool WordCharAt(std::string_view s, int col) { return CharWidthAt(s, col) == 1 && IsWordChar(At(s, col)); }

}  // namespace

int CharWidthAt(std::string_view s, int col) {
  if (col < 1 || col > static_cast<int>(s.size())) return 1;
  // A lead byte in the last column counts as one byte, so a width of 2 promises that column col +
  // 1 can be read.
  return IsLead(At(s, col)) && col < static_cast<int>(s.size()) ? 2 : 1;
}

int PrevCharColumn(std::string_view s, int col) {
  if (col <= 1) return 0;
  if (col - 1 <= static_cast<int>(s.size()) && CharClass(s, col - 1) == 2) return col - 2;
  return col - 1;
}

TextPos WordRight(std::string_view s, int line, int col, int lineCount, bool wordMode) {
  const int len = static_cast<int>(s.size());
  int i = col;
  if (i > len) {
    if (line < lineCount) return {line + 1, 1};
    return {line, col};
  }
  if (wordMode) {
    // In "ab cd", column 1 runs to the blank at 3 and lands on 4. A step that starts on a
    // double-byte character passes just that one.
    if (At(s, i) != ' ') {
      if (CharWidthAt(s, i) == 2) {
        i += 2;
      } else {
        while (i <= len && At(s, i) != ' ') i += CharWidthAt(s, i);
      }
    }
    while (i <= len && At(s, i) == ' ') ++i;
  } else {
    while (i <= len && WordCharAt(s, i)) ++i;
    while (i <= len && !WordCharAt(s, i)) i += CharWidthAt(s, i);
  }
  return {line, i};
}

TextPos WordLeft(std::string_view s, int line, int col, int prevLength, bool wordMode) {
  const int len = static_cast<int>(s.size());
  int i = col < len + 1 ? col : len + 1;
  if (i <= 1) {
    if (line > 1) return {line - 1, prevLength + 1};
    return {line, 1};
  }
  if (wordMode) {
    while (i > 1 && CharClass(s, i - 1) == 0 && At(s, i - 1) == ' ') --i;
    if (i > 1 && CharClass(s, i - 1) == 2) {
      i -= 2;
    } else {
      while (i > 1) {
        const int p = PrevCharColumn(s, i);
        if (CharWidthAt(s, p) == 1 && At(s, p) == ' ') break;
        i = p;
      }
    }
  } else {
    // Back over what is not a word, then on to the word's start: in "ab cd", column 4 goes to 3
    // and then to 1.
    while (i > 1) {
      const int p = PrevCharColumn(s, i);
      if (WordCharAt(s, p)) break;
      i = p;
    }
    while (i > 1) {
      const int p = PrevCharColumn(s, i);
      if (!WordCharAt(s, p)) break;
      i = p;
    }
  }
  return {line, i};
}

int DeleteWordLength(std::string_view s, int p) {
  const int len = static_cast<int>(s.size());
  if (p < 1 || p > len) return 0;
  int i = p;
  if (At(s, i) == ' ') {
    while (i <= len && At(s, i) == ' ') ++i;
    return i - p;
  }
  while (i <= len) {
    const unsigned char b = At(s, i);
    if (CharWidthAt(s, i) == 2) {
      if (b == 0x81 && At(s, i + 1) <= 0x44) break;
      i += 2;
    } else if (IsWordChar(b)) {
      ++i;
    } else {
      break;
    }
  }
  // The first character stopped the loop at once, so it goes alone; a full-width comma gives 2.
  if (i == p) return CharWidthAt(s, p);
  return i - p;
}

int FirstNonBlank(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return static_cast<int>(i) + 1;
}

}  // namespace vm
