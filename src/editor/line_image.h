// The editor's image of a document line: the line laid out as the
// formatter would print it (the settings and modes of the lines above it
// caught up), drawn into the graphics viewport under the text with the
// editor's ruler, end mark, rule-block rules and the width in columns on
// the status row; and the editor's width measurement of the text before
// the cursor.
#pragma once
#include <string>
#include <string_view>

#include "format/print_job.h"
#include "layout/document_lines.h"

namespace vm {

// What the editor's image display asks for.
struct LineImageRequest {
  int viewportRow = 0;  // screen row (dots) at which the image's viewport starts
  int xOffset = 0;      // horizontal shift of the image in dots
  int y = 16;           // top of the line in the viewport
  std::string_view text;
  int lineNo = 1;
  bool editorMode = true;     // ruler, end mark, rules and the status text
  bool interruptible = false; // give up when a key is waiting
  bool cached = false;        // nothing to do when the same text was drawn last
  int statusColumn = 1;       // where the status text goes on row 1
};

class LineImage {
 public:
  explicit LineImage(Formatter& formatter) : f_(formatter) {}

  // Draws the image of one document line. False when it gave up (a key was
  // waiting) or the line failed (its error is shown).
  bool Draw(const DocumentLines& doc, const LineImageRequest& request);
  // The width measurement of text (the line before the cursor): "mx", the
  // deepest nesting, "  Col : ", width div KW, "+", width mod KW, "/", KW,
  // "＝", width / KW rounded. Also written to the console.
  std::string Measure(const DocumentLines& doc, std::string_view text, int lineNo);
  // Forgets the line drawn last.
  void Forget() { cache_.clear(); }

 private:
  Formatter& f_;
  std::string cache_;  // the text drawn last, and its shift
  int cacheOffset_ = 0;
};

}  // namespace vm
