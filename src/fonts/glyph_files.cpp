/*
 * Finds a glyph image by directory code and name and leaves it in the shared load buffer. A lookup
 * asks the list of recent misses, then the single files of the directory, then the combined file
 * from the position the index gives. BuildGlyphIndex fills that index from index files or by
 * walking the combined files; once it has run, a name missing from the index is not searched for
 * in a combined file. Listings and open descriptors are renewed when a directory's modification
 * time changes, while resolved paths stay until ForgetPlaces.
 */
#include "fonts/glyph_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/host_fs.h"
#include "platform/output_file.h"
#include "util/sjis.h"
#include "util/visible_text.h"

namespace vm {

namespace {

// Indexed by directory code, of which DirCodeOfSize yields 1, 2, 4 and 6. The working copy is
// dirs_, where IndexOne may redirect code 6.
constexpr const char* kDirTable[9] = {"Font12\\", "Font12\\", "Font16\\", "Font16\\", "Font24\\",
                                      "Font24\\", "Font32\\", "Font24\\", "Font24\\"};
constexpr const char* kCombinedName = "FONT";
constexpr const char* kIndexName = "VMTBL.TMP";
constexpr const char* kScanAll = "@@@";  // a name no record has
constexpr const char* kInstalledGlyphDir = "FONTS";  // where the home keeps its glyph directories

// The code is the first byte of the key, so the same name in two directories gives two keys.
std::string Key(int dirCode, std::string_view name) {
  std::string k(1, char(uint8_t(dirCode)));
  k.append(name);
  return k;
}

// A glyph name that can be part of a file name without leaving the size
// directory (names come from documents).
bool SafeFileName(std::string_view name) {
  for (unsigned char b : name)
    if (b < 0x20 || b == '\\' || b == '/' || b == ':') return false;
  return true;
}

// A read file with its size; reads at explicit positions and reports short
// reads as failures. Reads go through a window of the file, so that walking
// the small records of a combined file costs a read every few kilobytes,
// not three a record.
class ReadFile {
 public:
  explicit ReadFile(const std::string& hostPath) : ReadFile(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC), true) {}
  // A file opened elsewhere; owned: closed with this.
  ReadFile(int fd, bool owned) : fd_(fd), owned_(owned) {
    // A directory of that name opens on this host; it is not a glyph file.
    struct stat st;
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      if (owned_) ::close(fd_);
      // From here on IsOpen is false and the destructor has nothing to close.
      fd_ = -1;
    }
    if (fd_ >= 0) size_ = int64_t(st.st_size);
  }
  ~ReadFile() {
    if (fd_ >= 0 && owned_) ::close(fd_);
  }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int64_t Size() const { return size_; }
  bool ReadAt(int64_t pos, void* dst, size_t n) {
    // The range is tested against the size taken at opening, and as a difference, so pos + n is
    // not formed before it is known to fit.
    if (pos < 0 || pos > size_ || int64_t(n) > size_ - pos) return false;
    if (n == 0) return true;
    // The window starts with no bytes, so the first read fills it. With 4096 bytes held from
    // position 0, reading 4 bytes at 4094 would end at 4098, so the window is filled again from
    // 4094.
    if (pos < windowAt_ || pos + int64_t(n) > windowAt_ + int64_t(windowBytes_)) {
      // Larger than the window: straight into dst.
      if (n > sizeof window_) return ReadFully(pos, dst, n);
      const size_t want = size_t(std::min<int64_t>(int64_t(sizeof window_), size_ - pos));
      // Emptied before the fill: after a failed read, partly overwritten bytes must not pass for
      // those of the old position.
      windowBytes_ = 0;
      if (!ReadFully(pos, window_, want)) return false;
      windowAt_ = pos;
      windowBytes_ = want;
    }
    std::memcpy(dst, window_ + (pos - windowAt_), n);
    return true;
  }

