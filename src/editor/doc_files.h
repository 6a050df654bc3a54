// Document files: reading a text file into the buffer (as the document, or
// before the cursor line), re-wrapping files whose lines are too long for
// the editor, tab expansion on loading and compression on saving, and
// writing the buffer back with a backup of the previous version.
//
// Saving never loses a document: the new text goes to a temporary file
// beside the document, is flushed to the disk and only then takes the
// document's name; the previous version becomes the backup. Whatever fails,
// the previous version is still there as the document or as the backup.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "editor/text_buffer.h"
#include "platform/text_encoding.h"

namespace vm {

// The document name is a path. The system's own paths were held in 64
// characters, as long as its file system allowed; a host path may be much
// longer, and cut short it would name another file (a load that misses the
// document, a save that writes elsewhere), so names keep the host's length.
inline constexpr size_t kDocNameMax = 4096;
inline constexpr size_t kDisplayNameMax = 32;
// Holds the document path; the format-file choice cuts the name itself.
inline constexpr size_t kSettingsNameMax = 4096;

// The names and settings that go with the document in the buffer (the
// program shell holds them).
struct DocumentInfo {
  std::string name;          // document name (kDocNameMax), may be a pattern like "*.SRC"
  std::string displayName;   // as the status row shows it (32)
  std::string settingsName;  // the name the format file is chosen by (32)
  int tabLen = 0;            // tab stops for expansion and compression
  TextForm form;             // encoding and line ends the document was read in, and is saved in
};

// The file operations loading and saving need, on host paths. The real one
// is PosixDocFileOps; tests derive from it to make single steps fail.
class DocFileOps {
 public:
  enum class Kind { kNone, kFile, kDirectory, kOther };
  virtual ~DocFileOps() = default;

