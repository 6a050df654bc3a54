/*
 * Replaces a file by writing a temporary one beside it and renaming that over the target, so the
 * old contents stay until the new ones are complete. An OutputFile goes through Open, any number
 * of Writes, then Commit; Finish or Park may close the descriptor earlier, and Flush completes
 * what they left. The first error stays in err_ and makes Commit fail and discard, whichever step
 * it came from. Devices and pipes are written in place, with no temporary file and nothing to
 * undo.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vm {

namespace {

// Negative means no injected failure. Open copies both values into the object, so a change affects
// only files opened after it.
std::atomic<long long> g_failAfter{-1};
std::atomic<int> g_failErr{0};

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  // The slash is kept, so a name can be appended directly, and an empty result means the current
  // directory. CreateFileBeside also uses this length to cut off the base name.
  return path.substr(0, slash + 1);
}

int MakeTemp(std::string templ, std::string& tempPath) {
  // mkostemp writes the chosen name over the X's, so it needs a writable, terminated copy.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd >= 0) tempPath.assign(buf.data());
  return fd;
}

}  // namespace

void IgnoreFileSizeSignal() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  // By default this signal ends the process. Ignored, a write over the limit fails with EFBIG
  // instead and takes the normal error path.
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGXFSZ, &sa, nullptr);
}

std::string WriteErrorText(const std::string& path, int err) {
  if (err == 0) err = EIO;
  std::string reason = std::strerror(err);
  if (err == EFBIG) reason += " (over the file-size limit)";
  return "cannot write " + path + ": " + reason;
}

bool SameHostFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  // Device and inode together identify a file, so two spellings or links to it compare equal. A
  // path that cannot be examined makes the answer false.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int CreateFileBeside(const std::string& finalPath, const char* tag, std::string& tempPath) {
  const std::string dir = DirectoryOf(finalPath);
  const std::string base = finalPath.substr(dir.size());
  // The same directory keeps both names on one file system, which rename requires. "out/a.txt"
  // with tag "part" gives "out/.a.txt.part-XXXXXX".
  int fd = MakeTemp(dir + "." + base + "." + tag + "-XXXXXX", tempPath);
  // A name near the file system's limit leaves no room for the additions.
  if (fd < 0 && errno == ENAMETOOLONG) fd = MakeTemp(dir + ".velmora-" + tag + "-XXXXXX", tempPath);
  if (fd < 0) return -1;
  struct stat st;
  mode_t mode;
  // mkostemp creates the file for its owner only, so the mode is set afterwards: that of the file
  // being replaced, or what a newly created file would get.
  if (::stat(finalPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is set to 0 and put straight back. A mask of
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);  // best effort: the contents matter more than the mode
  return fd;
}

bool WriteAllBytes(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Without this a write that makes no progress would loop forever.
    if (w == 0) {
      errno = EIO;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A rename lasts through a crash only once the directory itself is on disk. Failure is ignored, as
// the file is already in place by then.
void SyncDirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// ---------------------------------------------------------------- OutputFile

void OutputFile::InjectWriteFailure(int err, long long afterBytes) {
  g_failErr = err;
  g_failAfter = afterBytes;
}

OutputFile::~OutputFile() {
  if (open_) Discard();
}

OutputFile::OutputFile(OutputFile&& o) noexcept { *this = std::move(o); }

OutputFile& OutputFile::operator=(OutputFile&& o) noexcept {
  if (this == &o) return *this;
  // An unfinished file of this object goes first; overwriting the fields would lose its descriptor
  // and temporary name.
  if (open_) Discard();
  fd_ = o.fd_;
  open_ = o.open_;
  parked_ = o.parked_;
  inPlace_ = o.inPlace_;
  sync_ = o.sync_;
  finalPath_ = std::move(o.finalPath_);
  tempPath_ = std::move(o.tempPath_);
  shownPath_ = std::move(o.shownPath_);
  written_ = o.written_;
  reserved_ = o.reserved_;
  reserving_ = o.reserving_;
  failAfter_ = o.failAfter_;
  failErr_ = o.failErr_;
  err_ = o.err_;
  error_ = std::move(o.error_);
  o.fd_ = -1;
  o.open_ = false;
  // Reset only clears fields and neither closes nor unlinks, so the descriptor and temporary file
  // now belong to this object alone.
  o.Reset();
  return *this;
}

void OutputFile::Reset() {
  fd_ = -1;
  open_ = false;
  parked_ = false;
  inPlace_ = false;
  sync_ = true;
  finalPath_.clear();
  tempPath_.clear();
  shownPath_.clear();
  written_ = 0;
  reserved_ = 0;
  reserving_ = true;
  failAfter_ = -1;
  failErr_ = 0;
  err_ = 0;
  error_.clear();
}

void OutputFile::SetError(int err) {
  // The first error is kept, since later ones are often just its consequences.
  if (err_ != 0) return;
  err_ = err != 0 ? err : EIO;
  error_ = WriteErrorText(shownPath_, err_);
}

bool OutputFile::Open(const std::string& hostPath, Sync sync) {
  if (open_) Discard();
  Reset();
  shownPath_ = hostPath;
  finalPath_ = hostPath;
  failAfter_ = g_failAfter;
  failErr_ = g_failErr;
  if (hostPath.empty()) {
    SetError(ENOENT);
    return false;
  }
  struct stat st;
  if (::lstat(hostPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // The link stays; the file it names is replaced.
    if (char* real = ::realpath(hostPath.c_str(), nullptr)) {
      finalPath_ = real;
      std::free(real);
    }
  }
  sync_ = sync == Sync::kAlways;
  if (::stat(finalPath_.c_str(), &st) == 0) {
    // The caller's choice counts only for a new file. Where old contents would be lost, the new
    // ones are synced whatever was asked.
    sync_ = true;
    if (S_ISDIR(st.st_mode)) {
      SetError(EISDIR);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      // A rename would put a regular file in place of the device or pipe, so it is opened
      // directly. O_NOCTTY keeps a terminal from becoming the controlling one.
      inPlace_ = true;
      fd_ = ::open(finalPath_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) {
        SetError(errno);
        return false;
      }
      open_ = true;
      return true;
    }
    // A file the user may not write is not replaced behind its back.
    if (::access(finalPath_.c_str(), W_OK) != 0) {
      SetError(errno);
      return false;
    }
  }
  fd_ = CreateFileBeside(finalPath_, "part", tempPath_);
  if (fd_ < 0) {
    SetError(errno);
    return false;
  }
  open_ = true;
  return true;
}

bool OutputFile::Write(const char* data, size_t n) {
  if (!open_ || fd_ < 0 || err_ != 0) return false;
  if (n == 0) return true;
  // An injected failure behaves like a disk filling up: with a limit of 10, 8 bytes written and 5
  // more asked for, 2 are written and then the error is set.
  if (failAfter_ >= 0 && written_ + n > static_cast<unsigned long long>(failAfter_)) {
    const unsigned long long room =
        written_ < static_cast<unsigned long long>(failAfter_) ? static_cast<unsigned long long>(failAfter_) - written_ : 0;
    if (room > 0 && WriteAllBytes(fd_, data, static_cast<size_t>(room))) written_ += room;
    SetError(failErr_);
    return false;
  }
  ReserveAhead(n);
  if (!WriteAllBytes(fd_, data, n)) {
    SetError(errno);
    return false;
  }
  written_ += n;
  return true;
}

void OutputFile::ReserveAhead(size_t n) {
  const unsigned long long end = written_ + n;
  if (!reserving_ || inPlace_ || end <= reserved_ || end < kReserveFrom) return;
  // From the first whole 64 KiB past what is written (the pages of the
  // part before it may wait to be written already), a step as large as the
  // file is, from 1 to 8 MiB.
  constexpr unsigned long long kAlign = 64 * 1024, kMinStep = 1ull << 20, kMaxStep = 8ull << 20;
  const auto aligned = [&](unsigned long long at) { return (at + kAlign - 1) / kAlign * kAlign; };
  // With 5 MiB written, nothing reserved and 4 KiB to add, from is 5 MiB, the step is 5 MiB and to
  // is 10 MiB. A single write larger than the step is covered by taking end instead.
  const unsigned long long from = std::max(reserved_, aligned(written_));
  const unsigned long long step = std::min(std::max(written_, kMinStep), kMaxStep);
  const unsigned long long to = aligned(std::max(from + step, end));
  // A file system that cannot reserve (or has no room) just writes.
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, off_t(from), off_t(to - from)) != 0) {
    // One refusal stops further attempts for this file; it is not an error.
    reserving_ = false;
    return;
  }
  reserved_ = to;
}

// FALLOC_FL_KEEP_SIZE put the blocks beyond the file's size, where they would otherwise stay
// allocated after the close.
void OutputFile::ReleaseReserve() {
  // Cutting the file to its own size gives back the blocks past its end.
  if (fd_ >= 0 && reserved_ > written_) ::ftruncate(fd_, off_t(written_));
  reserved_ = 0;
}

bool OutputFile::Finish() {
  if (fd_ >= 0) {
    ReleaseReserve();
    // A device or pipe has nothing to flush to a disk.
    if (Syncs() && err_ == 0 && ::fsync(fd_) != 0) SetError(errno);
    // close is checked because some file systems report a failed write only here.
    if (::close(fd_) != 0) SetError(errno);
    fd_ = -1;
  }
  return err_ == 0;
}

// Closes the file early but only starts its data on the way to disk, without waiting. The wait is
// left to Flush, which sees parked_ and reopens the temporary file by name.
bool OutputFile::Park() {
  if (fd_ >= 0) {
    ReleaseReserve();
    if (Syncs() && err_ == 0) {
      ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
      parked_ = true;
    }
    if (::close(fd_) != 0) SetError(errno);
    fd_ = -1;
  }
  return err_ == 0;
}

bool OutputFile::Flush() {
  if (fd_ >= 0) return Finish();
  if (parked_ && err_ == 0) {
    // fsync works on the file and not on what one descriptor wrote, so a new read-only one is
    // enough.
    const int fd = ::open(tempPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) SetError(errno);
    if (fd >= 0) ::close(fd);
  }
  parked_ = false;
  return err_ == 0;
}

bool OutputFile::Commit(bool syncDirectory) {
  if (!open_) {
    // After a failed Open its own error stands; EBADF is for a file never opened or already
    // committed or discarded.
    if (err_ == 0) SetError(EBADF);
    return false;
  }
  // The data has to reach the disk before the rename, or a crash could leave the final name on
  // incomplete contents.
  if (!Flush()) {
    Discard();
    return false;
  }
  // From here the destructor must not unlink the temporary name, so a failed rename removes it
  // itself.
  open_ = false;
  if (inPlace_) return true;
  if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
    SetError(errno);
    ::unlink(tempPath_.c_str());
    return false;
  }
  if (syncDirectory && sync_) SyncDirectoryOf(finalPath_);
  return true;
}

void OutputFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // Decided by open_ and not by the descriptor, because Finish or Park may have closed that
  // already. err_ is kept, so the reason can still be read after a failed Commit.
  if (open_ && !inPlace_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
  open_ = false;
}

bool ReplaceFileContents(const std::string& hostPath, std::string_view bytes, std::string& error) {
  OutputFile out;
  // If a step fails, the later ones are skipped and the destructor removes the temporary file,
  // leaving a regular target as it was.
  if (out.Open(hostPath) && out.Write(bytes) && out.Commit()) return true;
  error = out.Error();
  return false;
}

}  // namespace vm
