// The full-screen editor: the document on rows 2 to 24 under the status
// row, edited one line at a time, with the key tables of edit_keys and the
// find of find_replace. The main menu enters it and gets it back on ESC
// (or the block command "D").
#pragma once
#include <string_view>

#include "editor/edit_core.h"
#include "editor/edit_screen.h"

namespace vm {

class EditingScreen : public EditScreen {
 public:
  explicit EditingScreen(const EditorParts& parts) : ed_(parts) {}

  int Run() override;
  void Print(int key) override { ed_.hooks.PrintDialogue(ed_, key); }
  void Figure() override { ed_.hooks.Figure(ed_); }
  void AskImageDisplay() override { ed_.hooks.AskImageDisplay(ed_); }
  void Find(std::string_view text) override;

  EditorCore& Core() { return ed_; }
  // The line being edited, for the emergency save.
  const WorkingLineShare& Working() const { return ed_.share; }

 private:
  EditorCore ed_;
};

}  // namespace vm
