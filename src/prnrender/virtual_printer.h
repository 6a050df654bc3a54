// The virtual printer as one object: printer bytes in, PDF or PNG pages out.
// The printer port of a job and the prnrender program both drive it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "prnrender/page_image.h"

namespace vm::prn {

class StreamInterpreter;
class PageFileWriter;
class PageOverlay;

enum class OutputKind : uint8_t { kPdf, kPng };

struct VirtualPrinterOptions {
  Family family = Family::kVP;
  Paper paper = Paper::kA4;
  OutputKind kind = OutputKind::kPdf;
  // The PDF's path, or the prefix of the PNG pages (prefix-001.png ...).
  std::string target;
  // Proportional widths; when not given, DefaultWidths() supplies them.
  bool haveWidths = false;
  WidthTable widths{};
  int maxPages = 10000;
  // For a PDF drawn from more than the stream: told where each band starts,
  // and given each page to draw on (both null: not used; not owned).
  BandListener* bands = nullptr;
  PageOverlay* overlay = nullptr;
};

// The proportional widths the printer uses when none are given: the width
// table "EWIDTH.DAT" of the program's home directory, else the widths of
// the proportional printer font itself. False when neither is to be had
// (one-byte text then keeps its fixed cell).
bool DefaultWidths(WidthTable& widths);

class VirtualPrinter {
 public:
  explicit VirtualPrinter(const VirtualPrinterOptions& options);
  ~VirtualPrinter();
  VirtualPrinter(const VirtualPrinter&) = delete;
  VirtualPrinter& operator=(const VirtualPrinter&) = delete;

  // False when the output could not even be started (Error() says why).
  bool Ok() const { return error_.empty(); }
  void Feed(const uint8_t* data, size_t n);
  void Feed(std::string_view bytes) { Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
  // Ends the stream and the output. False when the output could not be
  // written; faults of the stream itself only show in Problems().
  bool Finish();

  const std::string& Error() const { return error_; }
  std::vector<std::string> Problems() const;
  int Pages() const;

 private:
  std::unique_ptr<PageFileWriter> writer_;
  std::unique_ptr<StreamInterpreter> interp_;
  std::string error_;
  bool finished_ = false;
};

}  // namespace vm::prn
