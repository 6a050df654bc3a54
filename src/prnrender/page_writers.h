// Pages of the virtual printer on disk: one PDF for a whole stream, or one
// PNG per page. Bit-image dots stay dots: the PDF holds the inked parts of
// a page as 1-bit images at the printer's dot pitch (drawn without
// smoothing; a part that recurs, such as a formula printed again, is stored
// once), the PNG has one pixel per dot, 1 bit a pixel: black and white, as
// the printer prints. Characters are set with the printer fonts; in the PDF
// they are real text that can be searched and copied, on the PNG pages
// they are dots like the rest (text_dots.h).
#pragma once
#include <cairo.h>  // the types; the functions: prnrender/cairo_library.h

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "prnrender/page_image.h"

namespace vm::prn {

class PageFileWriter : public PageSink {
 public:
  // Finishes the output. False, with Error(), when anything could not be
  // written. Files are written beside their names and take them here, only
  // when all went well: a failed job leaves the previous output as it was.
  virtual bool Close() = 0;
  std::string Error() const override { return error_; }
  int PagesWritten() const { return pages_; }

 protected:
  std::string error_;
  int pages_ = 0;
};

// Draws more on a PDF page, over its dots and under its characters; the
// context counts in the page's dots.
class PageOverlay {
 public:
  virtual ~PageOverlay() = default;
  virtual void Paint(cairo_t* cr, const PageImage& page) = 0;
};

// A PDF at hostPath. Error() is set at once when the file cannot be made.
// With an overlay (not owned), each page gets its drawing too.
std::unique_ptr<PageFileWriter> MakePdfWriter(const std::string& hostPath, PageOverlay* overlay = nullptr);
// PNG pages prefix-001.png, prefix-002.png, ... (more digits past 999).
// The pages take their names when the job ends; pages of an earlier,
// longer job of the same prefix that follow the new last page are removed.
std::unique_ptr<PageFileWriter> MakePngWriter(const std::string& prefix);
std::string PngPageName(const std::string& prefix, int number);
// True when path is, or names the same file as, one of the pages of prefix.
bool IsPngPageOf(const std::string& prefix, const std::string& path);

// Draws pages as the PNG pages show them: 1 bit a dot, as the printer
// prints them, with the fonts loaded once.
class PageRenderer {
 public:
  PageRenderer();
  ~PageRenderer();
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  // False only when the fonts are missing (the dots are drawn all the same).
  bool HasFonts() const;
  // rows: page.heightDots rows of page.stride bytes, leftmost dot in bit 7,
  // a set bit ink.
  void Dots(const PageImage& page, std::vector<uint8_t>& rows);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vm::prn
