/*
 * Finds definition lines and expands them. NamedText looks up a plain text, ExpandCall a function
 * with parameters; both ask NearestDefinition for the closest line at or above the current one, so
 * a later definition takes over from its own line on. ExpandCall may then fall back to the list
 * that LoadFunctions filled, and Substitute puts the arguments in. A body that is not empty passes
 * through PrepareLine before it is returned, and a failure there gives a text starting with "?".
 */
#include "layout/user_functions.h"

#include <algorithm>

#include "layout/definition_index.h"
#include "layout/dictionary.h"
#include "platform/host_fs.h"
#include "platform/text_encoding.h"
#include "util/brackets.h"
#include "util/sjis.h"

namespace vm {

void FunctionList::Add(std::string_view line) {
  if (!line.empty()) entries_.push_back(CutSJ(line, kEntryMax));
}

void FunctionList::Parse(std::string_view bytes) {
  entries_.clear();
  for (const std::string& line : SplitFileLines(bytes, kLineMax)) Add(line);
}

bool LoadFunctions(FunctionList& list, const std::string& homeDir) {
  list.Clear();
  std::string bytes;
  if (!ReadDataTextFile(hostfs::ResolveIn(homeDir, "VQFUN.VM8"), bytes)) return false;
  list.Parse(bytes);
  return true;
}

namespace {

constexpr size_t kNameSearchMax = 12;
constexpr size_t kCallMax = 200;
constexpr size_t kKeyMax = 32;

inline bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// The nearest line at or above the current one that begins with `prefix`
// and passes `accept`; 0 when there is none.
template <typename Accept>
int NearestDefinition(const LayoutContext& ctx, const DocumentLines& doc, std::string_view prefix, Accept accept) {
  const int upTo = std::min(ctx.state.lineNo, doc.LineCount());
  // The index answers only when its Document() is this very object; otherwise the lines are
  // scanned upwards.
  if (ctx.definitions && &ctx.definitions->Document() == &doc) return ctx.definitions->Nearest(prefix, upTo, accept);
  for (int n = upTo; n >= 1; --n) {
    const std::string_view line = doc.Line(n);
    if (StartsWith(line, prefix) && accept(line)) return n;
  }
  return 0;
}

// The body of a definition with the parameters replaced by the call's
// arguments, prepared. fault is the result when it cannot be prepared.
std::string Substitute(LayoutContext& ctx, std::string_view def, std::string_view args, const std::string& fault) {
  // PosChar counts from 1 and gives 0 for not found. For "!f(%1)=x%1" open is 3 and eq is 7, so
  // params is "(%1)" and the body is "x%1".
  const int eq = PosChar('=', def);
  const int open = PosChar('(', def);
  if (eq == 0) return std::string();
  const std::string params(open > 0 && open < eq ? def.substr(size_t(open - 1), size_t(eq - open)) : std::string_view());
  std::string body(def.substr(size_t(eq)));
  for (int i = 1; !params.empty(); ++i) {
    const std::string param = GetArg(params, 1, i);
    if (param.empty()) break;
    if (!ReplaceAll(body, param, GetArg(args, 1, i))) {
      ctx.Fail("Err:#EXC(Params)");
      return std::string();
    }
  }
  if (body.empty()) return body;
  std::string err;
  if (!PrepareLine(body, ctx.Prepare(), err)) return fault;
  return body;
}

}  // namespace

std::string NamedText(LayoutContext& ctx, std::string_view name) {
  std::string search(name);
  search += '=';
  search = search.substr(0, kNameSearchMax);
  const DocumentLines* doc = ctx.document;
  if (doc) {
    if (const int n = NearestDefinition(ctx, *doc, search, [](std::string_view) { return true; })) {
      const std::string_view line = doc->Line(n);
      // A name of 12 bytes or more has lost its "=" to the cut, so the sign is looked for from the
      // last byte of the search text on; for a shorter name that byte is the "=" itself.
      const size_t eq = line.find('=', search.size() - 1);
      std::string value(eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1));
      const std::string raw = value;
      std::string err;
      if (!PrepareLine(value, ctx.Prepare(), err)) return "?" + raw;
      return value;
    }
  }
  return "?" + std::string(name);
}

std::string ExpandCall(LayoutContext& ctx, std::string_view callText) {
  if (ctx.depth > LayoutContext::kMaxExpansionDepth || ctx.StackLow()) {
    ctx.Fail("Err:Syntax#L");
    return std::string();
  }
  std::string call(callText.substr(0, kCallMax));
  bool added = false;
  if (ctx.settings.functionsWithoutBang && (call.empty() || call[0] != '!')) {
    call.insert(0, "!");
    added = true;
  }
  const int open = PosChar('(', call);
  if (open == 0) return "?" + call + ":@Err.";
  // The key keeps its "(", so that "!f(" does not match a line starting "!fg(". With 32 bytes or
  // more before the "(" the cut drops it, which is why name strips it only when present.
  const std::string key = call.substr(0, std::min(size_t(open), kKeyMax));
  const std::string name = key.back() == '(' ? key.substr(0, key.size() - 1) : key;
  const std::string_view args = std::string_view(call).substr(size_t(open - 1));
  if (const DocumentLines* doc = ctx.document) {
    const int n =
        NearestDefinition(ctx, *doc, key, [](std::string_view line) { return line.size() > 1 && line[0] == '!'; });
    if (n) return Substitute(ctx, doc->Line(n), args, "?" + name + "()");
  }
  // A call written with its own "!" ends here; the function list serves only calls that got the
  // "!" above.
  if (!added) return "?" + call;
  if (!ctx.functions) return std::string();
  // Only the list search uses the upper-case key; the document was searched with the key as
  // written.
  const std::string listKey = key.size() > 1 && key[1] == '@' ? UpperSJ(key) : key;
  for (const std::string& entry : ctx.functions->Entries())
    if (StartsWith(entry, listKey)) return Substitute(ctx, entry, args, "?" + name + "():@BadDef.");
  return std::string();
}

}  // namespace vm
