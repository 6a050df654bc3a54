// Printer text: the characters of a line that the printer has in its own
// fonts (full-size kanji and the one-byte characters of English mode). The
// line output draws them on the screen in a colour the printed plane does
// not hold, collects them here, and sends them as text at their places
// between the bit-image bands of the line.
#pragma once
#include <cstddef>
#include <vector>

#include "config/prn_family.h"
#include "config/settings.h"
#include "layout/box.h"
#include "platform/printer_port.h"

namespace vm {

struct PrinterTextItem {
  Box box;   // a copy of the box; its children are not kept
  int x = 0;
  int y = 0;
  bool Control() const { return box.kind == kBoxPrnCtrl; }
};

class PrinterTextList {
 public:
  // Items of one line; the rest still show on the screen but are not printed.
  static constexpr size_t kMaxItems = 1024;

  void Clear() {
    items_.clear();
    dropped_ = 0;
  }
  // Adds a copy of b moved dy dots down (false when the list is full).
  bool Add(const Box& b, int dy = 0);

  // Keeps the items that lie on the rows top..bottom with x >= 0, sorted by
  // y and then x (items on one place keep their order).
  void KeepLine(int top, int bottom);

  const std::vector<PrinterTextItem>& Items() const { return items_; }
  size_t Size() const { return items_.size(); }
  size_t Dropped() const { return dropped_; }

  // Room for the walk of CollectPrinterText.
  std::vector<const Box*>& WalkStack() { return walk_; }

 private:
  std::vector<PrinterTextItem> items_;
  std::vector<const Box*> walk_;
  size_t dropped_ = 0;
};

struct CollectOptions {
  bool answerPrint = false;  // the print shows answers (A of "ans", "emp" and answer lines)
  bool twoPass = false;      // "!Alt2P": printer codes go into both passes
  PrnFamily family = kPrnVP;
};

// True for a SizeCode whose characters the printer prints from its fonts.
inline bool PrinterFontSize(int size) { return size == 4 || size == 5 || size == 8; }

// Walks the tree (A, B, C in that order, matrix cells included) and adds
// the printer-font characters and the printer codes. Figures are skipped
// with their children; of an answer ("ans", "emp", answer lines) only the
// child that the print shows is visited. On ESC/P a one-byte character at
// SizeCode 8 is moved 24 dots down (the printer sets it from its top).
void CollectPrinterText(const Box* root, const CollectOptions& options, PrinterTextList& list);

// Sends one item: a printer-code item its bytes; otherwise the head to the
// item's place and the text, wide at SizeCode 5, double size at 7 and 8.
void PrintTextItem(PrinterPort& port, const PrinterTextItem& item, const PageSettings& settings, PrnFamily family);

}  // namespace vm
