// Key scripts: the keys a headless run types, written as text.
//
//   text        stands for itself; UTF-8 text (Japanese included) becomes the
//               Shift-JIS bytes, one key per byte
//   ^A ... ^Z   the control keys 01h ... 1Ah
//   <CR> <LF> <ESC> <TAB> <BS>             the keys 0Dh 0Ah 1Bh 09h 08h
//   <UP> <DOWN> <LEFT> <RIGHT> <PGUP> <PGDN> <HOME> <END> <INS> <DEL>
//   <F1> <F2>   the extended keys, delivered as their scan codes (so they
//               arrive as the keyboard layer translates them: <UP> is 05h)
//   <1C>        any key code in hex (one to three digits, at most FF;
//               write <0F1> for the byte F1h, since <F1> is the key)
//   <<>  <^>    the characters "<" and "^"
//   <DUMP>      write the screen dump once the program has dealt with the
//               keys before it and waits for the next one
//   <IDLE>      the program sees no key for one poll
//   <SHOT>      like <DUMP>, but a screenshot of the composed screen
//               (PREFIX-NNN.png of --screenshots, else shot-NNN.png)
//   <PTR X,Y,B> the pointer moves to dot X,Y with the buttons B held (0 none,
//               1 left, 2 right, 3 both); the next read of the pointer sees
//               it, and that poll sees no key
//
// Names in brackets may be written in upper or lower case. Line breaks in a
// script only lay it out and type nothing (type <CR> or <LF> instead).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace vm {

struct ScriptItem {
  enum class Kind : uint8_t { kKey, kDump, kIdle, kShot, kPointer };
  Kind kind = Kind::kKey;
  KeyEvent key;
  // kPointer: the dot and the buttons.
  int x = 0, y = 0, buttons = 0;

  static ScriptItem Key(uint8_t ch) { return {Kind::kKey, KeyEvent{ch, 0}}; }
  static ScriptItem Scan(uint8_t scan) { return {Kind::kKey, KeyEvent{0, scan}}; }
  static ScriptItem Pointer(int x, int y, int buttons) {
    ScriptItem i{Kind::kPointer, {}};
    i.x = x, i.y = y, i.buttons = buttons;
    return i;
  }
  bool operator==(const ScriptItem& o) const {
    return kind == o.kind && key.ch == o.key.ch && key.scan == o.key.scan && x == o.x && y == o.y &&
           buttons == o.buttons;
  }
};

// Parses a script. On failure returns false, leaves items as far as parsed
// and sets error to a one-line reason with the byte offset.
bool ParseKeyScript(std::string_view utf8, std::vector<ScriptItem>& items, std::string& error);

}  // namespace vm
