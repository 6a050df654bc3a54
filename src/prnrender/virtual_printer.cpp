/*
 * Joins a stream interpreter to a page writer, so that printer bytes become PDF or PNG pages. The
 * writer is built first because the interpreter is handed a reference to it. Bytes flow through
 * Feed until an error is held, and Finish ends the interpreter before it closes the writer.
 */
#include "prnrender/virtual_printer.h"

#include "platform/home_dir.h"
#include "prnrender/page_writers.h"
#include "prnrender/printer_fonts.h"
#include "prnrender/stream_interpreter.h"
#include "prnrender/width_table.h"

namespace vm::prn {

bool DefaultWidths(WidthTable& widths) {
  if (LoadWidthTable(ProgramHomeDir() + kWidthTableName, widths)) return true;
  std::string error;
  const std::string font = ProportionalFontPath();
  return !font.empty() && WidthsFromFont(font, kCharDots, widths, error);
}

VirtualPrinter::VirtualPrinter(const VirtualPrinterOptions& options) {
  writer_ = options.kind == OutputKind::kPdf ? MakePdfWriter(options.target, options.overlay)
                                             : MakePngWriter(options.target);
  error_ = writer_->Error();
  InterpreterOptions io;
  io.family = options.family;
  io.paper = options.paper;
  io.maxPages = options.maxPages;
  io.bands = options.bands;
  if (options.haveWidths)
    io.propWidths = options.widths;
  else
    DefaultWidths(io.propWidths);
  interp_ = std::make_unique<StreamInterpreter>(io, *writer_);
}

VirtualPrinter::~VirtualPrinter() { Finish(); }

void VirtualPrinter::Feed(const uint8_t* data, size_t n) {
  if (!error_.empty() || finished_) return;
  interp_->Feed(data, n);
  if (interp_->SinkFailed()) error_ = writer_->Error();
}

bool VirtualPrinter::Finish() {
  // A repeated call, such as the destructor's after an explicit Finish, only reports the stored
  // result.
  if (finished_) return error_.empty();
  finished_ = true;
  if (error_.empty()) interp_->Finish();
  // The writer is closed even when an error is already held. The checks below fill only an empty
  // error_, so the earliest cause is kept.
  const bool closed = writer_->Close();
  if (error_.empty() && !closed) error_ = writer_->Error();
  if (error_.empty() && interp_->SinkFailed()) error_ = writer_->Error();
  return error_.empty();
}

std::vector<std::string> VirtualPrinter::Problems() const { return interp_->Problems(); }

int VirtualPrinter::Pages() const { return writer_->PagesWritten(); }

}  // namespace vm::prn
