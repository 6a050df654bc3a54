/*
 * Answers directory questions put in DOS path form with the host's POSIX calls, converting paths
 * through hostfs first. Read gathers the names, sorts them and gives each a kind; hidden,
 * read-only and special files are returned as kHidden, while names that cannot be converted are
 * dropped. ClassMay judges access from the permission bits instead of trying it, so a superuser
 * gets no wider listing.
 */
#include "files/directory_source.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/host_fs.h"

namespace vm {
namespace {

// The permission bit of the user's class (owner, group, others); root is
// treated as its class says, not as the superuser it is.
bool ClassMay(const struct stat& st, mode_t ownerBit) {
  // The first class that matches decides alone: mode 0466 refuses writing to its owner although
  // group and others may write.
  const mode_t groupBit = ownerBit >> 3, otherBit = ownerBit >> 6;
  if (st.st_uid == ::geteuid()) return (st.st_mode & ownerBit) != 0;
  if (st.st_gid == ::getegid()) return (st.st_mode & groupBit) != 0;
  return (st.st_mode & otherBit) != 0;
}

std::string HostDir(std::string_view dir) {
  if (dir.empty()) return ".";
  std::string host = hostfs::ToHostPath(dir);
  return host.empty() ? std::string(".") : host;
}

bool IsRootText(std::string_view dir) {
  return dir == "\\" || (dir.size() == 3 && dir[1] == ':' && dir[2] == '\\');
}

}  // namespace

bool HostDirectories::CurrentDir(char drive, std::string& dir) {
  if (drive == 0) {
    dir = hostfs::CurrentDirDos();
    return !dir.empty();
  }
  return hostfs::DriveCurrentDir(drive, dir);
}

bool HostDirectories::Read(std::string_view dir, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  const std::string host = HostDir(dir);
  struct stat dst;
  if (::stat(host.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode) || !ClassMay(dst, S_IRUSR)) return false;
  DIR* d = ::opendir(host.c_str());
  if (d == nullptr) return false;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  // readdir promises no order, so the names are sorted by their bytes.
  std::sort(names.begin(), names.end());
  struct stat rst;
  // The root may also be reached by another path, so inode and device are compared with those of
  // "/"; an inode number is unique only within one device.
  const bool root = IsRootText(dir) || host == "/" ||
                    (::stat(host.c_str(), &dst) == 0 && ::stat("/", &rst) == 0 && dst.st_ino == rst.st_ino &&
                     dst.st_dev == rst.st_dev);
  for (const std::string& name : names) {
    DirectoryEntry entry;
    bool ok = true;
    entry.name = hostfs::Utf8ToSjis(name, &ok);
    if (!ok) continue;
    if (name == "." || name == "..") {
      if (root) continue;
      entry.kind = DirectoryEntry::Kind::kDirectory;
    } else {
      struct stat st;
      const std::string path = host + "/" + name;
      // The dot test comes first, so such names need no stat. stat follows links: a link to a
      // directory counts as a directory, a dangling one as hidden.
      if (name[0] == '.' || ::stat(path.c_str(), &st) != 0) {
        entry.kind = DirectoryEntry::Kind::kHidden;
      } else if (S_ISDIR(st.st_mode)) {
        entry.kind = DirectoryEntry::Kind::kDirectory;
      } else if (!S_ISREG(st.st_mode) || !ClassMay(st, S_IWUSR)) {
        entry.kind = DirectoryEntry::Kind::kHidden;
      } else {
        entry.kind = DirectoryEntry::Kind::kFile;
      }
    }
    entries.push_back(std::move(entry));
  }
  return true;
}

bool HostDirectories::IsDir(std::string_view text) {
  const std::string host = hostfs::ToHostPath(text);
  struct stat st;
  return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

unsigned long long HostDirectories::FreeBytes(std::string_view dir) { return hostfs::FreeBytes(dir); }

bool HostDirectories::ChangeDir(std::string_view dir) { return hostfs::ChangeDirDos(dir); }

bool HostDirectories::FileExists(std::string_view path) {
  const std::string host = hostfs::ToHostPath(path);
  struct stat st;
  // lstat does not follow links, so a dangling link still counts as existing.
  return !host.empty() && ::lstat(host.c_str(), &st) == 0;
}

bool HostDirectories::Remove(std::string_view path) {
  const std::string host = hostfs::ToHostPath(path);
  struct stat st;
  // Nothing to delete counts as success, also when the name has no host path. A link is itself
  // unlinked, even one to a directory, and its target stays.
  if (host.empty() || ::lstat(host.c_str(), &st) != 0) return true;
  if (S_ISDIR(st.st_mode)) return false;
  return ::unlink(host.c_str()) == 0;
}

}  // namespace vm
