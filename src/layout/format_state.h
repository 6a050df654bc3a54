// The formatter's state while it reads a document: the modes that command
// lines switch, the rule block, the error text and stop flags, the page
// state, and the reading position (current and next line). One object,
// owned by the caller (the print job) and passed by reference.
#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "layout/prepare_line.h"
#include "layout/rule_pattern.h"

namespace vm {

// Told of every table line ("!Table") the reading loop meets; the table
// calculation empties its cell cache there.
class TableLineListener {
 public:
  virtual ~TableLineListener() = default;
  virtual void TableLineRead() = 0;
};

// Told of the faults a print job reads past (an unknown command line,
// brackets that do not pair up): the job goes on as before.
class JobDiagnostics {
 public:
  virtual ~JobDiagnostics() = default;
  // lineNo: the document line; message: ASCII; line: the line (Shift-JIS).
  virtual void Warning(int lineNo, std::string_view message, std::string_view line) = 0;
};

struct FormatterState {
  static constexpr size_t kErrorMax = 32;
  // The catch-up position before anything is known: beyond any document,
  // so the next catch-up scans from line 1.
  static constexpr int kCatchUpUnknown = INT_MAX;

  // Modes switched by command lines.
  bool englishMode = false;   // start value: the settings' English-mode default
  bool fullWidth = false;     // "!FullWidth"
  bool adjust = true;         // "!Adjust" / "!NoAdj"
  bool twoPass = false;       // "!Alt2P" / "!NoAlt"
  bool answerMode = false;    // "!Answer" / "!AnsEnd"
  bool propMode = false;      // "!FMT ... Prop"
  int8_t propOffset = 0;      // "Prop+" n
  double stretchFactor = 1.0; // the remembered full-width stretch

  // Rule block.
  bool ruleMode = false;      // inside "!Kei" ... "!KeiEnd"
  RulePattern rulePattern;
  // Set when the rule row above the next text row has been dealt with: a
  // text row draws the horizontal rule at its top only while it is clear.
  bool ruleFlag = false;

  std::string errorText;      // empty = no error; at most 32 bytes
  bool stopRequest = false;   // a key was pressed while formatting
  bool stopFlag = false;      // no more formatting output (missing settings, failed line)

  PageState page;

  // The table calculation, when one is installed (null: none).
  TableLineListener* tableListener = nullptr;
  // Where warnings go (null: nowhere; only a job run from the command line
  // has one).
  JobDiagnostics* diagnostics = nullptr;

  // The error of a failed line in full, for a report that is not held to
  // 32 bytes: the line's number and text, and the message before " in ".
  int errorLineNo = 0;
  std::string errorLine;
  std::string errorMessage;
  // A reason the message does not give ("division by zero"), for the error
  // text errorNoteOf only.
  std::string errorNote;
  std::string errorNoteOf;

  // Reading position.
  int lineNo = 0;             // number of the current line
  std::string current;        // the line being worked on
  std::string next;           // the line after it ("" at the end of the range)
  int nextLineNo = 0;         // number of the next line
  int rangeLast = 0;          // last line of the range being read
  bool atEnd = false;         // the range has no line after the current one
  int catchUpLine = kCatchUpUnknown;  // the line up to which the modes are known

  bool HasError() const { return !errorText.empty(); }

  // Sets the error text (cut to 32 bytes).
  void SetError(std::string_view message) { errorText.assign(message.substr(0, kErrorMax)); }

  // An error with its reason (kept beside the error text).
  void SetErrorWithNote(std::string_view message, std::string_view note) {
    SetError(message);
    errorNote.assign(note);
    errorNoteOf = errorText;
  }

  void ClearErrorReport() {
    errorLineNo = 0;
    errorLine.clear();
    errorMessage.clear();
    errorNote.clear();
    errorNoteOf.clear();
  }

  // The error of a failed line: message + " in " + the line, cut to 32.
  void SetErrorInLine(std::string_view line) {
    errorLineNo = lineNo;
    errorLine.assign(line);
    errorMessage = errorText;
    std::string t = errorText;
    t += " in ";
    t.append(line.substr(0, kErrorMax));
    SetError(t);
  }

  // What PrepareLine needs from this state.
  PrepareContext Prepare(DictionaryHook* dictionary) const {
    PrepareContext c;
    c.englishMode = englishMode;
    c.ruleBlock = ruleMode;
    c.pattern = &rulePattern;
    c.dictionary = dictionary;
    return c;
  }
};

}  // namespace vm
