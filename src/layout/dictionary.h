// The dictionary: plain word substitutions from "VQDIC.VM8", applied to every
// text line in math mode (and to every text the formatter expands) before it
// is laid out.
//
// File format: Shift-JIS lines; each non-empty line is an argument list
// whose first character counts as its opening bracket:
//   (key,replacement,calculation replacement)
// "," or "|" separate the three texts (outside brackets); a text that is
// one "(" group loses its parentheses; each is cut to 12 bytes; missing
// ones are empty. At most 50 entries.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/prepare_line.h"

namespace vm {

struct DictionaryEntry {
  std::string key;
  std::string text;  // replacement for typesetting
  std::string calc;  // replacement while an expression is calculated (may be empty)
};

class Dictionary : public DictionaryHook {
 public:
  static constexpr size_t kMaxEntries = 50;
  static constexpr size_t kTextMax = 12;
  static constexpr size_t kLineMax = 255;

  // Replaces the entries by those in the bytes of a dictionary file.
  void Parse(std::string_view bytes);
  void Clear();

  // While *flag is true an expression is being calculated and entries with a
  // calculation text use it (null: never).
  void SetCalculationFlag(const bool* flag) { calculating_ = flag; }

  // For each entry in file order, every occurrence of the key is replaced
  // (ReplaceAll). An entry with an empty key is skipped: it would match
  // everywhere. False with "Err:#EXC(Params)" in errorText when a
  // replacement was cut short.
  bool ApplyDictionary(std::string& text, std::string& errorText) override;

  const std::vector<DictionaryEntry>& Entries() const { return entries_; }

 private:
  // The entries a text may hold, one bit each (in file order): those whose
  // key is one of its bytes, or begins with (the hash of) one of its pairs
  // of adjacent bytes. Most keys are rejected so, without a search.
  uint64_t Candidates(std::string_view text) const;
  static constexpr unsigned kPairHashBits = 10;
  static constexpr unsigned kPairHashes = 1u << kPairHashBits;
  static unsigned PairHash(unsigned char a, unsigned char b) {
    return ((unsigned(a) << 8 | b) * 0x9E3779B1u) >> (32 - kPairHashBits);
  }

  std::vector<DictionaryEntry> entries_;
  uint64_t byteKeys_[256] = {};           // the entries whose key is that byte
  std::vector<uint64_t> pairKeys_ = std::vector<uint64_t>(kPairHashes);  // by the hash of a key's first two bytes
  const bool* calculating_ = nullptr;
};

// Loads "VQDIC.VM8" from the home directory (a host path); a missing file
// leaves the dictionary empty and says nothing. Returns whether it was read.
bool LoadDictionary(Dictionary& dict, const std::string& homeDir);

// Splits file bytes into lines (CR LF, LF or CR), each cut to maxLen bytes.
std::vector<std::string> SplitFileLines(std::string_view bytes, size_t maxLen);

}  // namespace vm
