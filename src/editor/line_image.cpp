/*
 * Runs one line through the formatter's own steps, preparing the text and laying it out as a box
 * tree, then either paints that tree or turns its width into a column count. Both paths work
 * directly on the formatter's shared state, layout context and box pool, so each clears the
 * previous error first, and frees its tree and drops the borrowed document pointer before it
 * returns. Draw also remembers the last text and shift, which lets a repeated request end at once.
 */
#include "editor/line_image.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "draw/draw_tree.h"
#include "format/document_reader.h"
#include "format/line_kind.h"
#include "format/line_scale.h"
#include "format/line_strips.h"
#include "format/print_job_state.h"
#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "graphics/page_raster.h"
#include "layout/layout_text.h"
#include "layout/prepare_line.h"
#include "util/scan.h"

namespace vm {

bool LineImage::Draw(const DocumentLines& doc, const LineImageRequest& rq) {
  // Only the text and the shift are compared. After a change in the settings, the lines above or
  // the viewport row, the caller must use Forget() or leave cached false to get a new image.
  if (rq.cached && cache_ == rq.text && cacheOffset_ == rq.xOffset) return true;
  Formatter& f = f_;
  Console& console = f.console;
  PageSettings& settings = f.settings;
  FormatterState& state = f.state;
  LayoutContext& layout = f.layout;
  BoxPool& pool = f.pool;
  if (rq.interruptible && console.KeyWaiting()) return false;
  DocumentReader reader(doc, settings, state);
  if (ClassifyLine(rq.text) == LineKind::kCommand) {
    // A command line has no image: it counts as success, and the viewport and the remembered text
    // stay as they were.
    reader.ResetCatchUp();
    return true;
  }
  layout.document = &doc;
  state.errorText.clear();
  state.stopFlag = false;
  state.lineNo = rq.lineNo;
  if (rq.editorMode) reader.CatchUp(rq.lineNo);
  std::string line(rq.text.substr(0, kWorkLineMax));
  if (ClassifyLine(line) == LineKind::kBlank) line = " ";
  std::string err;
  bool ok = PrepareLine(line, state.Prepare(&f.dictionary), err);
  if (!ok) state.SetError(err);
  Box* root = nullptr;
  const int mode = state.englishMode ? kModeEnglish : kModeMath;
  if (ok) {
    layout.BeginLine();
    LayoutText(layout, line, mode, 4, 1, 0, root);
  }
  // A failed layout may still have built part of a tree, so it is freed here too. The viewport has
  // not been cleared yet, so the previous image stays.
  if (state.HasError() || !root) {
    FreeTree(pool, root);
    ShowError(console, state.errorText);
    layout.document = nullptr;
    return false;
  }
  double stretch = 1.0;
  // Scaling must come before the top, bottom and width are read below, so that the ruler and the
  // status figures describe the line as drawn.
  const double factor =
      LineEndFactor(state, settings, root->width, line.find("center(") != std::string::npos, state.next.empty());
  if (factor != 1.0) {
    ScaleTreeX(root, factor);
    stretch = factor;
  }
  GraphicsDevice& dev = f.screen.Device();
  Drawing& d = f.screen.Draw();
  const int scale = d.Scale();
  const int vpTop = std::clamp(rq.viewportRow, 0, PageRaster::kHeight - 1);
  dev.SetActivePage(0);
  dev.SetViewport(0, vpTop, PageRaster::kWidth - 1, PageRaster::kHeight - 1, true);
  dev.ClearViewport();
  // Moves the line's top to rq.y device dots. With y 16, scale 2 and a top of -20 the shift is 52,
  // which puts the top at 32 drawing units.
  ShiftTree(root, rq.xOffset, rq.y * scale - Top(root));
  const int top = Top(root), bottom = Bottom(root);
  const int width = root->width;
  if (rq.editorMode) {
    // The ruler: the line's edges solid, every KW dots dotted, every tenth
    // mark numbered.
    const int left = rq.xOffset;
    // At least 1, or the loop below would never advance. With KW 24 and PW 240 the marks run from
    // 0 to 240, and the one at 240 is numbered 01.
    const int kw = std::max<int>(settings.KW, 1);
    const int rulerTop = top, rulerBottom = bottom;
    const LineSettings saved = dev.GetLineSettings();
    for (int c = 0, x = left; x <= left + settings.PW; ++c, x += kw) {
      const bool edge = c == 0;
      dev.SetLineStyle(edge ? GraphicsDevice::kSolidLine : GraphicsDevice::kDottedLine, 0xFFFF, 1);
      d.SetColour(2);
      d.Line(x, rulerTop, x, rulerBottom);
      if (c > 0 && c % 10 == 0) {
        char num[4];
        std::snprintf(num, sizeof num, "%02d", (c / 10) % 100);
        dev.SetColour(2);
        dev.OutTextXY(x / scale, std::max(0, rulerTop / scale - 16), num);
      }
    }
    dev.SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF, 1);
    d.Line(left + settings.PW, rulerTop, left + settings.PW, rulerBottom);
    dev.SetLineStyle(saved.style, saved.pattern, saved.thickness);
    d.SetColour(2);
    dev.OutTextXY((root->x + width) / scale, top / scale, "\x81\xa5");  // "▼"
    d.SetColour(d.DefaultColour());
    if (state.ruleMode) {
      // The vertical rules of the rule block, over the line's height, as
      // they print.
      const int savedMode = dev.GetWriteMode();
      // OR mode merges the rules with the ruler already drawn instead of replacing its dots.
      dev.SetWriteMode(GraphicsDevice::kOrPut);
      d.SetColour(settings.crtDig8 ? 7 : 15);
      DrawVerticalRules(d, state.rulePattern, settings.KW, -rq.xOffset, top, bottom, scale);
      d.SetColour(d.DefaultColour());
      dev.SetWriteMode(savedMode);
    }
  }
  DrawContext dc(d, f.output.Painter(), settings, state.errorText);
  dc.extension = f.DrawExtensionInUse();
  dc.reduced = scale > 1;
  dc.stretch = stretch;
  if (settings.crtDig8) dc.UseDig8Colours();
  DrawTree(dc, mode, 4, root);
  FreeTree(pool, root);
  layout.document = nullptr;
  if (state.HasError()) {
    ShowError(console, state.errorText);
    return false;
  }
  if (rq.editorMode) {
    const int kw = std::max<int>(settings.saved.KW, 1);
    console.CursorTo(rq.statusColumn, 1);
    std::string t;
    // Compared in device dots with the rows left below the viewport's top, but shown in drawing
    // units. A line too tall gets its height here in place of the width.
    if ((bottom - top) / scale > PageRaster::kHeight - vpTop) {
      t = "\x1b[31;7m\x81\xab" + std::to_string(bottom - top);  // "↓"
    } else {
      t = width > 1752 ? "\x1b[33;7m" : "\x1b[32;7m";
      t += "\x81\xa8";  // "→"
      // A width of 260 with KW 24 gives 10+20/24 and, rounded, 11.
      t += std::to_string(width / kw) + "+" + std::to_string(width % kw) + "/" + std::to_string(kw) +
           "\x81\x81" + std::to_string(RoundHalfAway(double(width) / kw)) + " ";
    }
    console.Write(t);
    console.ResetColour();
  }
  // Reached only after a complete drawing. The uncut text is copied, because the test at the top
  // compares the uncut request.
  cache_ = std::string(rq.text);
  cacheOffset_ = rq.xOffset;
  return true;
}

