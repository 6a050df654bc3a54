// Named texts and user functions: definition lines of the document
// ("name=text", "!name(%1,%2)=body") and the function file "VQFUN.VM8".
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "layout/layout_context.h"

namespace vm {

// The function file: every non-empty line, in file order, cut to 200 bytes.
class FunctionList {
 public:
  static constexpr size_t kEntryMax = 200;
  static constexpr size_t kLineMax = 255;

  void Parse(std::string_view bytes);
  void Clear() { entries_.clear(); }
  void Add(std::string_view line);
  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

// Loads "VQFUN.VM8" from the home directory (a host path); a missing file
// leaves the list empty. Returns whether it was read.
bool LoadFunctions(FunctionList& list, const std::string& homeDir);

// The value of the nearest definition line "name=..." at or above the
// current line (ctx.state.lineNo), prepared with PrepareLine. The search
// text is name + "=" cut to 12 bytes (so a longer name matches as a prefix).
// "?" + name when there is none, "?" + the value when preparing it failed.
std::string NamedText(LayoutContext& ctx, std::string_view name);

// Expands a call text (name "(" arguments ")", at most 200 bytes) into the
// body of its definition: from the document (the nearest definition line at
// or above the current line that begins with the name and "("), else, when
// the "!" was added because the syntax level allows calls without it, from
// the function list. Results:
//   - the prepared body with the parameters replaced by the arguments;
//   - "" for an empty body, or for no match in the function list;
//   - "?" + call + ":@Err." without "(" in the call;
//   - "?" + call when a "!" call has no definition in the document;
//   - "?" + name + "()" (document) or "?" + name + "():@BadDef." (function
//     list) when the body cannot be prepared.
// More than 80 open levels, or too little stack: "Err:Syntax#L" and "".
// A parameter substitution cut short: "Err:#EXC(Params)" and "".
std::string ExpandCall(LayoutContext& ctx, std::string_view call);

}  // namespace vm
