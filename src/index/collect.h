// Contents and index collection. While a print job runs with the option "C"
// or "I", every "contents" and "index" mark of a collected line is appended
// to a text file in the current directory: "Contents.src" or "Index.src".
// Both are documents again: the contents file starts with the definition
// of the user function cnt and calls it once per entry; the index file
// holds one entry a line for idxsort, which sorts it into "Index1.src".
//
// Both files grow across jobs and runs; deleting them starts a new
// collection. A file is never appended to in place: the old lines and the
// new ones are written beside it and take its name when complete, so a
// full disk or a file-size limit leaves the collection as it was. A job's
// entries go to the files in one step when the job ends. A file that cannot
// be written is skipped with a warning; the job goes on.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "format/print_job_state.h"
#include "layout/drawing_macros.h"
#include "platform/text_encoding.h"

namespace vm {

constexpr char kContentsFileName[] = "Contents.src";
constexpr char kIndexFileName[] = "Index.src";
// The first line of a new contents file.
constexpr char kContentsDefinition[] = "!cnt(%1,%2)=linec(,11,%1  , %2)";

constexpr size_t kCollectFileMax = 64;     // file names
constexpr size_t kContentsTextMax = 128;   // a contents entry's text
constexpr size_t kIndexFieldMax = 64;      // an index term, a reading

// The line of a contents entry, without its line end: "cnt(" text ","
// page ")". The text is written as it is (a "," or ")" in it is split again
// only when the contents file is printed).
std::string ContentsLine(std::string_view text, int page);
// The line of an index entry: term "," reading "," page "," line; an empty
// reading is the term.
std::string IndexLine(std::string_view term, std::string_view reading, int page, int line);

// Appends lines (each without its line end) to the collection file
// fileName; a file that does not exist yet starts with header (when not
// empty). Returns 0, or the error number of the failure with its message in
// error; the file is then as it was. The lines (and header) are written in
// `form`: Shift-JIS CR LF unless the document they come from was read
// otherwise.
int AppendToCollection(std::string_view fileName, std::string_view header, const std::vector<std::string>& lines,
                       std::string& error, const TextForm& form = TextForm{});

// Appends the entry to the contents file (created with the definition line
// when it does not exist). Returns the error code of the last file
// operation: 0 when the entry was written.
int AddContents(std::string_view fileName, std::string_view text, int page);
// Appends the entry to the index file (created without a header); an empty
// term writes nothing. Failures are ignored.
void AddIndex(std::string_view fileName, std::string_view term, std::string_view reading, int page, int line);

// The collector of a print job: collects the marks of the lines the job
// publishes for collection (JobState::collectThisLine) with the page and
// line number published there, and appends them to the files when the job
// ends (Flush).
class Collection : public MarkCollector {
 public:
  explicit Collection(const JobState& job) : job_(job) {}
  // Entries not flushed yet are written (their failures unreported).
  ~Collection() override { Flush(); }

  std::string contentsFile = kContentsFileName;
  std::string indexFile = kIndexFileName;
  // The encoding and line ends of the document the marks come from, which
  // the collected files follow.
  TextForm form;

  void Contents(std::string_view text) override;
  void Index(std::string_view term, std::string_view reading) override;

  // Appends the entries collected since the last Flush to their files.
  // False when a file could not be written: its entries are dropped and a
  // warning is kept for TakeWarnings.
  bool Flush();
  // The warnings of failed flushes (host text, UTF-8), oldest first; the
  // list is emptied.
  std::vector<std::string> TakeWarnings();

 private:
  const JobState& job_;
  std::vector<std::string> contents_;
  std::vector<std::string> index_;
  std::vector<std::string> warnings_;
};

}  // namespace vm
