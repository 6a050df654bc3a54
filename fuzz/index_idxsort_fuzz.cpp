// Arbitrary bytes as the collected index, read in pieces, sorted and written
// by the whole program: the entries must not depend on where the pieces
// break, the sort must order them, the written document must hold every
// term, and the program's messages (which quote the file names) must carry
// no control byte to the terminal.
//
// Input: byte 0 where the input is cut into pieces, byte 1 the length of the
// input file name, then the name and the file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index/idxsort.h"
#include "platform/locale_out.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

class MemoryFiles : public vm::idx::IndexFiles {
 public:
  std::string name, input, written;
  bool Read(const std::string& n, vm::idx::EntryReader& reader) override {
    if (n != name) return false;
    reader.Feed(input);
    reader.Finish();
    return true;
  }
  bool Write(const std::string&, const std::string& bytes) override {
    written = bytes;
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 256 * 1024) return 0;
  const size_t piece = data[0] + 1;
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::string name(rest.substr(0, data[1] % 40));
  const std::string_view text = rest.substr(name.size());

  // Pieces of any length give the entries of the whole text.
  vm::idx::EntryReader reader;
  for (size_t i = 0; i < text.size(); i += piece) reader.Feed(text.substr(i, piece));
  reader.Finish();
  std::vector<std::string> entries = reader.Entries();
  Check(entries == vm::idx::ReadEntries(text));
  Check(entries.size() <= vm::idx::kMaxEntries);
  for (const std::string& e : entries) {
    Check(e.size() >= 2 && e.size() <= vm::idx::kEntryMax && e[0] == '(');
    Check(vm::idx::Field(e, 1).size() <= e.size());
  }

  // Sorted: no entry comes before the one ahead of it.
  std::vector<std::string> sorted = entries;
  vm::idx::SortEntries(sorted);
  Check(sorted.size() == entries.size());
  for (size_t i = 1; i < sorted.size(); ++i) Check(vm::idx::Compare(sorted[i], sorted[i - 1]) >= 0);

  // The document: the definition line, then lines of at most 128 bytes and
  // their "))", each ended by CR LF.
  const std::string doc = vm::idx::FormatIndex(sorted);
  const std::string def = std::string(vm::idx::kDefinitionLine) + "\r\n";
  Check(doc.compare(0, def.size(), def) == 0);
  size_t lines = 0;
  for (size_t at = def.size(); at < doc.size();) {
    const size_t end = doc.find("\r\n", at);
    Check(end != std::string::npos);
    Check(end - at <= vm::idx::kOutLineMax + 2);
    ++lines;
    at = end + 2;
  }
  Check(lines <= sorted.size());

  // The program writes the same document; its messages show the name's
  // control bytes instead of sending them.
  MemoryFiles files;
  files.name = name;
  files.input = std::string(text);
  vm::StringSink sink;
  vm::LocaleEncoding enc;
  enc.kind = (data[0] & 1) ? vm::OutEncoding::kShiftJis : vm::OutEncoding::kUtf8;
  vm::LocaleOut console(sink, enc);
  const int status = vm::idx::RunIdxsort({name, "OUT"}, files, console, vm::idx::kHostNameMax);
  if (name == "OUT") {
    // Never over its own input.
    Check(status == 1 && files.written.empty());
  } else {
    Check(status == 0);
    Check(files.written == (entries.empty() ? std::string() : doc));
  }
  for (const char c : sink.text) {
    const auto b = static_cast<unsigned char>(c);
    Check(b >= 0x20 || b == '\n');
    Check(b != 0x7F);
  }
  return 0;
}
