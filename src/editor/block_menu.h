// The block menu (Ctrl-K) and the block commands: marking the line block
// and the column block, copying, moving, deleting with one level of undo,
// pasting columns, writing the block to a file and reading a file in as
// the block, the block's screen styles, and saving or leaving from the menu.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/doc_files.h"
#include "editor/edit_core.h"

namespace vm {

// The rectangle Ctrl-K ( and Ctrl-K ) mark for Ctrl-K A.
struct ColumnBlock {
  int firstLine = 1, firstColumn = 1;
  int lastLine = 0, lastColumn = 0;
};

// What the block commands keep between menu calls.
struct BlockState {
  ColumnBlock columns;
  // Where the last deleted block is parked beyond the document's end; 0, 0
  // after an undelete.
  int deletedFirst = 1, deletedLast = 0;
};

// Ctrl-K C: the block copied before the cursor line, the copy being the block.
void CopyBlock(EditorCore& ed);
// Ctrl-K Y: asks, then parks the block beyond the document's end.
void DeleteBlock(EditorCore& ed, BlockState& state);
// Ctrl-K U: brings the parked block back before the cursor line. True
// when it did.
bool UndeleteBlock(EditorCore& ed, BlockState& state);
// Ctrl-K A: the column block pasted at the cursor, line by line. A paste
// that would make a line longer than 127 bytes is refused with a bell
// (cut, the line would lose its end).
void PasteColumns(EditorCore& ed, const ColumnBlock& columns);
// Prints the block's lines (as they are written to a file, without line
// ends) on the printer, the program's printer destination, as a page of
// their own. False, with the reason in *error, when the printer failed.
using BlockPrinter = std::function<bool(const std::vector<std::string>& lines, std::string* error)>;

// Ctrl-K W: the block written to a file the user names (overwritten or
// appended to). The file is written beside and renamed, so a failed write
// leaves the previous file as it was. The names "LST" and "PRN" stand for
// the printer: the block goes to printer when there is one, else nowhere.
void WriteBlock(EditorCore& ed, DocFileOps& ops, const BlockPrinter& printer = {});

class BlockMenu {
 public:
  BlockMenu(DocFiles& files, DocFileOps& ops) : files_(files), ops_(ops) {}
  // One block command; returns its letter ("D" for both D and Ctrl-D), or
  // the key given, upper-cased, when it is none of them.
  int Run(EditorCore& ed);
  BlockState& State() { return state_; }
  // Where "LST" and "PRN" send a written block.
  void SetPrinter(BlockPrinter printer) { printer_ = std::move(printer); }

 private:
  DocFiles& files_;
  DocFileOps& ops_;
  BlockState state_;
  BlockPrinter printer_;
};

// Editor hooks with the block menu filled in (the others as inherited).
class BlockEditHooks : public UnbuiltEditHooks {
 public:
  explicit BlockEditHooks(vm::BlockMenu& menu) : menu_(menu) {}
  int BlockMenu(EditorCore& ed) override { return menu_.Run(ed); }

 private:
  vm::BlockMenu& menu_;
};

}  // namespace vm
