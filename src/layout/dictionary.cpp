#include "layout/dictionary.h"

#include "platform/host_fs.h"
#include "platform/text_encoding.h"
#include "util/brackets.h"
#include "util/sjis.h"

namespace vm {

std::vector<std::string> SplitFileLines(std::string_view bytes, size_t maxLen) {
  std::vector<std::string> lines;
  size_t i = 0;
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

void Dictionary::Parse(std::string_view bytes) {
  entries_.clear();
  for (const std::string& line : SplitFileLines(bytes, kLineMax)) {
    if (entries_.size() >= kMaxEntries) break;
    if (line.empty()) continue;
    DictionaryEntry e;
    e.key = CutSJ(GetArg(line, 1, 1), kTextMax);
    e.text = CutSJ(GetArg(line, 1, 2), kTextMax);
    e.calc = CutSJ(GetArg(line, 1, 3), kTextMax);
    entries_.push_back(std::move(e));
  }
}

bool Dictionary::ApplyDictionary(std::string& text, std::string& errorText) {
  const bool calculating = calculating_ && *calculating_;
  // The byte values the text holds: a key with a byte the text does not
  // hold cannot occur in it. Most keys are rejected so, without a search.
  uint64_t present[4];
  auto note = [&]() {
    present[0] = present[1] = present[2] = present[3] = 0;
    for (unsigned char c : text) present[c >> 6] |= uint64_t(1) << (c & 63);
  };
  auto mayHold = [&](const std::string& key) {
    for (unsigned char c : key)
      if (!(present[c >> 6] >> (c & 63) & 1)) return false;
    return true;
  };
  note();
  for (const DictionaryEntry& e : entries_) {
    if (e.key.empty() || !mayHold(e.key)) continue;
    if (text.find(e.key) == std::string::npos) continue;  // quick reject; ReplaceAll decides
    const std::string& with = calculating && !e.calc.empty() ? e.calc : e.text;
    if (!ReplaceAll(text, e.key, with)) {
      errorText = "Err:#EXC(Params)";
      return false;
    }
    note();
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
