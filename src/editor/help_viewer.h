// Short help texts from "VMHelp.src" in the home directory, shown over the
// text screen in green reverse from a given row down and taken away again
// (the screen is put back as it was) when a key is pressed. Prompts that
// wait for a command key show their topic by themselves when the user
// hesitates: after a number of idle keyboard polls.
//
// The help file: a line "!Name" (12 bytes at most) starts the topic Name,
// its text runs to a line "!End" or the end of the file; a line beginning
// with "!Wait" sets the pop-up delay ("!Wait=500"), read whenever the file
// is searched. Lines are shown up to 80 bytes.
#pragma once
#include <string>
#include <string_view>

#include "platform/console.h"

namespace vm {

class HelpViewer {
 public:
  static constexpr int kDefaultDelay = 2000;  // idle polls
  static constexpr size_t kTopicMax = 12;

  // homeDir: the host directory that holds "VMHelp.src".
  HelpViewer(Console& console, std::string homeDir) : con_(console), home_(std::move(homeDir)) {}

  // Shows a topic at row with the caption written over its first row, waits
  // until a key is pending (the key is left for the caller) and puts the
  // screen back. A missing file or topic shows nothing.
  void ShowHelp(std::string_view topic, std::string_view caption, int row);

  // Waits until input is pending; each time the keyboard stays idle for
  // the pop-up delay the topic is shown. The key is left for the caller.
  // True when the help was shown (the caller's screen may need a redraw).
  bool HelpAfterIdle(std::string_view topic, std::string_view caption, int row);

  int Delay() const { return delay_; }
  void SetDelay(int polls) { delay_ = polls; }

 private:
  bool InputPending() { return !con_.IsIdle(); }

  Console& con_;
  std::string home_;
  int delay_ = kDefaultDelay;
};

}  // namespace vm
