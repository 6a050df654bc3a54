/*
 * Builds key sequences that move text between the cursor line and the next by replaying ordinary
 * editing keys. Both split a line with CR and rejoin the pieces with ^T, so they need insert mode
 * and room for one more line.
 */
#include "editor/edit_macros.h"

#include <algorithm>

#include "editor/word_steps.h"

namespace vm {
namespace {

std::string Ctl(char letter) { return std::string(1, static_cast<char>(letter - '@')); }
std::string Times(int n, char letter) { return n > 0 ? std::string(static_cast<size_t>(n), letter - '@') : ""; }
const std::string kEnd = "\x1f\n";  // redraw, width measurement

}  // namespace

std::string MoveUpSequence(const TextBuffer& buf, int line, bool insert, bool wordMode) {
  if (!insert || buf.LineCount() >= buf.Capacity() || line >= buf.LineCount()) return {};
  const std::string& next = buf.Line(line + 1);
  if (next.empty() || next[0] == '!') return {};
  const int k = std::min(FirstNonBlank(next), 128);
  const std::string qs = Ctl('Q') + Ctl('S'), qd = Ctl('Q') + Ctl('D'), qe = qs + Ctl('E');
  // For a next line "  abc", k is 3: three ^D pass the "a", CR splits there, two ^G remove the
  // blanks before it, and ^T joins it to the line above.
  if (k > 1)
    return qs + Ctl('X') + Times(k - 1, 'D') + Ctl('D') + "\r" + qe + Times(k - 1, 'G') + Ctl('E') + qd + Ctl('T') +
           qd + kEnd;
  if (wordMode) return qs + Ctl('X') + Ctl('F') + "\r" + qe + Ctl('E') + qd + Ctl('T') + " " + qd + kEnd;
  return qs + Ctl('X') + Ctl('D') + "\r" + qe + Ctl('E') + qd + Ctl('T') + qd + kEnd;
}

std::string MoveDownSequence(const TextBuffer& buf, int line, bool insert, bool wordMode) {
  if (!insert || buf.LineCount() >= buf.Capacity() || buf.Line(line).empty()) return {};
  const std::string qs = Ctl('Q') + Ctl('S'), qd = Ctl('Q') + Ctl('D');
  const std::string tail = qs + Ctl('E') + qd + kEnd;
  if (line >= buf.LineCount() || buf.Line(line + 1).empty() || buf.Line(line + 1)[0] == '!') return "\r" + tail;
  const int c = FirstNonBlank(buf.Line(line + 1)) - 1;
  // The typed blank keeps the moved word apart from the old line start, whose c leading blanks are
  // deleted after the join.
  if (wordMode) return qd + Ctl('A') + "\r" + qd + " " + Ctl('T') + Times(c, 'G') + tail;
  return "\r" + qd + Ctl('T') + Times(c, 'G') + tail;
}

}  // namespace vm
