// The combined glyph file ("="): every glyph file of the current size
// directory, in directory order, as one record each (the name up to its
// first ".", as a length byte and its characters, then the glyph file's
// image bytes as stored), in a file the user names ("FONT" of the
// directory by default). The old file is replaced only by a whole new one.
#pragma once
#include <string>
#include <vector>

#include "fontedit/fontedit_context.h"

namespace vm {

// The glyph file names of a directory (DOS form) as the combined file takes
// them: "*.chr" files, at most 512, in the order of the host's listing
// (by the bytes of the names).
std::vector<std::string> CombinedNames(const std::string& dosDir);

struct CombinedResult {
  int records = 0;
  int skipped = 0;  // glyph files that could not be read
  bool written = false;
};

// Builds the combined file of the glyph files names (in dosDir) into
// outputDos, without any screen: the engine of "=".
struct CombinedProgress {
  virtual ~CombinedProgress() = default;
  virtual void Loading(int index, const std::string& name) = 0;
  virtual void Saved(int index, const std::string& name) = 0;
  virtual void Skipped(int index, const std::string& name) = 0;
};
CombinedResult WriteCombinedFile(const std::string& dosDir, const std::vector<std::string>& names,
                                 const std::string& outputDos, CombinedProgress* progress = nullptr);

// The "=" command: asks for the output file, then builds it with the
// messages of the dialogue from line 20.
void BuildCombinedFile(FontEditContext& ctx);

}  // namespace vm