 private:
  bool ReadFully(int64_t pos, void* dst, size_t n) {
    auto* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
      const ssize_t r = ::pread(fd_, out, n, off_t(pos));
      if (r < 0 && errno == EINTR) continue;
      // Zero means the file ended early, for instance because it became shorter after opening;
      // that counts as a failure like an error does.
      if (r <= 0) return false;
      out += r;
      pos += r;
      n -= size_t(r);
    }
    return true;
  }

  int fd_;
  bool owned_;
  int64_t size_ = 0;
  int64_t windowAt_ = 0;
  size_t windowBytes_ = 0;
  uint8_t window_[4096];
};

}  // namespace

// Splits a whole combined file held in memory into its records, in file order. On failure the
// records before the bad one stay in the list, and why names the byte where the bad one starts.
bool ScanFontRecords(std::string_view bytes, std::vector<FontRecord>& records, std::string* why) {
  records.clear();
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const int64_t size = int64_t(bytes.size());
  int64_t pos = 0;
  auto fail = [&](const char* what) {
    if (why) *why = std::string(what) + " at byte " + std::to_string(pos);
    return false;
  };
  while (pos < size) {
    const int len = p[pos];
    // Length byte, name and image header must all be there before the header is read: a 3-byte
    // name at position 0 needs at least 8 bytes.
    if (pos + 1 + len + 4 > size) return fail("record header past the end");
    const int64_t imageBytes = ImageBytes(p + pos + 1 + len);
    if (imageBytes > int64_t(kLoadBufferBytes)) return fail("image larger than the load buffer");
    if (pos + 1 + len + imageBytes > size) return fail("image past the end");
    FontRecord r;
    r.name.assign(bytes.data() + pos + 1, size_t(len));
    r.position = pos;
    r.image.assign(p + pos + 1 + len, p + pos + 1 + len + imageBytes);
    records.push_back(std::move(r));
    pos += 1 + len + imageBytes;
  }
  return true;
}

// Chooses the prefix for the glyph directories. A given path is taken as it is; otherwise one size
// directory directly in the home is enough for an empty prefix, and only without any is the
// installed directory tried.
std::string GlyphBase(const std::string& homeDir, std::string fontPath) {
  if (!fontPath.empty()) return fontPath;
  auto isDir = [](const std::string& hostPath) {
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  };
  // The home is listed once for all five names.
  const std::vector<std::string> found =
      hostfs::ResolveEachIn(homeDir, {"Font12", "Font16", "Font24", "Font32", kInstalledGlyphDir});
  for (size_t i = 0; i < 4; ++i)
    if (isDir(found[i])) return fontPath;
  return isDir(found[4]) ? std::string(kInstalledGlyphDir) + "\\" : fontPath;
}

// GlyphBase reads home_, so home_ has to be initialised before fontPath_.
GlyphFiles::GlyphFiles(Console& console, uint8_t* loadBuffer, std::string homeDir, std::string fontPath)
    : console_(console), buffer_(loadBuffer), home_(std::move(homeDir)), fontPath_(GlyphBase(home_, std::move(fontPath))) {
  for (int i = 0; i < 9; ++i) dirs_[size_t(i)] = kDirTable[i];
}

// Until IndexOne finds the 32-dot glyphs missing, size code 6 has its own directory code;
// afterwards it shares code 4, and with it the index entries of the 24-dot glyphs.
int GlyphFiles::DirCodeOfSize(int sizeCode) const {
  if (sizeCode <= 1) return 1;
  if (sizeCode <= 3) return 2;
  if (sizeCode == 6) return font32Replaced_ ? 4 : 6;
  return 4;
}

const std::string& GlyphFiles::Directory(int code) const {
  return dirs_[size_t(code >= 0 && code <= 8 ? code : 4)];
}

// With the prefix "FONTS\", code 4 and the file FONT this gives "FONTS\Font24\FONT", still a DOS
// name that HostPath or PlaceOf must resolve.
std::string GlyphFiles::DirFileName(int dirCode, std::string_view file) const {
  std::string s = fontPath_;
  s += Directory(dirCode);
  s.append(file);
  return s;
}

std::string GlyphFiles::HostPath(std::string_view dosName) const { return hostfs::ResolveIn(home_, dosName); }

