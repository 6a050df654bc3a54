// The file chooser: wherever the program needs a file from the user it asks
// at a ">dir " prompt, where the user edits a path or a wildcard pattern;
// CR on a pattern or a directory opens the file list, a framed window of
// five columns in which a highlight moves with the cursor keys or jumps by
// first letter. CR picks a file or descends into a sub-directory; the "."
// and ".." entries go up.
//
//   caller                 path given           pattern   prompt row  return row
//   menu "E" (open)        current directory    *.SRC     cursor + 1  12
//   menu "D", "Y"          current directory    *.SRC/*.* 13          12
//   document load          empty                *.SRC     18 (2)      1
//   figure read            the typed name       *.FIG     18          1
//
// Callers act on the path only when the last key is CR; an empty path with
// CR means that nothing was found.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "files/directory_source.h"
#include "platform/console.h"

namespace vm {

class FileChooser {
 public:
  static constexpr size_t kMaxEntries = 512;
  // The file list's way of saying "go up" to the prompt (no key has it).
  static constexpr int kUp = -1;

  FileChooser(Console& console, DirectorySource& dirs) : con_(console), dirs_(dirs) {}

  // Runs the chooser. On return path holds the choice and lastKey how it
  // ended (CR: chosen). When the starting directory cannot be read, "No
  // file." is written and path and lastKey keep their values.
  void ChooseFile(int returnRow, int promptRow, std::string& path, std::string_view defaultPattern, int& lastKey);

  // The file list of one directory at row: CR (result set, or empty when
  // nothing was listed), ESC, or kUp (result: the directory above).
  int FileList(int row, const std::string& dir, const std::string& pattern, std::string& result);

 private:
  struct Listed {
    std::string name;
    bool isDir = false;
    std::string text;  // the 13-character list text
  };
  // The list window; true when it ended with CR (selection handed back).
  bool ListWindow(int row, const std::string& header, const std::vector<Listed>& list, int& selection,
                  int& firstRow);
  void ClearRows(int row, int rows);
  void DrawRows(int row, const std::vector<Listed>& list, int firstRow);
  void DrawEntry(int row, const std::vector<Listed>& list, int i, int firstRow, bool selected);

  Console& con_;
  DirectorySource& dirs_;
  bool drawn_ = false;
};

}  // namespace vm
