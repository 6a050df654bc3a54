// The print command: a print key chooses the option text of a print job,
// and the job runs with the drawing scale and the image display put back
// afterwards. The editor's print dialogue and the command line's "/A" both
// come here.
//
//   "P", ^P       "NP"   printer, no answers, full size
//   "N", ^N       "ND"   screen with the printer's metrics
//   "A", ^A       "AP"   printer with answers, full size
//   "D", ^D       "AD"   screen with answers
//   CR, "V", ^V   "AN"   screen preview (the image display is on for it)
//   "O", ^O       what is typed at "Option({A}{Pn~n}{Sn}{I}{C}): " (16);
//                 full size when it holds "S"
//   other keys    "" (the job formats nothing)
#pragma once
#include <string>

#include "format/print_job.h"
#include "index/collect.h"
#include "layout/document_lines.h"
#include "platform/console.h"

namespace vm {

// The editor's image display, as far as a print job changes it.
struct ImageDisplay {
  bool on = true;
  int position = 16 * 16 + 10;  // dots: row setting x 16 + 10
};

// Told while a job formats, so that key polling can be made cheap.
class BusyHint {
 public:
  virtual ~BusyHint() = default;
  virtual void SetBusy(bool busy) = 0;
};

struct PrintKeyChoice {
  bool run = true;          // false for a Shift-JIS lead byte
  std::string options;
  bool fullSize = false;    // drawing scale 1 for the job
  bool imageOn = false;     // image display on for the job
  bool askOptions = false;  // "O": the options are asked for
};

PrintKeyChoice PrintKeyOptions(int key);

struct PrintCommand {
  Formatter& formatter;
  ImageDisplay& image;
  BusyHint* busy = nullptr;
  // Where the job's contents and index marks go; written out when the job ends.
  Collection* collection = nullptr;
};

// PrintDocument: runs the job of the key on the block of doc. A lead byte
// runs nothing (result.formatted false, ok true).
PrintJobResult PrintDocument(PrintCommand& cmd, const DocumentLines& doc, int firstLine, int lastLine,
                             std::string_view documentName, int key);

}  // namespace vm