bool GlyphFiles::ModTime(const std::string& hostPath, FileTime& t) {
  struct stat st;
  // A failure leaves the zero time, which IndexOne tests instead of the return value.
  t = FileTime{};
  if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  t.sec = int64_t(st.st_mtim.tv_sec);
  t.nsec = int64_t(st.st_mtim.tv_nsec);
  return true;
}

bool GlyphFiles::SetModTime(const std::string& hostPath, const FileTime& t) {
  struct timespec ts[2];
  ts[0].tv_sec = 0;
  ts[0].tv_nsec = UTIME_OMIT;  // access time stays
  ts[1].tv_sec = time_t(t.sec);
  ts[1].tv_nsec = long(t.nsec);
  return ::utimensat(AT_FDCWD, hostPath.c_str(), ts, 0) == 0;
}

// ---------------------------------------------------------------------------
// Messages

void GlyphFiles::ShowOpenError(const std::string& fileName) {
  std::string m = "\r\nSet \"";
  m += VisibleSjis(fileName);
  m += "\" and restart !";
  console_.Write(m);
  console_.GetKey();
}

void GlyphFiles::ShowDiskError() {
  console_.Write("\x1b[1;1HDisk Error. Press [ESC] \x1b[0K");
  while (!console_.KeyWaiting()) {
  }
  // The key stays held for whoever reads next.
  console_.Write("\r\x1b[0K");
}

// ---------------------------------------------------------------------------
// Miss list and index

bool GlyphFiles::InMissList(int dirCode, std::string_view upperName) const {
  for (const MissEntry& e : miss_)
    if (e.dirCode == dirCode && e.name == upperName) return true;
  return false;
}

void GlyphFiles::ClearMissList() {
  for (MissEntry& e : miss_) e = MissEntry{};
  missNext_ = 0;
}

bool GlyphFiles::IndexLookup(int dirCode, std::string_view name, int32_t& position) const {
  auto it = indexKeys_.find(Key(dirCode, name));
  if (it == indexKeys_.end()) return false;
  position = it->second;
  return true;
}

// Adds to the list and the key map together, so the two stay in step. The list keeps the order
// that WriteIndexFile relies on, and the map serves the lookups.
bool GlyphFiles::AddIndexEntry(int dirCode, std::string_view name, int64_t position) {
  if (index_.size() >= size_t(kIndexCapacity)) return false;
  if (name.size() > size_t(kNameMax)) return false;  // an entry holds 8 characters
  if (position < 0 || position > std::numeric_limits<int32_t>::max()) return false;
  // A key already present keeps its position: of records with equal names the first one wins, and
  // walking over known records again adds nothing.
  if (!indexKeys_.try_emplace(Key(dirCode, name), int32_t(position)).second) return false;
  index_.push_back(GlyphIndexEntry{uint8_t(dirCode), std::string(name), int32_t(position)});
  return true;
}

// ---------------------------------------------------------------------------
// Lookup

bool GlyphFiles::FindGlyph(int dirCode, std::string_view name) {
  const std::string n = UpperSJ(name);
  if (InMissList(dirCode, n)) return false;
  // The directory is asked once whether it changed, for both places.
  struct Lookup {
    GlyphFiles& files;
    // While this object lives, ListingOf may reuse the directory time it has read. The destructor
    // ends that on each way out, so the next lookup asks the file system afresh.
    explicit Lookup(GlyphFiles& f) : files(f) { files.lookingUp_ = true; }
    ~Lookup() {
      files.lookingUp_ = false;
      files.lookedDir_ = -1;
    }
  } lookup(*this);
  bool readError = false;
  if (LoadSingle(dirCode, n, readError)) return true;
  // A single file that can't be read is not entered as a miss, so the next request tries it again.
  if (readError) return false;
  if (LoadFromCombined(DirFileName(dirCode, kCombinedName), dirCode, n)) return true;
  // The list is a ring: once it is full, a new miss overwrites the oldest, and that name is
  // searched for again.
  miss_[size_t(missNext_)] = MissEntry{dirCode, n};
  missNext_ = (missNext_ + 1) % kMissListSize;
  return false;
}

