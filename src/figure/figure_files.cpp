/*
 * Converts figures to and from their element and text files, where reading appends to the figure
 * in memory. ReadFigureFiles finds the files and hands the streams to ReadFigureStreams, which
 * changes part and text numbers so that the new elements do not take over old entries.
 * ElementFileBytes and TextFileBytes give the bytes for saving. Text order must be kept, since
 * text elements refer to their texts by position.
 */
#include "figure/figure_files.h"

#include <array>

#include "platform/host_fs.h"
#include "platform/text_encoding.h"
#include "util/scan.h"
#include "util/sjis.h"
#include "util/visible_text.h"

namespace vm {

const char kFigureMissingMessage[] =
    "\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xC8\x82\xA2\x82\xA9\x81\x41\x83\x47\x83\x89\x81\x5B\x82\xAA\x82\xA0"
    "\x82\xE8\x82\xDC\x82\xB7\x81\x42";

namespace {

// Lines of the text file are read this far before they are cut to their
// field (so that a two-byte character at the cut is not split).
constexpr size_t kLineRead = 255;

// Owns one open stream, or none, and closes it on every way out. Copying is barred because two
// owners would close the same stream twice.
class FileCloser {
 public:
  explicit FileCloser(std::FILE* f = nullptr) : f_(f) {}
  ~FileCloser() {
    if (f_) std::fclose(f_);
  }
  void Reset(std::FILE* f) {
    if (f_) std::fclose(f_);
    f_ = f;
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  std::FILE* f_;
};

std::string Counted(size_t n, const char* what) { return "\r" + IntText(int32_t(n), 4, ' ') + what; }

// Guards each use of a part number as an index into the part arrays.
bool IsPart(int p) { return p >= 0 && p < Figure::kParts; }

}  // namespace

// Keeps the directory and cuts the last component at its first dot: "A.B\C.D.FIG" gives "A.B\C".
// Stepping over both bytes of a two-byte character keeps a second byte equal to a backslash from
// counting as a separator. A bare ".FIG" gives an empty name, which the callers refuse.
std::string FigureBaseName(std::string_view name) {
  size_t start = 0;
  for (size_t i = 0; i < name.size(); i += IsLead(static_cast<unsigned char>(name[i])) ? 2 : 1)
    if (name[i] == '\\' || name[i] == '/' || name[i] == ':') start = i + 1;
  const int dot = PosChar('.', name.substr(start));
  if (dot > 0) name = name.substr(0, start + size_t(dot) - 1);
  return CutSJ(name, Figure::kFileNameMax);
}

FigureReadResult ReadFigureStreams(std::FILE* elements, std::FILE* texts,
                                   const std::function<std::FILE*()>& openNames, Figure& fig,
                                   const FigureProgress& progress) {
  FigureReadResult r;
  // Without both streams the figure stays unchanged and read stays false.
  if (!elements || !texts) return r;
  r.read = true;

  // Elements, while the list has room.
  std::vector<FigureElement> fresh;
  // Counts old and new elements together, because the capacity holds for the whole list.
  size_t n = fig.elements.size();
  size_t t = 0;
  FigureElement e;
  while (n < fig.capacity && ReadFigureElement(elements, e)) {
    ++n;
    if (progress && n % 10 == 0) progress(Counted(n, " data"));
    // Later steps index the part arrays by this number, so one out of range becomes part 0.
    if (!IsPart(e.part)) e.part = 0;
    if (e.IsText()) ++t;
    fresh.push_back(e);
  }
  // One more read tells a file that just fits from one that was cut short.
  if (n >= fig.capacity && ReadFigureElement(elements, e)) r.elementListFull = true;

  // Parts of the new elements that collide with the old ones are renumbered
  // to numbers that neither the old nor the new elements use.
  std::array<bool, Figure::kParts> oldUsed{}, newUsed{}, taken{};
  std::array<int, Figure::kParts> renumber{};
  for (const FigureElement& o : fig.elements)
    if (IsPart(o.part)) oldUsed[size_t(o.part)] = true;
  for (const FigureElement& f : fresh) newUsed[size_t(f.part)] = true;
  for (int p = 0; p < Figure::kParts; ++p) renumber[size_t(p)] = p;
  // Part 0 is shared and keeps its number. If the old elements use 1 and 2 and the new ones 2 and
  // 3, new part 2 becomes 4, the first number free on both sides, and 3 stays. When no number is
  // free, the part keeps its own and joins the old one.
  for (int p = 1; p < Figure::kParts; ++p) {
    if (!oldUsed[size_t(p)] || !newUsed[size_t(p)]) continue;
    for (int q = 1; q < Figure::kParts; ++q) {
      if (oldUsed[size_t(q)] || newUsed[size_t(q)] || taken[size_t(q)]) continue;
      renumber[size_t(p)] = q;
      taken[size_t(q)] = true;
      break;
    }
  }

  // Texts.
  const size_t m = fig.texts.size();
  size_t read = 0;
  std::string line;
  while (read < t && fig.texts.size() < Figure::kMaxTexts) {
    if (!ReadFigureLine(texts, kLineRead, line)) break;
    fig.texts.push_back(CutSJ(line, Figure::kTextMax));
    ++read;
    if (progress && fig.texts.size() % 10 == 0) progress(Counted(fig.texts.size(), " text"));
  }
  if (read < t && fig.texts.size() >= Figure::kMaxTexts) {
    r.textListFull = true;
    // The texts that found no room still stand before the part names.
    for (size_t k = read; k < t; ++k)
      if (!ReadFigureLine(texts, kLineRead, line)) break;
  }
  r.texts = read;

  // Part names: after the texts, or from the ".NAM" file.
  std::FILE* names = texts;
  FileCloser closeNames;
  // The separate name file is opened only when the text file has no line left after the texts.
  bool have = ReadFigureLine(names, kLineRead, line);
  if (!have) {
    names = openNames ? openNames() : nullptr;
    closeNames.Reset(names);
    r.namesFromNam = names != nullptr;
    have = names && ReadFigureLine(names, kLineRead, line);
  }
  for (int k = 0; have && k < Figure::kParts - 1; ++k) {
    // Line k names part k as numbered in the file, so the name goes to that part's new number.
    // Lines of unused parts are read but not stored, which keeps the count in step.
    if (newUsed[size_t(k)]) fig.partNames[size_t(renumber[size_t(k)])] = CutSJ(line, Figure::kPartNameMax);
    have = ReadFigureLine(names, kLineRead, line);
  }

  // The new elements, renumbered; text elements numbered after the old
  // texts, each with a text.
  size_t k = 0;
  for (FigureElement& f : fresh) {
    f.part = int16_t(renumber[size_t(f.part)]);
    if (f.IsText()) {
      ++k;
      // k also counts dropped text elements, so once the limit is passed all later ones are
      // dropped too.
      if (m + k > Figure::kMaxTexts) {
        ++r.textsDropped;
        continue;
      }
      // An empty text fills the gap, so that number m + k exists. With 3 old texts and 1 read for
      // 2 text elements, the elements get 4 and 5, and text 5 is empty.
      if (k > read) {
        fig.texts.emplace_back();
        ++r.textsMissing;
      }
      f.x2 = int16_t(m + k);
    }
    fig.elements.push_back(f);
    ++r.elements;
  }
  fig.saved = false;
  return r;
}

FigureReadResult ReadFigureFiles(std::string_view name, Figure& fig, const FigureProgress& progress) {
  const std::string base = FigureBaseName(name);
  std::FILE* elements = base.empty() ? nullptr : hostfs::Open(base + ".FIG", "rb");
  FileCloser closeElements(elements);
  std::FILE* texts = nullptr;
  // The texts may be UTF-8 or have LF line ends: they are read from their
  // Shift-JIS CR LF form.
  std::string textBytes;
  if (elements) {
    // The first file that opens is the one used; ".TXT" is tried only when there is no ".VMX" to
    // open.
    for (const char* ext : {".VMX", ".TXT"}) {
      std::FILE* f = hostfs::Open(base + ext, "rb");
      if (!f) continue;
      std::fclose(f);
      // The stream reads directly from textBytes, which is declared before closeTexts and so
      // outlives it. An empty text file gets a temporary file, since fmemopen may refuse a size of
      // zero.
      if (ReadDataTextFile(hostfs::ToHostPath(base + ext), textBytes))
        texts = textBytes.empty() ? std::tmpfile() : fmemopen(textBytes.data(), textBytes.size(), "rb");
      break;
    }
  }
  FileCloser closeTexts(texts);
  if (!elements || !texts) {
    FigureReadResult r;
    r.message = "\"" + VisibleSjis(base) + "\"" + kFigureMissingMessage;
    return r;
  }
  FigureReadResult r =
      ReadFigureStreams(elements, texts, [&base]() { return hostfs::Open(base + ".NAM", "rb"); }, fig, progress);
  // Only a figure without a name takes that of the file; appending to a named one keeps its name.
  if (fig.fileName.empty()) fig.fileName = base;
  return r;
}

std::string ElementFileBytes(const Figure& fig) {
  std::string bytes(fig.elements.size() * FigureElement::kBytes, '\0');
  for (size_t i = 0; i < fig.elements.size(); ++i)
    EncodeFigureElement(fig.elements[i], reinterpret_cast<uint8_t*>(&bytes[i * FigureElement::kBytes]));
  return bytes;
}

std::string TextFileBytes(const Figure& fig) {
  std::string bytes;
  for (const std::string& text : fig.texts) bytes += text + "\r\n";
  std::array<bool, Figure::kParts> used{};
  for (const FigureElement& e : fig.elements)
    if (IsPart(e.part)) used[size_t(e.part)] = true;
  const int high = fig.HighestPartUsed();
  // Unused parts below the highest get an empty line, because the reader tells parts by line
  // position: with parts 0 and 2 in use, three lines are written and the middle one is empty.
  for (int p = 0; p <= high && p < Figure::kParts; ++p) {
    if (used[size_t(p)]) bytes += fig.partNames[size_t(p)];
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace vm
