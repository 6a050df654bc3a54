#include "index/collect.h"

#include <cerrno>
#include <cstdio>

#include "platform/host_fs.h"
#include "util/sjis.h"

namespace vm {

namespace {

// Opens the file for appending, or creates it; created tells which.
std::FILE* OpenForEntry(const std::string& name, bool& created) {
  created = !hostfs::FileExists(name);
  return hostfs::Open(name, created ? "wb" : "ab");
}

bool WriteLine(std::FILE* f, const std::string& line, const TextForm& form) {
  std::string bytes;
  TextDecodeError err;
  TextForm lineForm = form;
  lineForm.byteOrderMark = false;  // lines are appended; no mark in between
  if (!EncodeTextFile(line + "\r\n", lineForm, bytes, err)) return false;
  return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

}  // namespace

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

int AddContents(std::string_view fileName, std::string_view text, int page, const TextForm& form) {
  const std::string name = CutSJ(fileName, kCollectFileMax);
  bool created = false;
  errno = 0;
  std::FILE* f = OpenForEntry(name, created);
  if (!f) return errno != 0 ? errno : EIO;
  bool ok = true;
  if (created) ok = WriteLine(f, kContentsDefinition, form);
  if (ok) ok = WriteLine(f, ContentsLine(text, page), form);
  const int err = ok ? 0 : (errno != 0 ? errno : EIO);
  if (std::fclose(f) != 0 && err == 0) return errno != 0 ? errno : EIO;
  return err;
}

void AddIndex(std::string_view fileName, std::string_view term, std::string_view reading, int page, int line,
              const TextForm& form) {
  if (term.empty()) return;
  bool created = false;
  std::FILE* f = OpenForEntry(CutSJ(fileName, kCollectFileMax), created);
  if (!f) return;
  WriteLine(f, IndexLine(term, reading, page, line), form);
  std::fclose(f);
}

void Collection::Contents(std::string_view text) {
  if (job_.collectContents && job_.collectThisLine) AddContents(contentsFile, text, job_.collectPage, form);
}

void Collection::Index(std::string_view term, std::string_view reading) {
  if (job_.collectIndex && job_.collectThisLine) AddIndex(indexFile, term, reading, job_.collectPage, job_.collectLine, form);
}

}  // namespace vm
