/*
 * Turns one laid-out line into raster dots and then into printer bytes. DrawStrips draws the same
 * tree once per strip through the context from LineDrawContext; CollectLineText gathers the
 * printer-font characters, and PrintDrawnLine sends them between the bands that PrintStripRows
 * takes from the raster. Drawing therefore has to come before printing, and both need the same
 * reach and ruleRow, since each works out the strips for itself.
 */
#include "format/line_strips.h"

#include "layout/layout_text.h"
#include "printer/bands.h"
#include "printer/command_set.h"

namespace vm {

void RuleLineStyle(GraphicsDevice& dev, RuleStyle style) {
  dev.SetLineStyle(style == RuleStyle::kDotted ? GraphicsDevice::kDottedLine : GraphicsDevice::kSolidLine, 0xFFFF,
                   GraphicsDevice::kNormWidth);
}

void DrawVerticalRules(Drawing& d, const RulePattern& p, int kw, int shift, int top, int bottom, int step) {
  RuleStyle style;
  for (int k = 1; k <= RulePattern::kColumns; ++k) {
    if (!p.VerticalRule(k, style)) continue;
    // Rounded before the shift is taken off, so a rule falls on the same line dot in every strip:
    // a centre at 100.5 gives 101 - 584 = -483, while rounding -483.5 would give -484.
    const int x = RoundHalfAway(RuleColumnCentre(k, kw)) - shift;
    RuleLineStyle(d.Device(), style);
    d.Line(x, top, x, bottom);
    if (style == RuleStyle::kDouble) d.Line(x + step, top, x + step, bottom);
  }
  RuleLineStyle(d.Device(), RuleStyle::kSingle);
}

void PrintPainter::DrawText(int x, int y, std::string_view text, int sizeCode, int rotation) {
  // Decided by the colour set at the moment of the call, so text in another colour still becomes
  // dots.
  if (drawing_.CurrentColour() == textColour_) return;
  inner_.DrawText(x, y, text, sizeCode, rotation);
}

DrawContext LineDrawContext(Drawing& drawing, PrintPainter& printPainter, GlyphPainter& plain, const PageSettings& s,
                            std::string& errorText, const StripLine& line, bool answers, double stretch) {
  DrawContext dc(drawing, line.printing ? static_cast<GlyphPainter&>(printPainter) : plain, s, errorText);
  dc.printing = line.printing;
  dc.answerPrint = answers;
  dc.reduced = line.scale > 1;
  dc.stretch = stretch;
  if (s.crtDig8) dc.UseDig8Colours();
  // Has to follow UseDig8Colours, so that the painter compares with the text colour this context
  // ends up with.
  printPainter.SetTextColour(dc.textColour);
  dc.textColourLeftOut = line.printing;
  return dc;
}

void CollectLineText(const Box* root, const PageSettings& s, const StripLine& line, bool answers, bool twoPass,
                     PrinterTextList& texts) {
  CollectOptions co;
  co.answerPrint = answers;
  co.twoPass = twoPass;
  co.family = s.prn;
  CollectPrinterText(root, co, texts);
  // PrintDrawnLine groups neighbouring items of equal y and never goes back up, so it relies on
  // the sorted list left here.
  texts.KeepLine(line.top, line.bottom);
}

void DrawStrips(ScreenDevice& screen, DrawContext& dc, const Box* root, const StripLine& line, bool ruleRow,
                const PageSettings& s, int reach) {
  GraphicsDevice& dev = screen.Device();
  Drawing& d = dc.drawing;
  LineRecorder* rec = screen.Recording() ? &screen.Recorder() : nullptr;
  dev.SetVisualPage(0);
  dev.SetActivePage(0);
  if (rec) rec->BeginPass(0, 0);
  DrawTree(dc, line.mode, line.size, root);
  if (ruleRow || LineRightOf(root) > StripGeometry::kPage1From) {
    // Each further strip is the same tree drawn with the x origin at the
    // strip's first dot: the clip keeps what falls outside it, which is
    // what drawing the tree moved left would have kept.
    const int savedOrigin = d.OriginX();
    dev.SetActivePage(1);
    if (rec) rec->BeginPass(1, StripGeometry::kPage1Shift);
    d.SetOriginX(savedOrigin + StripGeometry::kPage1Shift);
    DrawTree(dc, line.mode, line.size, root);
    if (ThreeStrips(s, line.printing, reach)) {
      // The middle strip waits in page 0's second plane while page 1 takes
      // the third.
      const int r0 = StripRasterRow(line.top, line.scale), r1 = StripRasterRow(line.bottom, line.scale);
      MoveRows(screen.Raster(), r0, r1, 1, kPlaneCodeRed, 0, kPlaneCodeGreen, &screen);
      dev.MarkDrawn(0, r0, r1);
      dev.SetActivePage(1);
      if (rec) rec->BeginPass(1, StripGeometry::kThirdShift);
      d.SetOriginX(savedOrigin + StripGeometry::kThirdShift);
      DrawTree(dc, line.mode, line.size, root);
    }
    d.SetOriginX(savedOrigin);
  }
  if (rec) rec->EndPass();
  dev.SetActivePage(0);
}

void PrintStripRows(PrinterPort& port, ScreenDevice& screen, const PageSettings& s, const StripLine& line, int first,
                    int last, int reach, bool ruleRow) {
  // At scale 2, dots 100 to 199 become rows 50 to 99 below the viewport top.
  const int r0 = StripRasterRow(first, line.scale), r1 = StripRasterRow(last, line.scale);
  const PrnFamily f = s.prn;
  if (!ruleRow && reach <= StripGeometry::kImageMax) {
    PrnImage(port, screen.Raster(), r0, r1, 0, f, &screen);
  } else {
    PrintStripBands(port, screen, r0, r1, ThreeStrips(s, line.printing, reach), f);
  }
}

int PrintedColumns(bool oneImage, bool threeStrips) {
  using G = StripGeometry;
  if (oneImage) return PageRaster::kWidth;
  // The last strip's shift plus its final column: 584 + 639 + 1 = 1224 columns for two strips,
  // 1168 + 639 + 1 = 1808 for three.
  return (threeStrips ? G::kThirdShift : G::kPage1Shift) + G::kLastRight + 1;
}

LineDrawing TakeLineDrawing(ScreenDevice& screen, const PageSettings& s, const StripLine& line, int reach,
                            bool ruleRow) {
  LineDrawing d;
  d.firstRow = StripRasterRow(line.top, line.scale);
  d.lastRow = StripRasterRow(line.bottom, line.scale);
  d.columns = PrintedColumns(!ruleRow && reach <= StripGeometry::kImageMax, ThreeStrips(s, line.printing, reach));
  d.shapes = screen.Recorder().Take();
  return d;
}

void PrintStripBands(PrinterPort& port, ScreenDevice& screen, int r0, int r1, bool threeStrips, PrnFamily family) {
  using G = StripGeometry;
  if (threeStrips) {
    // The strips meet without gap or overlap: a holds line dots 0 to 611, b 612 (28 + 584) to
    // 1195, c 1196 (28 + 1168) to 1807.
    const BandStrip a{0, kPlaneCodeRed, 0, G::kFirstRight};
    const BandStrip b{0, kPlaneCodeGreen, G::kNextLeft, G::kFirstRight};
    const BandStrip c{1, kPlaneCodeRed, G::kNextLeft, G::kLastRight};
    PrnStrips(port, screen.Raster(), r0, r1, a, b, c, family, &screen);
  } else {
    PrnStrips2(port, screen.Raster(), r0, r1, 0, 0, G::kFirstRight, 1, G::kNextLeft, G::kLastRight, family, &screen);
  }
}

void PrintDrawnLine(PrinterPort& port, ScreenDevice& screen, const PrinterTextList& texts, const PageSettings& s,
                    bool twoPass, const StripLine& line, int reach, int gap, bool ruleRow) {
  const PrnFamily f = s.prn;
  PrnPitch(port, gap / 2, f);
  port.Write("\r\n\r");
  int bandTop = line.top;
  const auto& items = texts.Items();
  size_t i = 0;
  while (i < items.size()) {
    const int y = items[i].y;
    // Dots above a text row go out before the text. With the top at 100 and text at 140, the band
    // covers 100 to 139 and the next one starts at 140; text at the top gets no band before it.
    if (y > bandTop) {
      PrnReturn(port);
      PrintStripRows(port, screen, s, line, bandTop, y - 1, reach, ruleRow);
      PrnReturn(port);
      bandTop = y;
    }
    size_t j = i;
    while (j < items.size() && items[j].y == y) ++j;
    if (twoPass) {
      // The items of a row alternate between the passes: first, third and fifth here, second and
      // fourth after the return.
      for (size_t k = i; k < j; k += 2) PrintTextItem(port, items[k], s, f);
      PrnReturn(port);
      for (size_t k = i + 1; k < j; k += 2) PrintTextItem(port, items[k], s, f);
    } else {
      for (size_t k = i; k < j; ++k) PrintTextItem(port, items[k], s, f);
    }
    i = j;
  }
  PrnReturn(port);
  // Without printer text bandTop is still line.top, and the whole line goes out here.
  PrintStripRows(port, screen, s, line, bandTop, line.bottom, reach, ruleRow);
  // Takes the remainder, so an odd gap keeps its full size: 7 splits into 3 and 4.
  PrnPitch(port, gap - gap / 2, f);
  port.Write("\r\n");
}

}  // namespace vm