GlyphFiles::Listing& GlyphFiles::ListingOf(int dirCode, FileTime& changed) {
  // Keyed by directory name, not by code, so codes that lead to the same directory share one
  // listing.
  Listing& l = listings_[DirFileName(dirCode, "")];
  if (!l.opened) {
    l.opened = true;
    l.hostDir = HostPath(DirFileName(dirCode, ""));
    l.dirFd = ::open(l.hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  // Second question within one lookup: the time read for the single files serves for the combined
  // file too.
  if (lookedDir_ == dirCode) {
    changed = lookedTime_;
    return l;
  }
  struct stat st;
  // Stays zero when the directory can't be asked; CombinedFile then keeps no descriptor, having no
  // time to compare later.
  changed = FileTime{};
  if ((l.dirFd >= 0 ? ::fstat(l.dirFd, &st) : ::stat(l.hostDir.c_str(), &st)) == 0)
    changed = FileTime{int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec)};
  if (lookingUp_) {
    lookedDir_ = dirCode;
    lookedTime_ = changed;
  }
  return l;
}

// Gives a descriptor of the combined file, or -1. With kept true it belongs to the listing and the
// caller must not close it; with kept false the caller has to.
int GlyphFiles::CombinedFile(int dirCode, const std::string& fileName, bool& kept) {
  FileTime changed;
  Listing& l = ListingOf(dirCode, changed);
  // The file is held open while its directory is unchanged: replacing it,
  // or taking it away, changes the directory. One written over in place is
  // read as it is now through the same descriptor.
  if (l.combinedFd >= 0 && !(changed == l.combinedChanged)) {
    ::close(l.combinedFd);
    // Reset at once, because the open below may fail and the closed number must not be used or
    // closed again.
    l.combinedFd = -1;
  }
  kept = !changed.IsZero();
  if (l.combinedFd >= 0) return l.combinedFd;
  const int fd = ::open(PlaceOf(fileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && kept) {
    l.combinedFd = fd;
    l.combinedChanged = changed;
  }
  return fd;
}

bool GlyphFiles::SingleFileListed(int dirCode, const std::string& upperName) {
  FileTime changed;
  Listing& l = ListingOf(dirCode, changed);
  struct stat st;
  if (!l.listed || !(changed == l.changed)) {
    l.listed = true;
    // This time was read before the listing, so a change made during the reading is not taken as
    // already seen.
    l.changed = changed;
    l.chrNames.clear();
    if (DIR* d = ::opendir(l.hostDir.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        const size_t n = std::strlen(e->d_name);
        if (n < 4 || strcasecmp(e->d_name + n - 4, ".chr") != 0) continue;
        bool ok = true;
        // Names that don't convert are left out of the set; the direct check at the end is there
        // for names outside ASCII.
        const std::string sjis = hostfs::Utf8ToSjis(e->d_name, &ok);
        if (ok) l.chrNames.insert(UpperSJ(sjis));
      }
      ::closedir(d);
    }
  }
  // Both sides are in upper case, so a file "a.chr" is found for the name "A".
  if (l.chrNames.count(upperName + ".CHR")) return true;
  // A name the listing cannot tell (one with characters that may read
  // otherwise once converted) is looked for as it is written.
  if (std::all_of(upperName.begin(), upperName.end(), [](char c) { return uint8_t(c) < 0x80; })) return false;
  bool ok = true;
  const std::string exact = hostfs::SjisToUtf8(upperName + ".chr", &ok);
  return ok && ::stat((l.hostDir + (l.hostDir.empty() || l.hostDir.back() == '/' ? "" : "/") + exact).c_str(), &st) == 0;
}

// The listing owns both descriptors, so clearing listings_ in ForgetPlaces closes them.
GlyphFiles::Listing::~Listing() {
  if (dirFd >= 0) ::close(dirFd);
  if (combinedFd >= 0) ::close(combinedFd);
}

// Resolves a name once and gives the same host path from then on, even if the file was missing at
// the time, until ForgetPlaces.
const std::string& GlyphFiles::PlaceOf(const std::string& dosName) {
  auto it = places_.find(dosName);
  if (it == places_.end()) it = places_.emplace(dosName, HostPath(dosName)).first;
  return it->second;
}

void GlyphFiles::ForgetPlaces() {
  listings_.clear();
  places_.clear();
}

// Tells two failures apart: with readError false there is no such file and the combined file may
// be tried, with readError true the file is there but unreadable and the search ends.
bool GlyphFiles::LoadSingle(int dirCode, const std::string& upperName, bool& readError) {
  readError = false;
  if (!SafeFileName(upperName)) return false;
  if (!SingleFileListed(dirCode, upperName)) return false;
  ReadFile f(HostPath(DirFileName(dirCode, upperName + ".chr")));
  if (!f.IsOpen()) return false;
  ++opens_.single;
  uint8_t header[4];
  bool ok = f.ReadAt(0, header, 4);
  // Without a header the size is 0, and the tests below stop before size - 4 is used.
  const int64_t size = ok ? ImageBytes(header) : 0;
  // An image larger than the load buffer is never read: the file is taken
  // as unreadable.
  ok = ok && size <= int64_t(kLoadBufferBytes) && f.ReadAt(4, buffer_ + 4, size_t(size - 4));
  if (!ok) {
    ShowDiskError();
    readError = true;
    return false;
  }
  // The header goes in last, so the buffer's header changes only when the rest of the image has
  // been read.
  std::memcpy(buffer_, header, 4);
  return true;
}

// Walks the records from a starting position until the name matches. An indexed name starts at its
// stored position, but the record's own name is still compared, so a position that doesn't fit
// leads to a further walk and not to a wrong glyph.
bool GlyphFiles::LoadFromCombined(const std::string& fileName, int dirCode, std::string_view name) {
  const std::string n = UpperSJ(name);
  int64_t pos = 0;
  int32_t indexed = 0;
  if (IndexLookup(dirCode, n, indexed)) {
    pos = indexed < 0 ? 0 : indexed;
  } else if (!indexing_) {
    // Outside indexing, a name without an entry is given up here without opening the file.
    return false;
  }
  bool kept = false;
  const int fd = CombinedFile(dirCode, fileName, kept);
  // Closes the descriptor at the end only when the listing did not keep it.
  ReadFile f(fd, !kept);
  if (!f.IsOpen()) {
    ShowOpenError(fileName);
    return false;
  }
  ++opens_.combined;
  bool found = false, failed = false;
  // Every record is at least 7 bytes long, so the walk always ends.
  while (pos < f.Size() && !found && !failed) {
    uint8_t len = 0;
    char nameBytes[256];
    uint8_t header[4];
    if (!f.ReadAt(pos, &len, 1) || !f.ReadAt(pos + 1, nameBytes, len) || !f.ReadAt(pos + 1 + len, header, 4)) {
      failed = true;
      break;
    }
    const std::string recName = UpperSJ(std::string_view(nameBytes, len));
    const int64_t size = ImageBytes(header);
    // The walk itself builds the index: each record passed is entered, and one already known is
    // refused without harm.
    AddIndexEntry(dirCode, recName, pos);
    const int64_t imagePos = pos + 1 + len;
    if (recName == n) {
      // Only the wanted image has to fit the load buffer; others are stepped over by their size.
      if (size > int64_t(kLoadBufferBytes) || !f.ReadAt(imagePos + 4, buffer_ + 4, size_t(size - 4))) {
        failed = true;
        break;
      }
      std::memcpy(buffer_, header, 4);
      found = true;
    }
    // A record at 0 with a 3-byte name and a 294-byte image puts the next one at 0 + 1 + 3 + 294 =
    // 298.
    pos = imagePos + size;
  }
  if (failed) ShowDiskError();
  return found;
}

// ---------------------------------------------------------------------------
// Index file

bool GlyphFiles::ReadIndexFile(const std::string& hostPath) {
  std::string bytes;
  if (!hostfs::ReadHostFile(hostPath, bytes)) return false;
  ++opens_.indexFile;
  // The division drops an incomplete record at the end.
  const size_t records = bytes.size() / size_t(kIndexRecordBytes);
  for (size_t i = 0; i < records && index_.size() < size_t(kIndexCapacity); ++i) {
    const auto* r = reinterpret_cast<const uint8_t*>(bytes.data()) + i * size_t(kIndexRecordBytes);
    const int len = r[0];
    if (len > kNameMax) continue;  // not a record this program writes
    const std::string name = UpperSJ(std::string_view(reinterpret_cast<const char*>(r + 1), size_t(len)));
    const int32_t pos = ReadLe32(r + 10);
    // A record has its name length at byte 0, the name from byte 1, the directory code at 9 and
    // the position from 10. A negative position becomes 0, so the lookup walks from the start of
    // the file.
    AddIndexEntry(r[9], name, pos < 0 ? 0 : pos);
  }
  return true;
}

// Writes the entries from index `from` on, which lets IndexOne store just those its own walk has
// added.
bool GlyphFiles::WriteIndexFile(const std::string& hostPath, size_t from) {
  std::string bytes;
  for (size_t i = from; i < index_.size(); ++i) {
    const GlyphIndexEntry& e = index_[i];
    uint8_t r[kIndexRecordBytes] = {};
    r[0] = uint8_t(e.name.size());
    // AddIndexEntry refuses names over kNameMax, so this can't run into the directory code at byte
    // 9; shorter names are padded by the zero fill.
    std::memcpy(r + 1, e.name.data(), e.name.size());
    r[9] = e.dirCode;
    WriteLe32(r + 10, e.position);
    bytes.append(reinterpret_cast<const char*>(r), sizeof r);
  }
  // A half-written index would send lookups to wrong places: it takes the
  // name only when whole.
  std::string error;
  return ReplaceFileContents(hostPath, bytes, error);
}

void GlyphFiles::IndexDirectory(int sizeCode) {
  // The earlier value is put back, so a call made while indexing is already on does not switch it
  // off.
  const bool wasIndexing = indexing_;
  indexing_ = true;
  IndexOne(sizeCode);
  indexing_ = wasIndexing;
}

void GlyphFiles::IndexOne(int sizeCode) {
  const int d = DirCodeOfSize(sizeCode);
  const std::string fontName = DirFileName(d, kCombinedName);
  FileTime fontTime;
  // Their places are kept for the lookups that follow.
  const bool fontExists = ModTime(PlaceOf(fontName), fontTime);
  // Of the directory codes only 6 is above 4. For the others a missing combined file goes on to
  // LoadFromCombined, which shows the message.
  if (!fontExists && d > 4) {
    // No 32-dot glyphs: size code 6 uses the 24-dot ones and their index.
    dirs_[6] = kDirTable[4];
    font32Replaced_ = true;
    return;
  }
  const std::string indexPath = PlaceOf(DirFileName(d, kIndexName));
  FileTime indexTime;
  ModTime(indexPath, indexTime);
  // An index file counts as current only when its time equals that of the combined file exactly;
  // newer is not enough. If it can't be read, the walk below replaces it.
  if (!indexTime.IsZero() && indexTime == fontTime && ReadIndexFile(indexPath)) return;

  const size_t k = index_.size();
  // No record matches this name, so the walk runs to the end of the file and enters what it
  // passes; the result is not needed.
  LoadFromCombined(fontName, d, kScanAll);
  // Gives the index the combined file's time, which is what the comparison above looks for at the
  // next start.
  if (WriteIndexFile(indexPath, k)) SetModTime(indexPath, fontTime);
}

void GlyphFiles::BuildGlyphIndex() {
  ForgetPlaces();
  for (int i = 0; i < 9; ++i) dirs_[size_t(i)] = kDirTable[i];
  // Undone before size code 6 is indexed, as DirCodeOfSize would otherwise answer 4 and the 32-dot
  // directory would not be tried again.
  font32Replaced_ = false;
  // Lets LoadFromCombined walk a file for a name that has no entry.
  indexing_ = true;
  ClearMissList();
  index_.clear();
  indexKeys_.clear();
  // Room for a full index from the start: no growing while it is read.
  index_.reserve(size_t(kIndexCapacity));
  indexKeys_.reserve(size_t(kIndexCapacity));
  // All four share one index capacity, so the directories indexed first get their entries in
  // first.
  for (int s : {4, 2, 1, 6}) IndexOne(s);
  indexing_ = false;
}

}  // namespace vm
