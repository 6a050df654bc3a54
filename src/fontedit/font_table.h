// The font table ("T"): every glyph file of the current size directory on
// the screen, 64 x 64 dots a glyph, page by page, each page printable; and
// the SHARP P7 dump that prints a page on that family.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "fontedit/fontedit_context.h"
#include "graphics/page_raster.h"
#include "platform/printer_port.h"

namespace vm {

// The glyph file names ("*.chr", at most 12 characters) of a directory (DOS
// form), sorted by the bytes of the names before their ".", a name that
// begins another coming first. sign, when given, shows the sort's signs of
// life ("Wait   ", "Wait...").
std::vector<std::string> TableNames(const std::string& dosDir,
                                    const std::function<void(const char*)>& sign = nullptr);

// Cells of a table page on a screen: (largest x + 1) div 64 a row, largest
// y div 64 rows.
int TableColumns(const GraphicsDevice& dev);
int TableRows(const GraphicsDevice& dev);

// Shows the table of the current directory and asks after each page
// whether to print it.
void ShowFontTable(FontEditContext& ctx);

// Prints rows first..last of page 0's red plane for the SHARP P7.
void P7Dump(PrinterPort& port, const RasterView& raster, int first, int last);

}  // namespace vm
