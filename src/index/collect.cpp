/*
 * Builds contents and index lines and appends them to their collection files. During a job,
 * Collection holds the lines in memory; Flush passes them to AppendToCollection, which reads the
 * old file, adds the new lines and writes the whole through OutputFile. AddContents and AddIndex
 * take the same path at once for a single entry.
 */
#include "index/collect.h"

#include <cerrno>
#include <cstring>

#include "platform/host_fs.h"
#include "platform/output_file.h"
#include "util/sjis.h"

namespace vm {

std::string ContentsLine(std::string_view text, int page) {
  std::string line = "cnt(";
  line += CutSJ(text, kContentsTextMax);
  line += ',';
  line += std::to_string(page);
  line += ')';
  return line;
}

std::string IndexLine(std::string_view term, std::string_view reading, int page, int line) {
  const std::string t = CutSJ(term, kIndexFieldMax);
  const std::string r = reading.empty() ? t : CutSJ(reading, kIndexFieldMax);
  return t + "," + r + "," + std::to_string(page) + "," + std::to_string(line);
}

int AppendToCollection(std::string_view fileName, std::string_view header, const std::vector<std::string>& lines,
                       std::string& error, const TextForm& form) {
  const std::string name = CutSJ(fileName, kCollectFileMax);
  const std::string host = hostfs::ToHostPath(name);
  std::string bytes;
  // Asked once, before anything is written, since both the header and the byte-order mark depend
  // on the answer.
  const bool existed = hostfs::FileExists(name);
  if (existed) {
    // Lines that cannot be read cannot be kept: the file stays as it is.
    if (!hostfs::ReadFile(name, bytes)) {
      // A failed read may leave errno at 0, and returning that would tell the caller the lines
      // were written.
      const int err = errno != 0 ? errno : EIO;
      error = "cannot read " + host + ": " + std::strerror(err);
      return err;
    }
  }
  std::string added;
  if (!existed && !header.empty()) {
    added.append(header);
    added += "\r\n";
  }
  for (const std::string& line : lines) {
    added += line;
    added += "\r\n";
  }
  // The new lines in the document's form; a byte-order mark only at the
  // start of a new file.
  TextForm lineForm = form;
  lineForm.byteOrderMark = form.byteOrderMark && !existed;
  std::string encoded;
  TextDecodeError bad;
  if (!EncodeTextFile(added, lineForm, encoded, bad)) {
    error = "line " + std::to_string(bad.line) + ": " + bad.message;
    return EILSEQ;
  }
  // The old bytes go back as they were read; only the new lines pass through the encoder.
  bytes += encoded;
  OutputFile out;
  // Commit is reached only when the open and the whole write succeeded.
  if (out.Open(host) && out.Write(bytes) && out.Commit()) return 0;
  error = out.Error();
  return out.ErrorNumber();
}

int AddContents(std::string_view fileName, std::string_view text, int page) {
  std::string error;
  return AppendToCollection(fileName, kContentsDefinition, {ContentsLine(text, page)}, error);
}

void AddIndex(std::string_view fileName, std::string_view term, std::string_view reading, int page, int line) {
  if (term.empty()) return;
  std::string error;
  AppendToCollection(fileName, "", {IndexLine(term, reading, page, line)}, error);
}

void Collection::Contents(std::string_view text) {
  if (job_.collectContents && job_.collectThisLine) contents_.push_back(ContentsLine(text, job_.collectPage));
}

void Collection::Index(std::string_view term, std::string_view reading) {
  if (term.empty()) return;
  if (job_.collectIndex && job_.collectThisLine)
    index_.push_back(IndexLine(term, reading, job_.collectPage, job_.collectLine));
}

bool Collection::Flush() {
  bool ok = true;
  auto append = [&](const std::string& file, const char* header, std::vector<std::string>& lines, const char* what) {
    // With nothing collected the file is not touched. This also makes a second Flush harmless,
    // such as the one in the destructor.
    if (lines.empty()) return;
    std::string error;
    if (AppendToCollection(file, header, lines, error, form) != 0) {
      warnings_.push_back("the " + std::string(what) + " of this job were not collected (" +
                          std::to_string(lines.size()) + (lines.size() == 1 ? " entry" : " entries") + "): " + error);
      ok = false;
    }
    // Cleared after a failure too, so a later Flush does not try the same entries again. The
    // warning above needs the count, so it comes first.
    lines.clear();
  };
  append(contentsFile, kContentsDefinition, contents_, "contents");
  append(indexFile, "", index_, "index entries");
  return ok;
}

std::vector<std::string> Collection::TakeWarnings() {
  std::vector<std::string> w;
  w.swap(warnings_);
  return w;
}

}  // namespace vm
