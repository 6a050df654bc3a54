// The small interactions every screen shares: a message on the status row, a
// blinking warning, a yes/no question, the ">" prompt, line and number
// prompts, delays and a few cursor helpers. All of them write through the
// console and read its keys.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"

namespace vm {

// Cursor to the column of row 1, green, the text (at most 127 bytes), erase
// to the end of the row, white.
void StatusMessage(Console& con, int column, std::string_view text);

// Writes colour (at most 32 bytes) once, then shows text (at most 160 bytes)
// with a bell for 150 ms and blank for 100 ms, over and over, until a key is
// waiting. The key is left waiting; the text is left blank with the cursor
// at its start; the colour ends white.
void BlinkMessage(Console& con, Clock& clock, std::string_view colour, std::string_view text);

// Writes the question (at most 64 bytes) and reads keys, upper-cased (the
// kana bytes of the Y and N keys count as "Y" and "N"), until Ctrl-C, CR,
// ESC, "N" or "Y"; echoes "Y" or "N", writes a line end and returns the key
// ('Y', 'N', 0x03, 0x0D or 0x1B).
int AskYesNo(Console& con, std::string_view question);

// Cursor to column 1 of row (when row > 0), erase to the end of the row,
// green ">", white; returns GetCommandKey upper-cased.
int PromptKey(Console& con, int row);

// Line input at the cursor on a copy of dflt (at most 80 bytes); the edited
// text when the input ends with CR, else dflt.
std::string PromptLine(Console& con, std::string_view dflt);

// dflt written as a whole number (rounded half away from zero) and edited
// with PromptLine; the text read as a real number, or dflt when it is not one.
double PromptNumber(Console& con, double dflt);

// The number reading of PromptNumber: optional blanks, sign, digits with an
// optional fraction and exponent, nothing after. False for anything else.
bool ParseReal(std::string_view text, double& value);

// The whole-number text of PromptNumber's default ("3", "-2", "0").
std::string WholeNumberText(double value);

// Two upper-case hex digits, high nibble first.
std::string HexByte(uint8_t b);

// n times cursor right (0Ch) for n > 0, -n times cursor left (08h) for n < 0.
void CursorMove(Console& con, int n);

// Writes s and moves the cursor back to where s began.
void WriteBack(Console& con, std::string_view s);

}  // namespace vm
