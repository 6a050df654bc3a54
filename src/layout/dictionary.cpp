/*
 * Reads the substitution file into entries and applies them to texts. Parse gives each entry a
 * bit, filed under the first bytes of its key; Candidates collects these bits for a text, and
 * ApplyDictionary tries just those entries, lowest bit first, which is file order.
 */
#include "layout/dictionary.h"

#include "platform/host_fs.h"
#include "platform/text_encoding.h"
#include "util/brackets.h"
#include "util/sjis.h"

namespace vm {

std::vector<std::string> SplitFileLines(std::string_view bytes, size_t maxLen) {
  std::vector<std::string> lines;
  size_t i = 0;
  // A line end closes a line but opens none: "a\n" gives one line, "a\n\nb" gives three with an
  // empty one between. Bytes past maxLen are dropped, not carried over.
  while (i < bytes.size()) {
    size_t j = i;
    while (j < bytes.size() && bytes[j] != '\r' && bytes[j] != '\n') ++j;
    lines.emplace_back(bytes.substr(i, std::min(j - i, maxLen)));
    if (j < bytes.size() && bytes[j] == '\r') {
      ++j;
      if (j < bytes.size() && bytes[j] == '\n') ++j;
    } else if (j < bytes.size()) {
      ++j;  // LF
    }
    i = j;
  }
  return lines;
}

static_assert(Dictionary::kMaxEntries <= 64, "the candidate entries of a text are one bit each");

void Dictionary::Clear() {
  entries_.clear();
  for (uint64_t& m : byteKeys_) m = 0;
  for (uint64_t& m : pairKeys_) m = 0;
}

void Dictionary::Parse(std::string_view bytes) {
  Clear();
  for (const std::string& line : SplitFileLines(bytes, kLineMax)) {
    // Empty lines use up no entry, but a line with an empty key does, so bit numbers stay equal to
    // positions in entries_.
    if (entries_.size() >= kMaxEntries) break;
    if (line.empty()) continue;
    DictionaryEntry e;
    e.key = CutSJ(GetArg(line, 1, 1), kTextMax);
    e.text = CutSJ(GetArg(line, 1, 2), kTextMax);
    e.calc = CutSJ(GetArg(line, 1, 3), kTextMax);
    // An empty key would match everywhere: it is never a candidate.
    const uint64_t bit = uint64_t(1) << entries_.size();
    const std::string& k = e.key;
    if (k.size() == 1) byteKeys_[static_cast<unsigned char>(k[0])] |= bit;
    if (k.size() >= 2) pairKeys_[PairHash(static_cast<unsigned char>(k[0]), static_cast<unsigned char>(k[1]))] |= bit;
    entries_.push_back(std::move(e));
  }
}

uint64_t Dictionary::Candidates(std::string_view text) const {
  uint64_t found = 0;
  const size_t n = text.size();
  if (n == 0) return 0;
  // Pairs are taken at every byte offset and may share a hash, so a candidate can be false but a
  // key present in the text is not missed.
  for (size_t i = 0; i + 1 < n; ++i) {
    const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
    found |= byteKeys_[a] | pairKeys_[PairHash(a, b)];
  }
  return found | byteKeys_[static_cast<unsigned char>(text[n - 1])];
}

bool Dictionary::ApplyDictionary(std::string& text, std::string& errorText) {
  const bool calculating = calculating_ && *calculating_;
  uint64_t left = Candidates(text);
  // After a replacement by entry i the set is rebuilt without bits 0 to i: for i = 2 the mask
  // clears the low three bits. Later entries thus see replaced text, and no entry runs twice.
  while (left != 0) {
    const int i = __builtin_ctzll(left);
    left &= left - 1;
    const DictionaryEntry& e = entries_[size_t(i)];
    if (text.find(e.key) == std::string::npos) continue;  // quick reject; ReplaceAll decides
    const std::string& with = calculating && !e.calc.empty() ? e.calc : e.text;
    // On failure the replacements of earlier entries stay in text.
    if (!ReplaceAll(text, e.key, with)) {
      errorText = "Err:#EXC(Params)";
      return false;
    }
    // The text has changed: the entries after this one look at it anew.
    left = Candidates(text) & ~((uint64_t(2) << i) - 1);
  }
  return true;
}

bool LoadDictionary(Dictionary& dict, const std::string& homeDir) {
  dict.Clear();
  std::string bytes;
  if (!ReadDataTextFile(hostfs::ResolveIn(homeDir, "VQDIC.VM8"), bytes)) return false;
  dict.Parse(bytes);
  return true;
}

}  // namespace vm
