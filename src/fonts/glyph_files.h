// Glyph files and glyph lookup, and the glyph index file "VMTBL.TMP".
//
// Glyphs live in one directory per size below the font base directory (the
// "Font" setting, a DOS-style path ending in "\"; a relative one is taken
// from the program's home directory):
//   <base><dir><NAME>.chr   one glyph image (see glyph_image.h)
//   <base><dir>FONT         records up to the end of the file: a length
//                           byte L, the name in L bytes, one glyph image;
//                           no count, header or terminator
//   <base><dir>VMTBL.TMP    14-byte records: name length (0-8), name in 8
//                           bytes, directory code, record position (32 bits
//                           LE, signed); trusted only while its modification
//                           time equals FONT's and is not zero
// Size codes map to directory codes 1 ("Font12\"), 2 ("Font16\"),
// 4 ("Font24\") and 6 ("Font32\", or "Font24\" and code 4 when that
// directory has no FONT at start).
//
// Failures are answers ("not found") plus the two console messages of the
// file layer: "Set "<file>" and restart !" when a FONT file cannot be
// opened, and the "Disk Error. Press [ESC] " line for a read error, which
// includes any record whose image would not fit in the load buffer.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fonts/glyph_image.h"
#include "platform/console.h"

namespace vm {

struct GlyphIndexEntry {
  uint8_t dirCode = 0;
  std::string name;  // upper case, at most 8 characters
  int32_t position = 0;
};

// Modification time of a file at the file system's resolution; zero when
// the file does not exist.
struct FileTime {
  int64_t sec = 0;
  int64_t nsec = 0;
  bool IsZero() const { return sec == 0 && nsec == 0; }
  bool operator==(const FileTime& o) const { return sec == o.sec && nsec == o.nsec; }
};

// One record of a combined file, as read by ScanFontRecords.
struct FontRecord {
  std::string name;  // as stored
  int64_t position = 0;
  std::vector<uint8_t> image;  // the whole GlyphImage
};

// Walks the records of a combined file held in memory, in file order. False
// when a record runs past the end of the data or announces an image larger
// than the load buffer; the records before it are kept and *why says what
// is wrong (position included).
bool ScanFontRecords(std::string_view bytes, std::vector<FontRecord>& records, std::string* why = nullptr);

// The base that the size directories ("Font24\" ...) follow, for the "Font"
// setting fontPath read in the home directory homeDir: fontPath itself when it
// is given. An empty one stands for the home's own glyph directories, which
// this program installs in the home's "FONTS\" directory: that is taken when
// the home holds no size directory of its own (the settings editor writes an
// empty "Font=" by default, so such files must find the installed glyphs).
std::string GlyphBase(const std::string& homeDir, std::string fontPath);

class GlyphFiles {
 public:
  static constexpr int kIndexCapacity = 1000;
  static constexpr int kMissListSize = 10;
  static constexpr int kNameMax = 8;
  static constexpr int kIndexRecordBytes = 14;

  // homeDir: host path that a relative fontPath is taken from. fontPath:
  // the "Font" setting (DOS form, ends in "\" when not empty). loadBuffer:
  // the shared load buffer of kLoadBufferBytes that every successful load
  // overwrites (the drawing layer's).
  GlyphFiles(Console& console, uint8_t* loadBuffer, std::string homeDir, std::string fontPath);

  void SetFontPath(std::string fontPath) {
    fontPath_ = GlyphBase(home_, std::move(fontPath));
    ForgetPlaces();
  }
  const std::string& FontPath() const { return fontPath_; }

  // The shared load buffer (the last image found).
  uint8_t* Image() { return buffer_; }

  // Directory code (1, 2, 4 or 6) of a size code; codes below 1 count as 1.
  int DirCodeOfSize(int sizeCode) const;
  // The working directory table entry 0-8 ("Font12\" ...).
  const std::string& Directory(int code) const;
  bool Font32Replaced() const { return font32Replaced_; }

  // DOS-style name of a file in the directory of a directory code.
  std::string DirFileName(int dirCode, std::string_view file) const;

  // Find glyph: the single glyph file first, then the combined file; a name
  // found nowhere goes into the miss list. The image is left in the load
  // buffer.
  bool FindGlyph(int dirCode, std::string_view name);