  // Host path of a system name.
  virtual std::string HostPath(std::string_view sjisName) = 0;
  // The current directory in DOS form ("C:\home\user").
  virtual std::string CurrentDirDos() = 0;
  virtual Kind KindOf(const std::string& path) = 0;
  // True when both paths name one existing file.
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  virtual std::FILE* OpenRead(const std::string& path) = 0;
  virtual bool Remove(const std::string& path) = 0;
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // Makes `backup` name the present version of `doc` (a hard link where the
  // file system has them, else a rename). False when neither worked.
  virtual bool KeepAsBackup(const std::string& doc, const std::string& backup) = 0;
  // A new, empty file in the directory of `beside`, with the permissions
  // of `beside` when that exists. Returns a descriptor (-1 on failure).
  virtual int CreateTemp(const std::string& beside, std::string& tempPath) = 0;
  // Writes all n bytes; false on any error.
  virtual bool Write(int fd, const char* data, size_t n) = 0;
  virtual bool Sync(int fd) = 0;
  virtual bool Close(int fd) = 0;
  // Makes the directory entry changes in the directory of path durable.
  virtual void SyncDirOf(const std::string& path) = 0;
};

class PosixDocFileOps : public DocFileOps {
 public:
  std::string HostPath(std::string_view sjisName) override;
  std::string CurrentDirDos() override;
  Kind KindOf(const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  std::FILE* OpenRead(const std::string& path) override;
  bool Remove(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool KeepAsBackup(const std::string& doc, const std::string& backup) override;
  int CreateTemp(const std::string& beside, std::string& tempPath) override;
  bool Write(int fd, const char* data, size_t n) override;
  bool Sync(int fd) override;
  bool Close(int fd) override;
  void SyncDirOf(const std::string& path) override;
};

// --- text rules (no file access) ------------------------------------------

// Tabs to blanks with stops every t columns (t 0 counts as 2); cut at 127.
std::string ExpandTabs(std::string_view line, int tabLen);
// Runs of two or more blanks that end on a tab stop to tabs (t 0 counts as
// 2); blanks after the line's last tab stop are dropped (those before it
// become tabs like any others). Expanding the result with the same t gives
// the line back but for those last blanks.
std::string CompressTabs(std::string_view line, int tabLen);
// name + ".SRC" when name is not empty and has no ".".
std::string WithDefaultExtension(std::string_view name);
// The text after the last "\" (or after the drive's ":" when there is no "\").
std::string FilePart(std::string_view name);
// Backup of a document: its name with the extension "BAK", else "NONAME.BAK".
std::string BackupName(std::string_view docName);
// The name itself up to 17 bytes; else the drive (from the name, or from
// currentDir), "{…}" and the file part (at most 12 bytes).
std::string DisplayNameOf(std::string_view docName, std::string_view currentDir);

// How a load ended.
struct LoadResult {
  // kBadText: the file does not decode (a character without a Shift-JIS
  // form); nothing was loaded.
  enum class Status { kLoaded, kNotFound, kCancelled, kBadText };
  Status status = Status::kCancelled;
  int errorLine = 0;     // kBadText: the line of the file at fault
  std::string error;     // kBadText: what is wrong there (UTF-8)
  int lines = 0;         // lines added to the buffer
  bool wrapped = false;  // read in wrap mode
  int longLine = 0;      // wrapped: the first line of the file longer than 127 bytes
  int wrapWidth = 0;     // wrapped: the width the lines were cut at
  bool cutShort = false; // stopped at the capacity or for memory before the text ended
  std::string name;      // the name loaded (the chooser's choice for a pattern)
};

class DocFiles {
 public:
  // Runs the file chooser with its prompt at promptRow on path (given
  // empty, pattern "*.SRC"); returns the key that ended it (CR = chosen).
  using ChooseFileHook = std::function<int(int promptRow, std::string& path)>;

  DocFiles(TextBuffer& buffer, DocumentInfo& info, DocFileOps& ops);

  // Until a chooser is set, a name holding "*" or an invalid name is
  // reported as not found.
  void SetChooser(ChooseFileHook hook) { chooser_ = std::move(hook); }

  // Off: loading waits for no key (a job run from the command line reports
  // what went wrong and ends instead): a load cut short, or one that fills
  // the buffer, shows no out-of-space warning, a file that does not decode
  // is reported without a key, and wrap mode takes the default width.
  void SetWaitForKeys(bool on) { waitForKeys_ = on; }
  // How files are decoded (default: $VELMORA_ENCODING, else auto).
  void SetEncoding(EncodingChoice choice) { encoding_ = choice; }

  // Reads the file into the buffer before the cursor line; the new lines
  // become the block. A file in UTF-8 or with LF line ends is converted
  // (platform/text_encoding.h), and the document's form is remembered in
  // the document info for saving. promptRow is where the chooser asks (18 or 2). A
  // file with a line longer than 127 bytes is read again in wrap mode, its
  // width asked for. The saved flag is set when the buffer was empty and
  // the whole file came in, cleared otherwise; a load cut short by the
  // capacity or by memory shows the out-of-space warning.
  LoadResult LoadFile(std::string_view name, int promptRow);

  // Writes the whole buffer under name (asked for when it is not a valid
  // file name), in the form the document was read in (Shift-JIS CR LF for
  // a new one); the previous file becomes the backup. True when the file
  // was written completely; on failure "Can't write. Press <ESC>" and one
  // key, the saved flag off, and the previous version still in place.
  // Empty lines at the document's end leave the line count.
  bool SaveFile(std::string_view name);

  // Edits name with the line prompt, upper-cases single-byte characters,
  // cuts it to 32 bytes and adds the default extension.
  std::string AskFileName(std::string_view name);

  // Recomputes the display name from the document name.
  void MakeDisplayName();

  // A file part that is not empty, not "." and without "*" or "?", and a
  // name that does not denote a directory.
  bool IsValidFileName(std::string_view name);

 private:
  void ReadLines(std::string_view text, int first, LoadResult& result);
  void ReadWrapped(std::string_view text, int first, int width, LoadResult& result);
  bool WriteDocument(const std::string& hostDoc);

  TextBuffer& buf_;
  DocumentInfo& info_;
  DocFileOps& ops_;
  ChooseFileHook chooser_;
  bool waitForKeys_ = true;
  EncodingChoice encoding_ = EncodingChoiceFromEnvironment();
};

}  // namespace vm
