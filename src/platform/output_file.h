// Output files that take their name only when they are whole. Every file
// the programs write for the user (PDFs, PNG pages, printer streams, the
// contents and index collections, idxsort's index, documents) is written
// under a temporary name beside its final one, flushed to the disk (with
// Sync::kWhenReplacing only when there is an earlier file), and then
// renamed over the final name in one step. Whatever fails on the way
// (a full disk, a file-size limit, a crash), the previous file is still
// there as it was, and no fragment is left under the final name.
//
// A final name that is a character device or a pipe (/dev/null,
// /dev/stdout, a FIFO) cannot be replaced: it is written in place. A
// symbolic link keeps pointing where it did: the file it names is replaced.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vm {

// A file-size limit (ulimit -f) makes the kernel send SIGXFSZ, which would
// end the program without a word and leave a fragment behind. With the
// signal ignored the write fails with EFBIG instead and is reported like
// any other write error. Every program calls this once at start-up.
void IgnoreFileSizeSignal();

// "cannot write PATH: REASON" for a failed write of path; a full disk and
// a file-size limit get a plain reason.
std::string WriteErrorText(const std::string& path, int err);

// True when both host paths name one existing file (same device and inode).
bool SameHostFile(const std::string& a, const std::string& b);

// A new, empty file beside finalPath (same directory), named
// ".NAME.TAG-XXXXXX", with the permissions finalPath has when it is a
// file, else 0666 less the umask. Returns the descriptor (-1 with errno
// on failure) and the name in tempPath.
int CreateFileBeside(const std::string& finalPath, const char* tag, std::string& tempPath);
// Writes all n bytes (restarting after signals); false with errno set.
bool WriteAllBytes(int fd, const char* data, size_t n);
// Makes the directory entry changes in the directory of path durable.
void SyncDirectoryOf(const std::string& path);

class OutputFile {
 public:
  OutputFile() = default;
  // Discards the file when it was not committed.
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // When Finish flushes the file to the disk: always, or only when it
  // replaces a file (kWhenReplacing: a new file has no earlier version a
  // crash could cost, and flushing a printer stream to the disk costs a
  // one-page print as much as its layout).
  enum class Sync { kAlways, kWhenReplacing };
  // Starts the output for hostPath. False, with Error(), when no file can
  // be made there (no such directory, a directory of that name, no right).
  bool Open(const std::string& hostPath, Sync sync = Sync::kAlways);

  // Appends bytes. The first failure sticks: later writes do nothing and
  // return false. A file that grows past kReserveFrom has the blocks for
  // the bytes to come taken in large steps ahead of them (the file system
  // then finds room once a step rather than once a block as the pages are
  // written); its size is what was written, and what is left of the
  // reserve is given back when the file is closed.
  static constexpr unsigned long long kReserveFrom = 1ull << 20;
  bool Write(const char* data, size_t n);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }

  // Flushes what was written to the disk and closes the file; it keeps
  // its temporary name until Commit. Lets many outputs wait for their
  // rename without holding a descriptor each.
  bool Finish();
  // Closes the file without waiting for the disk: the kernel starts
  // writing out a file that Syncs(), and Flush (or Commit) waits for it.
  // Many outputs parked and then flushed together wait about once, not
  // once each.
  bool Park();
  // Waits until what was written is on the disk (a parked file is opened
  // again for that). False, with Error(), when it could not be.
  bool Flush();
  // Flush, then the file takes its final name. False, with Error(), when
  // anything failed; the temporary file is then removed and the previous
  // file under the final name is untouched. Without syncDirectory the
  // caller makes the renames durable (SyncDirectoryOf once for many).
  bool Commit(bool syncDirectory = true);
  // Removes the temporary file (a device or pipe is just closed).
  void Discard();

  bool IsOpen() const { return open_; }
  bool Failed() const { return err_ != 0; }
  int ErrorNumber() const { return err_; }
  // WriteErrorText of the first failure; empty when none.
  const std::string& Error() const { return error_; }
  // The name the file takes (a link's target for a symbolic link).
  const std::string& FinalPath() const { return finalPath_; }
  // True when the output goes straight into a device or pipe.
  bool InPlace() const { return inPlace_; }
  // True when Finish flushes the file to the disk and Commit the rename.
  bool Syncs() const { return !inPlace_ && sync_; }
  unsigned long long BytesWritten() const { return written_; }
  // The end of the blocks reserved ahead (0: none).
  unsigned long long ReservedTo() const { return reserved_; }

  // For tests: every output file fails its writes with err once
  // afterBytes bytes of it have been written, as on a full disk (a
  // negative afterBytes turns this off). Applies to files opened later.
  static void InjectWriteFailure(int err, long long afterBytes);

 private:
  void SetError(int err);
  void Reset();
  void ReserveAhead(size_t n);
  void ReleaseReserve();

  int fd_ = -1;
  bool open_ = false;     // opened and neither committed nor discarded
  bool parked_ = false;   // closed, its data not yet known to be on the disk
  bool inPlace_ = false;
  bool sync_ = true;
  std::string finalPath_;
  std::string tempPath_;
  std::string shownPath_;  // as the caller named it, for messages
  unsigned long long written_ = 0;
  unsigned long long reserved_ = 0;
  bool reserving_ = true;  // false once the file system refused a reserve
  long long failAfter_ = -1;
  int failErr_ = 0;
  int err_ = 0;
  std::string error_;
};

// The whole of bytes as the file hostPath, through an OutputFile. False
// with the message in error.
bool ReplaceFileContents(const std::string& hostPath, std::string_view bytes, std::string& error);

}  // namespace vm
