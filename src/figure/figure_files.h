// The files of a figure and how a figure is read from them (appended to the
// figure in memory):
//   "<name>.FIG"  the element records, element 1 first, 11 bytes each,
//                 nothing else (a last partial record is ignored);
//   "<name>.VMX"  text lines ended by CR LF: the texts in text-number order,
//                 then one line per part from 0 up to the highest part in
//                 use (its name, or empty). "<name>.TXT" is accepted
//                 instead;
//   "<name>.NAM"  the part names, one a line from part 0, read when the
//                 text file ends before its part names.
// The asking for a name and the messages on the screen belong to the
// figure editor; this is the reading and the byte form.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "figure/figure_model.h"

namespace vm {

// The message after the quoted name when a figure cannot be read:
// "が存在しないか、エラーがあります。".
extern const char kFigureMissingMessage[];

// Progress texts as the editor shows them: a carriage return, the count in
// 4 columns and " data" (before every 10th element) or " text" (every 10th
// text).
using FigureProgress = std::function<void(const std::string&)>;

struct FigureReadResult {
  bool read = false;          // false: the element file or both text files are missing
  size_t elements = 0;        // elements appended
  size_t texts = 0;           // texts appended
  bool elementListFull = false;  // records were left unread
  bool textListFull = false;     // texts were left unread (200 reached)
  size_t textsMissing = 0;    // text elements without a line in the text file (given empty texts)
  size_t textsDropped = 0;    // text elements left out because the text list was full
  bool namesFromNam = false;  // the part names came from the ".NAM" file
  std::string message;        // the quoted name and kFigureMissingMessage when !read
};

// The figure name (the name cut at the first "." of its own component)
// and its file names.
std::string FigureBaseName(std::string_view name);

// Appends the figure of the files <name>.FIG and <name>.VMX (or .TXT, with
// .NAM) to fig:
//  - records are read while the list has room;
//  - the parts of the new elements that the figure already uses (1-255)
//    get the lowest numbers used by neither the old nor the new elements
//    (part 0 stays 0; parts outside 0-255 become 0);
//  - the texts (at most 80 characters each, at most 200 in all) follow the
//    old ones and the new text elements are numbered after them; a text
//    element without a line gets an empty text, and one beyond the 200th
//    text is left out, so that the text invariant always holds;
//  - the part names of the new parts are read after the texts (at most 8
//    characters), from the .NAM file when the text file is exhausted;
//  - the saved flag goes off; an empty file name becomes name.
FigureReadResult ReadFigureFiles(std::string_view name, Figure& fig, const FigureProgress& progress = {});

// The same from open streams; openNames is asked for the ".NAM" stream when
// the text stream is exhausted before the part names (it may return null).
// The streams are not closed.
FigureReadResult ReadFigureStreams(std::FILE* elements, std::FILE* texts,
                                   const std::function<std::FILE*()>& openNames, Figure& fig,
                                   const FigureProgress& progress = {});

// The bytes of the element file and of the text file of a figure.
std::string ElementFileBytes(const Figure& fig);
std::string TextFileBytes(const Figure& fig);

}  // namespace vm
