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

}  // namespace vm::hostfs
