/*
 * Turns pointer events into changes of the figure and keeps the exclusive-or preview on the screen
 * in step with them. HandleEvent takes the old preview off, lets Command act on the previous
 * point, and draws the new preview unless a full redraw has already done so. DrawingState carries
 * the anchor, the input text and the copies from one event to the next. Element numbers are
 * 1-based, with 0 for none, and a text element keeps the 1-based number of its string in x2.
 * Select must fill the copies before Transform can place them and Commit can append them.
 */
#include "figure/figure_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "util/sjis.h"

namespace vm {

namespace {

int Rnd(double v) { return int(std::round(v)); }

// A value beyond 16 bits stops at the limit instead of wrapping: 40000 becomes 32767.
int16_t Clamp16(long long v) { return int16_t(std::clamp<long long>(v, -32768, 32767)); }

// cos(k * 6 degrees) for k = 0 .. 75.
const std::array<double, 76>& CosTable() {
  // CirclePoints reads 15 entries (90 degrees) ahead for its y values, so its last index is 60 +
  // 15 = 75.
  static const std::array<double, 76> table = [] {
    std::array<double, 76> t{};
    for (size_t k = 0; k < t.size(); ++k) t[k] = std::cos(double(k) * 6.0 * 3.14159265358979323846 / 180.0);
    return t;
  }();
  return table;
}

// Modes in which HandleEvent leaves the old preview in place on a left press, as their commands
// draw in plain colour or redraw the screen. A mode left out has its preview removed first.
bool KeepsPreview(int mode) {
  switch (mode) {
    case DrawingState::kCirc:
    case DrawingState::kBox:
    case DrawingState::kLine:
    case DrawingState::kFree:
    case DrawingState::kLsty:
    case DrawingState::kErase:
    case DrawingState::kParts:
      return true;
    default:
      return false;
  }
}

bool CopyMode(int mode) { return mode == DrawingState::kMove || mode == DrawingState::kTrans; }

}  // namespace

// The radius is the rounded distance to the point, and a radius over 30 gets 60 sides instead of
// 30. Since cos(a + 90) is -sin(a), the vertices run clockwise with y upwards. For centre (0, 0)
// and r = 10, the second vertex uses k = 2: 9.78 and -2.08 round to (10, -2).
std::vector<std::pair<int, int>> FigureCommands::CirclePoints(int cx, int cy, int px, int py) {
  const double dx = double(cx) - px, dy = double(cy) - py;
  const int r = Rnd(std::sqrt(dy * dy + dx * dx));
  const int sides = r > 30 ? 60 : 30;
  const int stepK = 60 / sides;  // table steps of 6 degrees per side
  const std::array<double, 76>& c = CosTable();
  std::vector<std::pair<int, int>> pts;
  pts.emplace_back(cx + r, cy);
  for (int i = 1; i <= sides; ++i) {
    const size_t k = size_t(i * stepK);
    pts.emplace_back(Rnd(cx + r * c[k]), Rnd(cy + r * c[k + 15]));
  }
  return pts;
}

// Measures to the line's midpoint, not to the line itself: the sum is twice the horizontal plus
// vertical distance, so the limit of 100 means less than 50 dots. For a line from (0, 0) to (100,
// 0), the point (50, 10) scores 20 and is near, while the end (100, 0) scores 100 and is not. On a
// tie the earlier element wins.
int FigureCommands::NearestLine(int px, int py, bool exclude, const std::string& excluded) const {
  long best = 0;
  int found = 0;
  for (size_t i = 0; i < fig_.elements.size(); ++i) {
    const FigureElement& e = fig_.elements[i];
    if (!e.IsLine()) continue;
    if (exclude && e.part >= 0 && e.part < Figure::kParts && fig_.partNames[size_t(e.part)] == excluded) continue;
    const long v = std::labs(2L * px - e.x1 - e.x2) + std::labs(2L * py - e.y1 - e.y2);
    if (found == 0 || v < best) {
      best = v;
      found = int(i) + 1;
    }
  }
  return found != 0 && best < 100 ? found : 0;
}

// The distance to the text's own point is not doubled here, so the limit of 100 is a full 100
// dots, horizontal plus vertical.
int FigureCommands::NearestText(int px, int py) const {
  long best = 0;
  int found = 0;
  for (size_t i = 0; i < fig_.elements.size(); ++i) {
    const FigureElement& e = fig_.elements[i];
    if (!e.IsText()) continue;
    const long v = std::labs(long(px) - e.x1) + std::labs(long(py) - e.y1);
    if (found == 0 || v < best) {
      best = v;
      found = int(i) + 1;
    }
  }
  return found != 0 && best < 100 ? found : 0;
}

void FigureCommands::AddLine(int x1, int y1, int x2, int y2, bool preview) {
  screen_.Line(x1, y1, x2, y2, fig_.currentStyle, fig_.currentThickness,
               preview ? FigureScreen::kPreviewColour : screen_.Draw().DefaultColour(), preview);
  // A full figure still gets the line drawn on the screen, but does not store it.
  if (preview || fig_.elements.size() >= fig_.capacity) return;
  FigureElement e;
  e.part = int16_t(fig_.currentPart);
  e.x1 = Clamp16(x1), e.y1 = Clamp16(y1), e.x2 = Clamp16(x2), e.y2 = Clamp16(y2);
  e.code = FigureElement::LineCode(fig_.currentStyle, fig_.currentThickness);
  fig_.elements.push_back(e);
  fig_.saved = false;
}

void FigureCommands::Circle(int px, int py, bool preview) {
  const auto pts = CirclePoints(s_.anchorX, s_.anchorY, px, py);
  for (size_t i = 1; i < pts.size(); ++i)
    AddLine(pts[i - 1].first, pts[i - 1].second, pts[i].first, pts[i].second, preview);
}

void FigureCommands::Rectangle(int bx, int by, bool preview) {
  const int ax = s_.anchorX, ay = s_.anchorY;
  AddLine(ax, ay, ax, by, preview);
  AddLine(ax, by, bx, by, preview);
  AddLine(bx, by, bx, ay, preview);
  AddLine(bx, ay, ax, ay, preview);
}

// Removal works by repeating the same drawing, so the arguments, the elements and the current
// style must still be those it was drawn with. NearestLine is asked again each time and has to
// find the same line.
void FigureCommands::DrawPreview(int mode, int ax, int ay, int px, int py, const std::string& text) {
  screen_.AreaViewport();
  const int savedAX = s_.anchorX, savedAY = s_.anchorY;
  // Circle and Rectangle take their start from the state's anchor, so the one given here stands in
  // for it until the drawing is done.
  s_.anchorX = ax, s_.anchorY = ay;
  const int c = FigureScreen::kPreviewColour;
  switch (mode) {
    case DrawingState::kCirc:
      Circle(px, py, true);
      break;
    case DrawingState::kVmx:
      screen_.Con().CursorTo(1, 2);
      screen_.Con().Write("    ");
      screen_.Label(px, py, text, c, true);
      break;
    case DrawingState::kBox:
      Rectangle(px, py, true);
      break;
    case DrawingState::kLine:
    case DrawingState::kFree:
      AddLine(ax, ay, px, py, true);
      break;
    case DrawingState::kLsty:
      if (const int n = NearestLine(px, py)) {
        const FigureElement& e = fig_.elements[size_t(n) - 1];
        screen_.Line(e.x1, e.y1, e.x2, e.y2, fig_.currentStyle, fig_.currentThickness, 3, true);
      }
      break;
    case DrawingState::kErase:
      if (const int n = NearestLine(px, py)) screen_.Element(fig_, fig_.elements[size_t(n) - 1], 3, true);
      break;
    case DrawingState::kParts:
      if (const int n = NearestLine(px, py)) {
        const FigureElement& near = fig_.elements[size_t(n) - 1];
        screen_.Element(fig_, near, 1, true);
        if (near.part > 0) {
          for (size_t i = 0; i < fig_.elements.size(); ++i) {
            const FigureElement& e = fig_.elements[i];
            // The nearest line is drawn already; a second exclusive-or pass would spoil its
            // highlight.
            if (int(i) + 1 != n && e.IsLine() && e.part == near.part) screen_.Element(fig_, e, 5, true);
          }
        }
      }
      break;
    case DrawingState::kMove:
    case DrawingState::kTrans:
      for (const FigureElement& e : s_.copies) screen_.Element(fig_, e, 4, true);
      break;
    default:
      break;
  }
  s_.anchorX = savedAX, s_.anchorY = savedAY;
  screen_.Status(ax, ay, px, py);
}

void FigureCommands::SetAnchor(int x, int y) {
  if (x == s_.anchorX && y == s_.anchorY) return;
  screen_.AreaViewport();
  // The mark is drawn once more at the old anchor to take it off, so this must come before the
  // anchor changes.
  screen_.AnchorMark(s_.anchorX, s_.anchorY);
  s_.anchorX = x, s_.anchorY = y;
  screen_.AnchorMark(x, y);
}

void FigureCommands::ShowInput() {
  s_.inputCursor = 1;
  screen_.ShowInput(s_.input);
}

// Gives line n the next line code, going from the last back to the first. The line is painted over
// in colour 0 while it still has its old style, then drawn in the new one. That style also becomes
// the current one, which ApplyStyle can then put on other lines.
void FigureCommands::CycleStyle(int n) {
  if (n < 1) return;
  FigureElement& e = fig_.elements[size_t(n) - 1];
  if (!e.IsLine()) return;
  screen_.Element(fig_, e, 0, false);
  e.code = e.code >= FigureElement::kLastLineCode ? FigureElement::kFirstLineCode : uint8_t(e.code + 1);
  screen_.Element(fig_, e, screen_.Draw().DefaultColour(), false);
  fig_.currentStyle = e.LineStyle();
  fig_.currentThickness = e.Thickness();
  fig_.saved = false;
}

void FigureCommands::ApplyStyle(int n) {
  if (n < 1) return;
  FigureElement& e = fig_.elements[size_t(n) - 1];
  if (!e.IsLine()) return;
  screen_.Element(fig_, e, 0, false);
  e.code = FigureElement::LineCode(fig_.currentStyle, fig_.currentThickness);
  screen_.Element(fig_, e, screen_.Draw().DefaultColour(), false);
  fig_.saved = false;
}

void FigureCommands::DeleteElement(int n) {
  if (n < 1 || size_t(n) > fig_.elements.size()) return;
  // A copy, because the erase below would leave a reference pointing at another element.
  const FigureElement gone = fig_.elements[size_t(n) - 1];
  fig_.elements.erase(fig_.elements.begin() + (n - 1));
  if (gone.IsText()) {
    if (gone.x2 >= 1 && size_t(gone.x2) <= fig_.texts.size()) fig_.texts.erase(fig_.texts.begin() + (gone.x2 - 1));
    // Closes the gap in the text numbers: when text 2 of 3 goes, the element that held 3 now holds
    // 2.
    for (FigureElement& e : fig_.elements)
      if (e.IsText() && e.x2 > gone.x2) --e.x2;
  }
  fig_.saved = false;
}

// Starts a selection from the part of the line nearest the anchor. Source and target origin both
// begin at the anchor and the factors at A = D = 1, B = C = 0, so the copies first lie exactly on
// their originals. A line without a part selects nothing.
void FigureCommands::Select() {
  s_.sx = s_.tx = s_.anchorX;
  s_.sy = s_.ty = s_.anchorY;
  s_.A = 1, s_.B = 0, s_.C = 0, s_.D = 1;
  const int n = NearestLine(s_.anchorX, s_.anchorY);
  s_.selectedPart = n ? fig_.elements[size_t(n) - 1].part : 0;
  s_.copies.clear();
  s_.copyPart = fig_.NewPart();
  int d = 1;
  if (s_.selectedPart > 0) {
    for (const FigureElement& e : fig_.elements) {
      if (!e.IsLine() || e.part != s_.selectedPart) continue;
      if (fig_.elements.size() + s_.copies.size() >= fig_.capacity) break;
      FigureElement c = e;
      c.part = int16_t(s_.copyPart);
      s_.copies.push_back(c);
      d = std::max(d, std::abs(e.x1 - e.x2) + std::abs(e.y1 - e.y2));
    }
  }
  // Half the longest line's horizontal plus vertical extent, plus 2: 100 gives 52. Command divides
  // by this, and it is at least 2 even for an empty selection.
  s_.d = d / 2 + 2;
}

// Works from the original lines each time, so rounding does not add up over repeated moves. A
// point is taken relative to (sx, sy), slanted by B, scaled in height by A, turned by C and D, and
// set down at (tx, ty). With target (10, 0), source (0, 0), A = 1, B = 0, C = 1 and D = 0, the
// point (5, 0) becomes (10, 5), a quarter turn.
void FigureCommands::Transform() {
  if (s_.selectedPart <= 0) return;
  size_t k = 0;
  auto map = [this](int x, int y, int16_t& ox, int16_t& oy) {
    const double u = x - s_.sx, v = y - s_.sy;
    const double slanted = u + s_.B * v;
    ox = Clamp16((long long)s_.tx + Rnd(slanted * s_.D - s_.A * v * s_.C));
    oy = Clamp16((long long)s_.ty + Rnd(slanted * s_.C + s_.A * v * s_.D));
  };
  for (const FigureElement& e : fig_.elements) {
    if (!e.IsLine() || e.part != s_.selectedPart) continue;
    // The k-th copy belongs to the k-th line of the part, so this loop must visit the lines in the
    // order Select used.
    if (k >= s_.copies.size()) break;
    FigureElement& c = s_.copies[k++];
    map(e.x1, e.y1, c.x1, c.y1);
    map(e.x2, e.y2, c.x2, c.y2);
  }
}

void FigureCommands::Commit() {
  const size_t k = s_.copies.size();
  const size_t old = fig_.elements.size();
  fig_.elements.insert(fig_.elements.end(), s_.copies.begin(), s_.copies.end());
  // Placed copies are part of the figure: a quit asks before they are lost.
  if (k > 0) fig_.saved = false;
  // Another round is offered only if k more elements would fit too. With a capacity of 100 and 20
  // copies, 40 old elements give 80 and the copies stay for placing again under a new part; 60
  // give 100 and they are dropped.
  if (k > 0 && old + 2 * k < fig_.capacity) {
    s_.copyPart = fig_.NewPart();
    for (FigureElement& c : s_.copies) c.part = int16_t(s_.copyPart);
  } else {
    s_.copies.clear();
  }
  Redraw();
}

// Joins the last two lines when the second starts where the first ends and the cross product of
// their directions is zero. Lines (0, 0)-(2, 1) and (2, 1)-(6, 3) give 4 * 1 = 2 * 2 and become
// (0, 0)-(6, 3). A last line of zero length is absorbed the same way. The result keeps the part
// and code of the earlier line.
void FigureCommands::MergeFree() {
  const size_t n = fig_.elements.size();
  if (n < 2) return;
  FigureElement& f = fig_.elements[n - 2];
  const FigureElement& e = fig_.elements[n - 1];
  // Only two lines merge: a text's second field is its text number.
  if (!e.IsLine() || !f.IsLine()) return;
  if (e.x1 != f.x2 || e.y1 != f.y2) return;
  if ((long long)(e.x2 - f.x2) * (f.y2 - f.y1) != (long long)(e.y2 - f.y2) * (f.x2 - f.x1)) return;
  f.x2 = e.x2, f.y2 = e.y2;
  fig_.elements.pop_back();
}

void FigureCommands::SetPartFromInput() {
  s_.inputCursor = 1;
  if (s_.input.empty()) {
    fig_.currentPart = 0;
    return;
  }
  int p = fig_.FindPart(s_.input);
  if (p == 0) {
    p = fig_.NewPart();
    fig_.partNames[size_t(p)] = CutSJ(s_.input, Figure::kPartNameMax);
  }
  fig_.currentPart = p;
}

// Shifts points by the band's thickness; a band less than twice as long as it is thick does
// nothing. A flat band moves the points inside it and straight below it downwards, a tall one
// those inside and straight to its right. With anchor (0, 0), point (100, 20) and sign 1, (50, 10)
// goes to (50, -10) and (50, -5) to (50, -25), but (50, 30) and (120, 10) stay.
void FigureCommands::Stretch(int sign) {
  const int x0 = std::min(s_.anchorX, s_.x), x1 = std::max(s_.anchorX, s_.x);
  const int y0 = std::min(s_.anchorY, s_.y), y1 = std::max(s_.anchorY, s_.y);
  const int w = x1 - x0, h = y1 - y0;
  if (!(w >= 2 * h || h >= 2 * w)) return;
  const bool horizontal = w >= h;
  auto move = [&](int16_t& x, int16_t& y) {
    const int hx = x < x0 ? -1 : x > x1 ? 1 : 0;
    const int vy = y < y0 ? 4 : y > y1 ? -4 : 0;
    // The sum is different for each of the nine zones around the band; 0 is inside, 1 right of it,
    // 4 below it.
    const int code = hx + vy;
    if (code == 0) {
      if (horizontal) y = Clamp16((long long)y - (long long)h * sign);
      else x = Clamp16((long long)x + (long long)w * sign);
    } else if (code == 1 && !horizontal) {
      x = Clamp16((long long)x + (long long)w * sign);
    } else if (code == 4 && horizontal) {
      y = Clamp16((long long)y - (long long)h * sign);
    }
  };
  bool moved = false;
  for (FigureElement& e : fig_.elements) {
    const FigureElement before = e;
    move(e.x1, e.y1);
    // A line's ends move separately, so one that crosses the band's edge is stretched. A text's x2
    // is its text number and must not be shifted.
    if (e.IsLine()) move(e.x2, e.y2);
    moved = moved || !(before == e);
  }
  // Moved elements are a changed figure: a quit asks before they are lost.
  if (moved) fig_.saved = false;
  Redraw();
}

void FigureCommands::Command(int px, int py) {
  const int b = s_.buttons;
  switch (s_.mode) {
    case DrawingState::kCirc:
      if (b == 1) Circle(px, py, false);
      else if (b >= 2) SetAnchor(px, py);
      break;
    case DrawingState::kVmx:
      if (b == 1) {
        screen_.Label(px, py, s_.input, screen_.Draw().DefaultColour(), false);
        if (fig_.elements.size() < fig_.capacity && fig_.texts.size() < Figure::kMaxTexts) {
          FigureElement e;
          e.part = 0;
          e.x1 = Clamp16(px), e.y1 = Clamp16(py);
          e.code = FigureElement::kTextCode;
          fig_.texts.push_back(CutSJ(s_.input, Figure::kTextMax));
          // Taken after the push, so the size is the new string's 1-based number.
          e.x2 = int16_t(fig_.texts.size());
          fig_.elements.push_back(e);
          fig_.saved = false;
        }
      } else if (b == 2) {
        if (const int n = NearestText(px, py)) {
          const FigureElement& e = fig_.elements[size_t(n) - 1];
          if (e.x2 >= 1 && size_t(e.x2) <= fig_.texts.size()) s_.input = fig_.texts[size_t(e.x2) - 1];
          ShowInput();
        }
      } else if (b == 3) {
        if (const int n = NearestText(px, py)) {
          // Copied because DeleteElement removes the original. The text is fetched and drawn
          // before that call, which drops the string and renumbers the later ones.
          const FigureElement e = fig_.elements[size_t(n) - 1];
          if (e.x2 >= 1 && size_t(e.x2) <= fig_.texts.size()) s_.input = fig_.texts[size_t(e.x2) - 1];
          ShowInput();
          screen_.AreaViewport();
          screen_.Element(fig_, e, screen_.Draw().DefaultColour(), true);
          DeleteElement(n);
          Pause(100);
        }
      }
      break;
    case DrawingState::kBox:
      if (b == 1) Rectangle(px, py, false);
      else if (b >= 2) SetAnchor(px, py);
      break;
    case DrawingState::kLine:
    case DrawingState::kFree:
      if (b == 1) {
        AddLine(s_.anchorX, s_.anchorY, px, py, false);
        // The next line starts where this one ended.
        SetAnchor(px, py);
      } else if (b >= 2) {
        SetAnchor(px, py);
      }
      break;
    case DrawingState::kLsty:
      if (b == 1) {
        const int n = NearestLine(px, py);
        // The first event of a left press moves the line on to its next style; while the button
        // stays down, further lines receive that same style.
        if (s_.prevButtons != 1) CycleStyle(n);
        else ApplyStyle(n);
      } else if (b == 2) {
        const int n = NearestLine(px, py);
        const int p = n ? fig_.elements[size_t(n) - 1].part : 0;
        fig_.currentPart = p;
        s_.input = p > 0 && p < Figure::kParts ? fig_.partNames[size_t(p)] : std::string();
        ShowInput();
        SetAnchor(px, py);
      } else if (b == 3) {
        const int p = fig_.FindPart(s_.input);
        for (size_t i = 0; i < fig_.elements.size(); ++i)
          if (fig_.elements[i].IsLine() && fig_.elements[i].part == p) CycleStyle(int(i) + 1);
        SetAnchor(px, py);
        Redraw();
        Pause(100);
      }
      break;
    case DrawingState::kErase:
      if (b == 1) {
        if (const int n = NearestLine(px, py)) {
          screen_.Element(fig_, fig_.elements[size_t(n) - 1], 0, false);
          DeleteElement(n);
        }
      } else if (b == 2) {
        const int n = NearestLine(px, py);
        const int p = n ? fig_.elements[size_t(n) - 1].part : 0;
        s_.input = p >= 0 && p < Figure::kParts ? fig_.partNames[size_t(p)] : std::string();
        ShowInput();
        SetAnchor(px, py);
      } else if (b == 3) {
        const int p = fig_.FindPart(s_.input);
        // Runs from the end, since each deletion shifts the elements behind it; the indexes still
        // to be visited stay valid.
        for (size_t i = fig_.elements.size(); i-- > 0;)
          if (fig_.elements[i].IsLine() && fig_.elements[i].part == p) DeleteElement(int(i) + 1);
        SetAnchor(px, py);
        Redraw();
        Pause(100);
      }
      break;
    case DrawingState::kParts:
      if (b == 1) {
        // Lines whose part already has the input's name are passed over, so a nearby line that can
        // still join is found.
        if (const int n = NearestLine(px, py, true, s_.input)) {
          FigureElement& e = fig_.elements[size_t(n) - 1];
          if (e.part != fig_.currentPart) fig_.saved = false;  // the part is saved with the line
          e.part = int16_t(fig_.currentPart);
          Redraw();
        }
      } else if (b == 2) {
        const int n = NearestLine(px, py);
        const int p = n ? fig_.elements[size_t(n) - 1].part : 0;
        fig_.currentPart = p;
        s_.input = p > 0 && p < Figure::kParts ? fig_.partNames[size_t(p)] : std::string();
        ShowInput();
        SetAnchor(px, py);
        Redraw();
      }
      break;
    case DrawingState::kMove:
      if (b == 1) {
        Commit();
      } else if (b == 2) {
        s_.tx = px, s_.ty = py;
        Transform();
        SetAnchor(px, py);
      }
      break;
    case DrawingState::kTrans:
      if (b == 1) {
        // The direction from the target point gives the turn and the distance the size. With d =
        // 52, a point 208 to the right gives D = 1, C = 0 and leaves the copies unturned; 208
        // above gives a quarter turn, and 416 to the right doubles the size.
        s_.D = double(px - s_.tx) / s_.d / 4;
        s_.C = double(py - s_.ty) / s_.d / 4;
        Transform();
      } else if (b == 2) {
        // With d = 52, a point 104 above the target gives A = 1, the original height, and one
        // below it gives a negative A, which mirrors the copies. Moving sideways sets the slant B.
        s_.B = 2.0 * (px - s_.tx) / s_.d / 4;
        s_.A = 2.0 * (py - s_.ty) / s_.d / 4;
        Transform();
      } else if (b == 3) {
        Commit();
      }
      break;
    case DrawingState::kCoord:
      if (b == 1) {
        screen_.AreaViewport();
        // SetAnchor would not do here: the old mark must be drawn again in its old style before
        // smallCross changes.
        screen_.AnchorMark(s_.anchorX, s_.anchorY);
        s_.anchorX = px, s_.anchorY = py;
        screen_.smallCross = !screen_.smallCross;
        screen_.AnchorMark(px, py);
      } else if (b == 2) {
        screen_.grid = !screen_.grid;
        s_.anchorX = px, s_.anchorY = py;  // the redraw draws the mark there
        Redraw();
      } else if (b == 3) {
        SetAnchor(px, py);
      }
      if (b != 0) screen_.ShowInput(s_.input);
      break;
    case DrawingState::kReadF:
      if (b == 1 && readFigure) readFigure();
      break;
    default:
      break;
  }
}

bool FigureCommands::IsEvent(int x, int y, int buttons) const {
  const int sc = screen_.Scale();
  if (x > FigureScreen::kRight * sc + screen_.viewX + sc) return false;
  return !(x == s_.prevX && y == s_.prevY && buttons == s_.prevButtons && s_.input == s_.prevInput);
}

void FigureCommands::HandleEvent(int x, int y, int buttons) {
  if (!IsEvent(x, y, buttons)) return;
  s_.x = x, s_.y = y, s_.buttons = buttons;
  bool redrawn = false;
  const std::function<void()> outer = redraw;
  // Notes whether the command redrew the whole screen. The wrapper refers to locals of this call,
  // so the original must be put back before returning.
  redraw = [&redrawn, &outer] {
    redrawn = true;
    if (outer) outer();
  };
  // Uses the values the preview was drawn with, and comes before Command, which may change the
  // elements or the anchor. shownMode is needed because the mode may have changed since.
  if (!(buttons == 1 && KeepsPreview(s_.mode))) DrawPreview(s_.shownMode, s_.anchorX, s_.anchorY, s_.prevX, s_.prevY, s_.prevInput);
  screen_.AreaViewport();
  // The event that enters Move or Trans only makes the selection. Changing between the two keeps
  // the copies and their factors.
  if (CopyMode(s_.mode) && !CopyMode(s_.prevMode)) Select();
  else Command(s_.prevX, s_.prevY);
  if (s_.mode == DrawingState::kFree) MergeFree();
  redraw = outer;
  const bool scrolled = scrollAtEdge && scrollAtEdge();
  // A redraw or scroll has already drawn the preview, and drawing it again would remove it.
  if (!scrolled && !redrawn) DrawCurrentPreview();
  s_.prevX = s_.x, s_.prevY = s_.y;
  s_.prevButtons = s_.buttons;
  // Saved after the command, so a text it put in the input line does not count as a new event.
  s_.prevInput = s_.input;
  s_.prevMode = s_.mode;
  s_.shownMode = s_.mode;
  // A key's button state lasts for one event. prevButtons keeps it, so the following state of 0 is
  // seen as a change.
  if (!s_.mouse) s_.buttons = 0;
}

}  // namespace vm
