// The printer command sets of the three families. Each operation turns one
// printing request into the family's bytes and hands them to the port at
// once; nothing is buffered and the printer's own state (kanji mode, pitch,
// enlargement, proportional mode) is not mirrored.
//
// Families: kPrnPR and kPrnNM speak the NEC set (NM with a few sequences of
// its own), kPrnVP speaks ESC/P. PrnText and PrnTab take every code other
// than kPrnVP as NEC; the other operations send nothing for codes of
// kPrnScreen and above.
//
// Positions and distances are printer dots of the family (1/160 inch for PR,
// 1/180 inch for NM and VP), except the PR line pitch field, which counts
// 1/120 inch.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "config/prn_family.h"
#include "platform/printer_port.h"

namespace vm {

// A Shift-JIS string holds at most this many bytes; longer ones are cut.
constexpr size_t kPrnTextMax = 255;
// Feeds outside 0..kPrnFeedMax dots are dropped.
constexpr int kPrnFeedMax = 3000;
// NEC head positions at or beyond this many dots are dropped.
constexpr int kNecTabLimit = 1280;

// [n:k]: n in decimal, zero-padded on the left to k digits; a longer number
// is written whole. Negative numbers are written as 0.
std::string NumberField(int n, int k);

void PrnByte(PrinterPort& port, uint8_t b);

// One-byte codes go as they are; each two-byte Shift-JIS character goes as
// its JIS X 0208 code (row byte first) between the family's kanji-in and
// kanji-out sequences, so every call leaves the printer in one-byte mode. A
// lead byte that ends the string has no trail byte: it is sent as a one-byte
// code.
void PrnText(PrinterPort& port, std::string_view s, PrnFamily family);

// PrnTab to x, then PrnText of s, as one write.
void PrnTabText(PrinterPort& port, int x, std::string_view s, PrnFamily family);

// Left margin in character columns (0..255; values outside are held to it).
void PrnMargin(PrinterPort& port, int columns, PrnFamily family);
// Line feed amount in dots for the following LFs (0..255, held to it).
void PrnPitch(PrinterPort& port, int dots, PrnFamily family);
// Paper feed of 0..3000 dots as pitch settings and CR LF.
void PrnFeed(PrinterPort& port, int dots, PrnFamily family);
// Absolute head position in dots from the left margin (negative = 0).
void PrnTab(PrinterPort& port, int x, PrnFamily family);

void PrnTall(PrinterPort& port, PrnFamily family);
void PrnWide(PrinterPort& port, PrnFamily family);
void PrnBig(PrinterPort& port, PrnFamily family);
void PrnNormal(PrinterPort& port, PrnFamily family);
void PrnBigOff(PrinterPort& port, PrnFamily family);
void PrnPropOn(PrinterPort& port, PrnFamily family);
void PrnPropOff(PrinterPort& port, PrnFamily family);

// The sequences the formatter sends around each pass over a document: the
// start (before the first page: NM's SUB Q, ESC/P's kanji spacing FS S 0 0,
// then a left margin of 0) and the printer reset at the end (ESC c 1 on NEC,
// ESC @ on ESC/P). Nothing for codes of kPrnScreen and above.
void PrnPassStart(PrinterPort& port, PrnFamily family);
void PrnReset(PrinterPort& port, PrnFamily family);
// Page eject (FF) and head back to the left margin (CR).
void PrnFormFeed(PrinterPort& port);
void PrnReturn(PrinterPort& port);

}  // namespace vm
