// The editing screen as the main menu enters it. The full-screen editor
// fills this interface; until it is there, UnbuiltEditScreen says so on the
// status row, waits for a key and hands back to the menu.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace vm {

class EditScreen {
 public:
  virtual ~EditScreen() = default;
  // Runs the editor on the buffer until it hands back to the menu; returns
  // the key it ended with (ESC and the block command "D" show the menu).
  virtual int Run() = 0;
  // The editor's print command with the print key (the command line's "/A").
  virtual void Print(int key) = 0;
  // The editor's figure command on the cursor line (the command line's "/G").
  virtual void Figure() = 0;
  // Asks whether the image display is to be on (the menu's "V").
  virtual void AskImageDisplay() = 0;
  // Searches text from the cursor with the stored find options.
  virtual void Find(std::string_view text) = 0;
};

class UnbuiltEditScreen : public EditScreen {
 public:
  explicit UnbuiltEditScreen(Console& console) : con_(console) {}
  int Run() override;
  void Print(int key) override;
  void Figure() override;
  void AskImageDisplay() override;
  void Find(std::string_view text) override;
  // What the last call said (tests).
  const std::string& LastNote() const { return note_; }
  // The figure command as the program provides it (on the buffer's cursor
  // line); when set, Figure() runs it.
  std::function<void()> figureCommand;

 private:
  void Say(std::string_view what);
  Console& con_;
  std::string note_;
  std::string pendingFind_;
};

}  // namespace vm
