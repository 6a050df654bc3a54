/*
 * Reports each editing command on row 1 and consumes the key that dismisses the note. Find only
 * stores its text; the next Run names it once and clears it. Figure calls figureCommand instead
 * when that is set.
 */
#include "editor/edit_screen.h"

#include "platform/interaction.h"

namespace vm {

void UnbuiltEditScreen::Say(std::string_view what) {
  note_ = std::string(what) + " is not built yet. Press a key.";
  StatusMessage(con_, 1, note_);
  con_.GetCommandKey();
}

int UnbuiltEditScreen::Run() {
  if (!pendingFind_.empty()) {
    Say("The editing screen (and the find of \"" + pendingFind_ + "\")");
    pendingFind_.clear();
  } else {
    Say("The editing screen");
  }
  return 0x1B;
}

void UnbuiltEditScreen::Print(int) { Say("The editor's print command"); }
void UnbuiltEditScreen::Figure() {
  if (figureCommand) figureCommand();
  else Say("The figure editor");
}
void UnbuiltEditScreen::AskImageDisplay() { Say("The image display"); }
void UnbuiltEditScreen::Find(std::string_view text) { pendingFind_ = std::string(text); }

}  // namespace vm
