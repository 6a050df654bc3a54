#include "format/printer_text.h"

#include <algorithm>

#include "printer/command_set.h"
#include "util/sjis.h"

namespace vm {
namespace {

bool BeginsDoubleByte(const Box& b) {
  return b.textLen > 0 && IsLead(static_cast<unsigned char>(b.text[0]));
}

}  // namespace

bool PrinterTextList::Add(const Box& b, int dy) {
  if (items_.size() >= kMaxItems) {
    ++dropped_;
    return false;
  }
  // Made in its place in the list.
  PrinterTextItem& item = items_.emplace_back();
  item.box = b;
  item.box.A = item.box.B = item.box.C = nullptr;
  item.x = b.x;
  item.y = b.y + dy;
  return true;
}

void PrinterTextList::KeepLine(int top, int bottom) {
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [&](const PrinterTextItem& it) { return it.y < top || it.y > bottom || it.x < 0; }),
               items_.end());
  const auto before = [](const PrinterTextItem& a, const PrinterTextItem& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  };
  // The tree gives a line of text in order already: then nothing moves.
  if (!std::is_sorted(items_.begin(), items_.end(), before)) std::stable_sort(items_.begin(), items_.end(), before);
}

void CollectPrinterText(const Box* root, const CollectOptions& options, PrinterTextList& list) {
  // Depth first without recursion: a matrix's cell chain can be long. The
  // walk goes down A at once and keeps B and C for later (the stack keeps
  // its room from line to line), which is the order of A, B, C.
  std::vector<const Box*>& stack = list.WalkStack();
  stack.clear();
  const Box* b = root;
  for (;;) {
    if (!b) {
      if (stack.empty()) break;
      b = stack.back();
      stack.pop_back();
    }
    if (b->kind == kBoxFigure) {
      b = nullptr;
      continue;
    }
    if (b->kind == kBoxPrnCtrl) {
      list.Add(*b);
      if (options.twoPass) list.Add(*b);
    } else if (PrinterFontSize(b->size) && (b->kind == kBoxChar || BeginsDoubleByte(*b))) {
      const bool oneByte = !BeginsDoubleByte(*b);
      list.Add(*b, options.family == kPrnVP && b->size == 8 && oneByte ? 24 : 0);
    }
    const std::string_view text = b->Text();
    if (b->kind == kBoxAnswer || text == "emp" || text == "ans") {
      b = options.answerPrint ? b->A : b->B;
      continue;
    }
    if (b->C) stack.push_back(b->C);
    if (b->B) stack.push_back(b->B);
    b = b->A;
  }
}

void PrintTextItem(PrinterPort& port, const PrinterTextItem& item, const PageSettings& s, PrnFamily family) {
  const Box& b = item.box;
  if (item.Control()) {
    port.Write(b.Text());
    return;
  }
  const bool kanji = BeginsDoubleByte(b);
  switch (b.size) {
    case 4:
      PrnTabText(port, kanji ? item.x + (s.KW - 24) / 2 : item.x + s.EW - 16, b.Text(), family);
      break;
    case 5:
      PrnTab(port, kanji ? item.x + s.KW - 24 : item.x + 2 * s.EW - 32, family);
      PrnWide(port, family);
      PrnText(port, b.Text(), family);
      PrnNormal(port, family);
      PrnBigOff(port, family);
      break;
    default:  // 7, 8: double size
      PrnPitch(port, 24, family);
      PrnTab(port, kanji ? item.x + s.KW - 24 : item.x + 2 * s.EW - 32, family);
      PrnWide(port, family);
      PrnTall(port, family);
      PrnBig(port, family);
      PrnText(port, b.Text(), family);
      PrnNormal(port, family);
      PrnBigOff(port, family);
      break;
  }
}

}  // namespace vm