std::string LineImage::Measure(const DocumentLines& doc, std::string_view text, int lineNo) {
  Formatter& f = f_;
  Console& console = f.console;
  PageSettings& settings = f.settings;
  FormatterState& state = f.state;
  LayoutContext& layout = f.layout;
  BoxPool& pool = f.pool;
  DocumentReader reader(doc, settings, state);
  state.errorText.clear();
  state.stopFlag = false;
  state.stopRequest = false;
  // Starting over makes the result independent of which line was drawn or measured before.
  reader.ResetCatchUp();
  reader.CatchUp(lineNo);
  state.lineNo = lineNo;
  layout.document = &doc;
  std::string line(text.substr(0, kWorkLineMax));
  std::string err;
  std::string out;
  Box* root = nullptr;
  if (!PrepareLine(line, state.Prepare(&f.dictionary), err)) {
    state.SetError(err);
  } else {
    layout.BeginLine();
    LayoutText(layout, line, state.englishMode ? kModeEnglish : kModeMath, 4, 1, 0, root);
  }
  layout.document = nullptr;
  if (state.HasError() || !root) {
    FreeTree(pool, root);
    state.SetErrorInLine(text);
    ShowError(console, state.errorText);
    return state.errorText;
  }
  const int kw = std::max<int>(settings.KW, 1);
  // This is the natural width: the line-end factor that Draw applies is left out.
  const int width = root->width;
  char depth[8];
  std::snprintf(depth, sizeof depth, "%02d", layout.maxDepth % 100);
  out = std::string("mx") + depth + "  Col : " + std::to_string(width / kw) + "+" + std::to_string(width % kw) + "/" +
        std::to_string(kw) + "\x81\x81" + std::to_string(RoundHalfAway(double(width) / kw));
  FreeTree(pool, root);
  console.Write(out);
  return out;
}

}  // namespace vm
