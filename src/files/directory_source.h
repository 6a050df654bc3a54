// What the file chooser asks of the file system: current directories per
// drive, directory searches with the classes of their entries, and free
// space. HostDirectories maps these onto the host, decided here once:
//
// - drives are those of the host file layer (platform/host_fs.h): "C:" is
//   "/" unless $VELMORA_DRIVE_C says otherwise; the current directory of a
//   drive is the process's current directory when it lies on that drive,
//   else the drive's root;
// - a file the user may not write (by its permission bits for the user's
//   class: owner, group or others) counts as read-only and is never listed,
//   as read-only files never were; a directory is listed whatever its
//   permissions, and one the user may not read cannot be searched;
// - names beginning with "." are hidden, files and directories alike, and
//   are never listed; "." and ".." themselves are the way up and are
//   listed, except in a drive's root;
// - sockets, pipes and devices count as system files (never listed);
// - names that have no Shift-JIS form are skipped;
// - "directory order" is the order of the names' bytes, so that the first
//   512 entries of a large directory are always the same ones.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vm {

struct DirectoryEntry {
  enum class Kind { kDirectory, kVolume, kHidden, kFile };  // hidden: also read-only and system
  std::string name;  // Shift-JIS
  Kind kind = Kind::kFile;
};

class DirectorySource {
 public:
  virtual ~DirectorySource() = default;
  // The current directory of a drive ('A'..'Z'), or of the current drive
  // for 0, in the system's form ("C:\WORK"). False when it cannot be given.
  virtual bool CurrentDir(char drive, std::string& dir) = 0;
  // Every entry of the directory (a system text; empty: the current
  // directory), "." and ".." included where the directory has them. False
  // when the directory cannot be searched.
  virtual bool Read(std::string_view dir, std::vector<DirectoryEntry>& entries) = 0;
  // The text names an existing directory.
  virtual bool IsDir(std::string_view text) = 0;
  // Free bytes of the drive the directory lies on.
  virtual unsigned long long FreeBytes(std::string_view dir) = 0;
  // Changes the current directory; false when it cannot.
  virtual bool ChangeDir(std::string_view dir) = 0;
  // Something (a file, a directory) has that name.
  virtual bool FileExists(std::string_view path) = 0;
  // Deletes the file when it exists; false when it exists and cannot be
  // deleted (or is a directory).
  virtual bool Remove(std::string_view path) = 0;
};

class HostDirectories : public DirectorySource {
 public:
  bool CurrentDir(char drive, std::string& dir) override;
  bool Read(std::string_view dir, std::vector<DirectoryEntry>& entries) override;
  bool IsDir(std::string_view text) override;
  unsigned long long FreeBytes(std::string_view dir) override;
  bool ChangeDir(std::string_view dir) override;
  bool FileExists(std::string_view path) override;
  bool Remove(std::string_view path) override;
};

}  // namespace vm
