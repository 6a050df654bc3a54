// What the glyph editor's commands share: the text console and its keys read
// directly, the graphics screen, the program settings (base directory,
// printer name, current size directory) and where printed tables go. One
// object, owned by the program's run and passed by reference.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "graphics/graphics_device.h"
#include "platform/console.h"
#include "platform/direct_keys.h"
#include "platform/printer_port.h"

namespace vm {

// Printer families of a font table, by printer name.
enum class TableFamily { kPR = 0, kNM = 1, kESCP = 2, kP7 = 3, kNone = 4 };

// The family a printer name chooses: "PR", "NM", "VP" or any name beginning
// with "ESC", "P7"; any other name none.
TableFamily TableFamilyOf(const std::string& printerName);

// Where the pages of a font table are printed.
class TablePrinterOut {
 public:
  virtual ~TablePrinterOut() = default;
  // The port of one printed page; null when this family cannot be printed
  // there (errorText then says why).
  virtual std::unique_ptr<PrinterPort> OpenPage(TableFamily family, std::string& errorText) = 0;
};

struct FontEditContext {
  static constexpr int kPrinterNameMax = 8;

  FontEditContext(Console& console, DirectKeys& directKeys, GraphicsDevice& device)
      : con(console), keys(directKeys), dev(device) {}

  Console& con;
  DirectKeys& keys;
  GraphicsDevice& dev;
  // The base directory as the system writes it: empty, or ending in "\" or ":".
  std::string base;
  std::string printerName = "VP";
  int dirIndex = 4;
  TablePrinterOut* printer = nullptr;
  // Called whenever the program is about to wait for a key (screenshots).
  std::function<void()> beforeWait;

  // The size directories 0-6; the M and N keys go round 1, 2, 4, 6.
  static const std::array<const char*, 7>& Directories();
  // base + directory: the directory that glyph files are read from and
  // written to (DOS form, without the closing "\").
  std::string DirPath() const { return base + Directories()[size_t(dirIndex)]; }
  // The DOS name of a glyph file of the current directory.
  std::string GlyphFile(const std::string& name) const { return DirPath() + "\\" + name + ".chr"; }

  // A key read directly (the last of those waiting), after beforeWait.
  int WaitKey() {
    if (beforeWait) beforeWait();
    return keys.Wait();
  }
  // Sets the base directory from the command line: "\" appended unless it
  // ends with ":" or "\".
  void SetBase(std::string dir);
  // Sets the printer name: at most 8 characters, upper-cased.
  void SetPrinterName(std::string name);
};

}  // namespace vm
