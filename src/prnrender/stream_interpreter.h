// The virtual printer's reading head: turns a printer byte stream of one
// family into pages. One entry (Feed) takes bytes in any slices; a parse
// state says what the next byte means; each finished command is carried out
// by one switch. Commands it does not know are skipped with their command
// letter and reported; a command's data is never read past the length its
// header announced, and nothing it allocates grows with what a header
// claims (a band of 60 000 columns is drawn up to the paper's edge and the
// rest of its data is only counted).
//
// The head position is kept in 1/1440 inch: x from the paper's left edge,
// y from the top of the sheet. A character cell and a bit-image band both
// hang down from y. Line feeds move y by the current pitch, FF ejects the
// sheet, and a head that has gone past the bottom of the sheet starts the
// next one before it prints.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "prnrender/page_image.h"

namespace vm::prn {

struct InterpreterOptions {
  Family family = Family::kVP;
  Paper paper = Paper::kA4;
  // Proportional widths of the one-byte codes; a code without a width keeps
  // the ten-per-inch cell.
  WidthTable propWidths{};
  // Pages beyond this are dropped and reported.
  int maxPages = 10000;
  // Characters beyond this on one page are dropped and reported.
  size_t maxCharsPerPage = 200000;
  // Told where every band starts (null: nobody).
  BandListener* bands = nullptr;
};

class StreamInterpreter {
 public:
  StreamInterpreter(const InterpreterOptions& options, PageSink& sink);

  void Feed(const uint8_t* data, size_t n);
  void Feed(std::string_view bytes) { Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }

  // Ends the stream: reports a command cut off by the end, and hands on the
  // sheet in progress if anything was printed or fed on it (a stream that
  // printed nothing at all still gives one blank sheet). Returns false when
  // the sink failed.
  bool Finish();

  // What was wrong with the stream: one line each, the first ones only,
  // followed by a count of the rest.
  std::vector<std::string> Problems() const;
  bool HadProblems() const { return problemCount_ > 0; }
  bool SinkFailed() const { return sinkFailed_; }
  int PagesOut() const { return pagesOut_; }

  // The head, for tests: units of 1/1440 inch.
  int64_t HeadX() const { return x_; }
  int64_t HeadY() const { return y_; }

 private:
  enum class State : uint8_t {
    kText,         // characters and control codes
    kKanjiTrail,   // second byte of a JIS pair
    kEsc,          // after ESC
    kFs,           // after FS (ESC/P)
    kSub,          // after SUB (NEC)
    kArgs,         // fixed number of parameter bytes
    kDigits,       // NEC decimal field
    kDigitsMore,   // NEC decimal field that may carry one more digit
    kImage,        // bit-image data
    kSkip,         // data of a command that is not shown
    kSkipToNul,    // a list ended by NUL
  };

  // Commands that take parameters, named after their bytes.
  enum class Cmd : uint8_t {
    kNone,
    // NEC
    kNecMargin,    // ESC L nnn
    kNecTab,       // ESC F nnnn
    kNecPitch,     // ESC T nn
    kNecImage24,   // ESC J nnnn
    kNecImage8,    // ESC S nnnn
    kNecScale,     // ESC e n n
    kNecReset,     // ESC c 1
    // ESC/P
    kEscPitch180,  // ESC 3 n
    kEscPitch60,   // ESC A n
    kEscPitch360,  // ESC + n
    kEscFeed,      // ESC J n
    kEscBackFeed,  // ESC j n
    kEscMargin,    // ESC l n
    kEscAbs,       // ESC $ nL nH
    kEscRel,       // ESC \ nL nH
    kEscImage,     // ESC * m nL nH
    kEscImageK,    // ESC K/L/Y/Z nL nH
    kEscWide,      // ESC W n
    kEscTall,      // ESC w n
    kEscProp,      // ESC p n
    kEscMaster,    // ESC ! n
    kEscCharSet,   // ESC C n (0 n)
    kEscExtended,  // ESC ( c nL nH data
    kFsSpacing,    // FS S n1 n2
    kFsQuad,       // FS W n
    kIgnore,       // parameters read and dropped
  };

  void Byte(uint8_t b);
  void Text(uint8_t b);
  void Control(uint8_t b);
  void NecEsc(uint8_t b);
  void EscpEsc(uint8_t b);
  void EscpFs(uint8_t b);
  void NecSub(uint8_t b);
  void Args(Cmd cmd, int n);
  void Digits(Cmd cmd, int n);
  void RunArgs();
  void RunDigits();
  void StartImage(int64_t columns, int bytesPerColumn, int hdpi, int pins, int pinUnits, bool necBits);
  void ImageByte(uint8_t b);
  // Takes the whole columns of the bit image in progress that data holds
  // (n bytes); the bytes taken.
  size_t ImageColumns(const uint8_t* data, size_t n);
  void DrawColumn();

  void PutChar(char32_t code, bool fullWidth, uint8_t oneByte);
  void LineFeed(int64_t units);
  void SetMargin(int64_t units);
  void Reset();
  void EnsureOnSheet();
  void EjectSheet();
  void EmitSheet();
  void Touch() { touched_ = true; }
  void SetDots(int x0, int x1, int y0, int y1);
  void Problem(const std::string& text);
  std::string CmdName() const;

  InterpreterOptions opt_;
  FamilyMetrics m_;
  PageSink& sink_;

  // Head and modes.
  int64_t x_ = 0, y_ = 0;
  int64_t margin_ = 0;
  int64_t pitch_ = kUnitsPerInch / 6;
  bool necPitch180_ = false;
  bool kanji_ = false;
  bool prop_ = false;
  int necScaleX_ = 1, necScaleY_ = 1;
  bool escWide_ = false, escTall_ = false, fsQuad_ = false;
  int kanjiLeft_ = 0, kanjiRight_ = 6;

  // Parsing.
  State state_ = State::kText;
  Cmd cmd_ = Cmd::kNone;
  uint8_t lead_ = 0;       // the byte after ESC / FS / SUB of the command
  uint8_t prefix_ = 0;     // ESC, FS or SUB
  uint8_t args_[8] = {};
  int argCount_ = 0, argNeed_ = 0;
  int digitValue_ = 0;
  int64_t skipLeft_ = 0;
  int nulListLeft_ = 0;
  uint64_t offset_ = 0;     // bytes read so far
  uint64_t cmdOffset_ = 0;  // where the command in progress began
  uint8_t kanjiRow_ = 0;

  // Bit image in progress.
  int64_t imageColumnsLeft_ = 0;
  int imageBytesPerColumn_ = 3;
  int imagePins_ = 24;
  int imagePinUnits_ = 8;
  int imageColumnUnits_ = 8;
  bool imageNecBits_ = false;
  uint8_t column_[6] = {};
  int columnFill_ = 0;

  // The sheet.
  PageImage page_;
  int64_t sheetHeightUnits_ = 0;
  bool touched_ = false;
  int pagesOut_ = 0;
  bool pagesCapped_ = false;
  bool charsCapped_ = false;
  bool sinkFailed_ = false;
  bool finished_ = false;

  std::vector<std::string> problems_;
  uint64_t problemCount_ = 0;
};

}  // namespace vm::prn