  // Load from the combined file: from the index position of (dirCode, name)
  // on to the end of the file, indexing what it passes; without an index
  // entry only while indexing. fileName is the DOS-style name.
  bool LoadFromCombined(const std::string& fileName, int dirCode, std::string_view name);

  // Build glyph index: empties the miss list and the index, then indexes
  // the directories of the size codes 4, 2, 1 and 6 (reloading a valid
  // "VMTBL.TMP" or scanning FONT and rewriting it).
  void BuildGlyphIndex();
  // One directory of the above, on top of the entries already indexed.
  void IndexDirectory(int sizeCode);

  const std::vector<GlyphIndexEntry>& Index() const { return index_; }
  bool InMissList(int dirCode, std::string_view upperName) const;
  void ClearMissList();

  // How often glyph files were opened (for tests and benchmarks).
  struct Opens {
    int single = 0;    // .chr files that opened
    int combined = 0;  // lookups read from a FONT file
    int indexFile = 0; // VMTBL.TMP read
  };
  const Opens& OpenCounts() const { return opens_; }

  // Host-side helpers (exposed for tests). ModTime is false (and t zero)
  // when the file does not exist.
  std::string HostPath(std::string_view dosName) const;
  // HostPath, resolved once until the font path changes or the glyph index
  // is built again (a glyph looked up costs no search of the directories).
  const std::string& PlaceOf(const std::string& dosName);
  static bool ModTime(const std::string& hostPath, FileTime& t);
  static bool SetModTime(const std::string& hostPath, const FileTime& t);

 private:
  struct MissEntry {
    int dirCode = -1;
    std::string name;
  };

  bool LoadSingle(int dirCode, const std::string& upperName, bool& readError);
  // Whether a single glyph file of the name may be there: the directory's
  // .chr names are listed once (again when the directory changes), so that
  // a glyph without a file of its own costs no search of the directory.
  bool SingleFileListed(int dirCode, const std::string& upperName);
  void ForgetPlaces();
  bool IndexLookup(int dirCode, std::string_view name, int32_t& position) const;
  bool AddIndexEntry(int dirCode, std::string_view name, int64_t position);
  void ShowOpenError(const std::string& fileName);
  void ShowDiskError();
  void IndexOne(int sizeCode);
  bool ReadIndexFile(const std::string& hostPath);
  bool WriteIndexFile(const std::string& hostPath, size_t from);

  Console& console_;
  uint8_t* buffer_;
  std::string home_;
  std::string fontPath_;
  std::array<std::string, 9> dirs_;
  bool font32Replaced_ = false;
  bool indexing_ = false;

  std::vector<GlyphIndexEntry> index_;
  std::unordered_map<std::string, int32_t> indexKeys_;  // dir code byte + name
  std::array<MissEntry, kMissListSize> miss_;
  int missNext_ = 0;
  struct Listing {
    Listing() = default;
    ~Listing();
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    bool opened = false;
    bool listed = false;
    std::string hostDir;
    // The directory, held open so that asking whether it changed costs no
    // walk of its path (-1: it could not be opened, its path is asked).
    int dirFd = -1;
    FileTime changed;
    std::unordered_set<std::string> chrNames;  // upper case, ".CHR" included
    // The combined file, held open while the directory is as it was then.
    int combinedFd = -1;
    FileTime combinedChanged;
  };
  // The listing of a size directory, opened on first use, and the time the
  // directory last changed (zero when that cannot be told).
  Listing& ListingOf(int dirCode, FileTime& changed);
  // A descriptor of the combined file fileName of a size directory (-1:
  // it does not open). kept: the listing holds it open, the caller must not
  // close it.
  int CombinedFile(int dirCode, const std::string& fileName, bool& kept);
  // Within one FindGlyph: the directory already asked, and its answer.
  bool lookingUp_ = false;
  int lookedDir_ = -1;
  FileTime lookedTime_;
  std::unordered_map<std::string, Listing> listings_;  // by DOS directory name
  std::unordered_map<std::string, std::string> places_;
  Opens opens_;
};

}  // namespace vm
