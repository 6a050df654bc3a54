/*
 * Computes the factor that fits a finished line to the page width or the character grid;
 * full-width lines read and update st.stretchFactor, so the result depends on the lines measured
 * before.
 */
#include "format/line_scale.h"

#include <cmath>

namespace vm {

double FullWidthFactor(FormatterState& st, const PageSettings& s, int width) {
  if (width > 0 && width >= s.PW - 8 * static_cast<int>(s.KW)) {
    st.stretchFactor = static_cast<double>(s.PW) / width;
  }
  return st.stretchFactor;
}

double AdjustFactor(const PageSettings& s, int width) {
  const int kw = s.saved.KW;
  if (kw == 0 || width <= 0) return 1.0;
  // With kw 10 and width 333, n is 33 and the factor 330/333.
  const long n = std::lround(static_cast<double>(width) / kw);  // halves away from zero
  if (n < 16) return 1.0;
  return static_cast<double>(kw) * static_cast<double>(n) / width;
}

double LineEndFactor(FormatterState& st, const PageSettings& s, int width, bool hasCenter, bool nextLineEmpty) {
  if (st.ruleMode || hasCenter) return 1.0;
  if (st.fullWidth && !nextLineEmpty) return FullWidthFactor(st, s, width);
  if (st.adjust && width > 0.7 * s.PW) return AdjustFactor(s, width);
  return 1.0;
}

}  // namespace vm
