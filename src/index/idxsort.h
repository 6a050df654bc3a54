// idxsort: sorts the index entries that printing collected in "Index.src"
// by their reading, merges the pages of equal terms and writes a document
// ("Index1.src") that prints as the index.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/locale_out.h"
#include "platform/text_encoding.h"

namespace vm::idx {

constexpr size_t kMaxEntries = 5000;
constexpr size_t kEntryMax = 128;    // an input line is read up to this, the entry cut to it
constexpr size_t kOutLineMax = 128;  // an output line is built up to this (before its "))")
constexpr size_t kNameMax = 32;      // file name arguments as the system's texts
// File name arguments that are host paths as users type them: cut to 32
// characters such a path would name another file, so they keep the host's
// length.
constexpr size_t kHostNameMax = 4096;
constexpr char kDefaultInput[] = "Index.src";
constexpr char kDefaultOutput[] = "Index1.src";
constexpr char kDefinitionLine[] = "!idx(%1,%2)=linec(34,11,%1  ,( %2))";

// Reads index lines from a byte stream fed in chunks. Lines end with CR LF,
// LF or CR; each is read up to 128 bytes (the rest skipped), wrapped as
// "(" + line + ")" and cut to 128 bytes. Lines after the 5000th are dropped.
class EntryReader {
 public:
  void Feed(std::string_view bytes);
  // Ends the input: a last line without a line end is stored too.
  void Finish();
  // True once 5000 entries are stored (the rest of the input can be skipped).
  bool Full() const { return entries_.size() >= kMaxEntries; }
  std::vector<std::string>& Entries() { return entries_; }

 private:
  void EndLine();

  std::vector<std::string> entries_;
  std::string line_;
  bool lineStarted_ = false;
  bool afterCR_ = false;
};

// All entries of a whole text (EntryReader in one go).
std::vector<std::string> ReadEntries(std::string_view text);

// Field k (from 1) of an entry: split at "," outside nested brackets ("|"
// is part of a field here); a field that is one "(" group loses its brackets.
std::string Field(std::string_view entry, int k);

// The sort key: the reading, or the term when the reading is empty.
std::string SortKey(std::string_view entry);

// Negative when a comes first, positive when b comes first, 0 when equal:
// the keys by unsigned bytes, a shorter key (prefix) first, then the pages
// as integers.
int Compare(const std::string& a, const std::string& b);

// The recursive quicksort of the program (the order of equal entries
// depends on it, so it is kept exactly).
void SortEntries(std::vector<std::string>& entries);

// The output document for sorted entries, lines ending in CR LF.
std::string FormatIndex(const std::vector<std::string>& sorted);

// Where idxsort reads and writes; names are the system's texts.
class IndexFiles {
 public:
  virtual ~IndexFiles() = default;
  // Feeds the file's bytes to the reader; false if it cannot be opened.
  virtual bool Read(const std::string& name, EntryReader& reader) = 0;
  // Creates (or replaces) the file with bytes; false on any write failure,
  // the previous file then kept as it was.
  virtual bool Write(const std::string& name, const std::string& bytes) = 0;
  // True when both names are one file.
  virtual bool SameFile(const std::string& a, const std::string& b) { return a == b; }
  // Why the last Write failed (empty when it is not known).
  virtual std::string WriteError() const { return {}; }
};

// The host's files, through the host file layer; the output is written
// beside its name and renamed into place when complete. The index is read
// in Shift-JIS or UTF-8, with CR LF or LF line ends
// (platform/text_encoding.h), and the sorted index is written in the form
// the input had.
class HostIndexFiles : public IndexFiles {
 public:
  bool Read(const std::string& name, EntryReader& reader) override;
  bool Write(const std::string& name, const std::string& bytes) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  std::string WriteError() const override { return writeError_; }

 private:
  std::string writeError_;
  TextForm form_;
};

// The whole program: args are the arguments as system texts (input, output).
// Messages go to console. Returns the exit status: 0, or 1 when the output
// could not be written or names the input (which is then left alone).
int RunIdxsort(const std::vector<std::string>& args, IndexFiles& files, LocaleOut& console,
               size_t nameMax = kNameMax);

}  // namespace vm::idx
