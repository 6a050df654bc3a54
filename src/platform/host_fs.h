// The system's own file names are DOS-style Shift-JIS texts ("FONT24\MSFIG.CHR",
// "A:\PAPER.SRC", "vqopt.vm8"). Every file access goes through this module,
// which maps such a text to a host path: "\" and "/" both separate
// directories, each component is matched case-insensitively against the
// directory on disk (an exact match first), a drive "X:" maps to
// $VELMORA_DRIVE_X or "/", and names on disk are UTF-8.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vm::hostfs {

// Host path (UTF-8) for a system text, relative names resolved against the
// process's current directory. Components that do not exist keep the
// spelling given (so a new file is created as the user spelt it).
std::string ToHostPath(std::string_view sjisName);

// Same, relative names resolved against hostDir (a host path, e.g. the home
// directory). Absolute or drive names ignore hostDir.
std::string ResolveIn(const std::string& hostDir, std::string_view sjisName);
// The host paths of several single names in hostDir, as ResolveIn finds
// each, with the directory listed at most once for them all.
std::vector<std::string> ResolveEachIn(const std::string& hostDir, const std::vector<std::string_view>& sjisNames);

// The file can be opened for reading.
bool FileExists(std::string_view sjisName);

// fopen on the mapped path; nullptr on failure.
std::FILE* Open(std::string_view sjisName, const char* mode);

// Whole file into bytes; false if it cannot be read.
bool ReadFile(std::string_view sjisName, std::string& bytes);
bool ReadHostFile(const std::string& hostPath, std::string& bytes);

// Current directory in DOS form ("C:\home\user\paper") and back.
std::string CurrentDirDos();
bool ChangeDirDos(std::string_view sjisDir);

// Shift-JIS <-> UTF-8 (CP932 through iconv). ok is false when a character has
// no form in the target encoding.
std::string SjisToUtf8(std::string_view sjis, bool* ok = nullptr);
std::string Utf8ToSjis(std::string_view utf8, bool* ok = nullptr);


// ---- Additions: drives, host paths in DOS form, directory listings ----

// Host directory of drive letter ('A'..'Z', any case): $VELMORA_DRIVE_X when
// set and not empty, else "/". Always ends in "/".
std::string DriveRoot(char letter);

// DOS form ("C:\home\user") of an absolute host path: the drive whose
// $VELMORA_DRIVE_X holds the path (the longest such root wins), else the
// first drive from C: on that maps to "/". False (dos emptied) when the
// path has no Shift-JIS form or no drive maps to it.
bool HostToDos(const std::string& hostPath, std::string& dos);

// Current directory of a drive as the chooser shows it: the current
// directory when it lies on that drive, else the drive's root ("D:\").
// False when the current directory cannot be read or shown.
bool DriveCurrentDir(char letter, std::string& dos);

// One entry of a directory listing; the name is Shift-JIS.
struct DirEntry {
  std::string name;
  bool isDir = false;
  unsigned long long size = 0;
  long long mtime = 0;  // seconds since the epoch
};

// Entries of a directory given as a system text (empty = current
// directory), sorted by name bytes, "." and ".." first when includeDots.
// Names without a Shift-JIS form are skipped. False if the directory
// cannot be read (entries emptied).
bool ListDir(std::string_view sjisDir, std::vector<DirEntry>& entries, bool includeDots = true);

// Free bytes on the file system holding the directory; 0 when unknown.
unsigned long long FreeBytes(std::string_view sjisDir);

}  // namespace vm::hostfs
