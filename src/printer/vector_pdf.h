// The vector PDF: the printer's page with formulas and drawings as a
// typeset document has them. The job's printer bytes go through the virtual
// printer as for the exact PDF (page breaks, printer text, and the dots of
// whatever stays dots: pictures, character patterns, edited glyphs), and
// the shapes of each printed line (drawing_record.h) come beside them, just
// before that line's bytes: the line's first band tells where its raster
// rows land on the sheet, and its shapes are drawn there as paths, its
// outline glyphs as text in their faces (embedded subsets, searchable),
// clipped to the rows and columns the printer takes from the raster.
#pragma once
#include <memory>

#include "graphics/drawing_record.h"
#include "platform/printer_port.h"
#include "prnrender/virtual_printer.h"

namespace vm {

// A printer port writing the vector PDF options.target (options.kind must
// be kPdf); it is also the DrawingSink the print job hands the lines'
// shapes to.
std::unique_ptr<PrinterPort> MakeVectorPdfPort(const prn::VirtualPrinterOptions& options);

}  // namespace vm
