// What a print job decided before its first line: where the output goes,
// whether answers show, what is collected, how many copies of which pages,
// and how large the screen draws. The line output and the page composition
// read it; the print job fills it from its option string.
#pragma once
#include <string_view>

#include "config/prn_family.h"
#include "graphics/graphics_device.h"
#include "layout/format_state.h"
#include "platform/console.h"

namespace vm {

struct JobState {
  static constexpr int kFirstPageDefault = -2000;
  static constexpr int kLastPageDefault = 2000;

  bool printing = false;         // output goes to the printer
  bool answers = false;          // an answer print: answer lines and "ans"/"emp" answers appear
  bool collectContents = false;  // option "C": contents only, nothing printed
  bool collectIndex = false;     // option "I": the index only, nothing printed
  bool automatic = false;        // started to print and end ("/A"): no key is awaited around the job
  // Ask for the next sheet on two-sided papers. Off where there is no paper
  // to change (a file, a spooler command, the virtual printer).
  bool paperPrompt = true;
  int copies = 1;
  int firstPage = kFirstPageDefault;
  int lastPage = kLastPageDefault;
  int scale = 2;                 // drawing scale: 1, 2 or 4
  PrnFamily family = kPrnVP;     // the job's family; kPrnScreen when nothing is printed

  // Published for the contents and index collection while a line is output.
  int collectPage = 0;
  int collectLine = 0;
  bool collectThisLine = false;

  bool Collecting() const { return collectContents || collectIndex; }
  // The pages of the job's range are counted as the reading loop counts them.
  bool PageInRange(int pageCounter) const { return pageCounter >= firstPage && pageCounter <= lastPage; }
};

// The stop dialogue: ">" in green reverse, one key read and the keyboard
// emptied. ^D, ^H, ^L, ^S, blank, ",", ".", "<" and ">" pause the job, the
// first four of the page-1 keys (^D, ^L, ".", ">") showing graphics page 1
// and the others page 0, until ^C, ESC or a blank is pressed. ^C or ESC as
// the key that ends it gives "User abort."; the stop request is cleared.
void StopDialogue(Console& console, GraphicsDevice& device, FormatterState& state);

// "\e[31;7m" and the text.
void ShowError(Console& console, std::string_view text);

}  // namespace vm
