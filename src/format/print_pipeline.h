// Print threads. While a job prints and nobody looks at the screen, the
// drawing of a line and the making of its printer bytes need nothing of the
// formatter but the laid-out tree and the settings it was laid out with, so
// lines are handed to threads with screens of their own while the formatter
// lays out the next ones. Their bytes reach the printer in document order,
// with whatever the formatter writes between them (feeds, page breaks,
// lines it prints itself) in its place.
//
// A print thread draws only glyphs the glyph cache already holds (through
// the cache's shared table) and never reads a file or waits for the user. A
// line that needs another glyph, or whose drawing fails, is drawn again on
// the formatter's thread when its turn comes, through the glyph cache, so
// that loading and error reports stay where they always were.
#pragma once
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "fonts/glyph_cache.h"
#include "fonts/glyph_table.h"
#include "format/line_strips.h"
#include "format/port_writer.h"
#include "format/tree_copy.h"
#include "layout/box.h"
#include "platform/char_patterns.h"
#include "platform/printer_port.h"

namespace vm {

// One line for a print thread: a copy of its tree (the formatter's own
// boxes are freed at once), what drawing and printing it reads, then what
// came of it.
struct PrintLineJob {
  FlatTree tree;
  PageSettings settings;
  StripLine line;
  double stretch = 1.0;
  int reach = 0;
  int gap = 0;
  bool twoPass = false;
  bool answers = false;
  std::string text;  // the document line, for an error report

  // Filled in by the thread.
  std::string bytes;
  std::string error;    // the drawing failed
  bool missed = false;  // a glyph was not in the shared table
  bool drawnHere = false;  // on the formatter's thread, through the glyph cache
  std::atomic<bool> done{false};
  // Bytes the formatter wrote after this line was handed over and before
  // the next one was.
  std::string after;
  // With a drawing sink: the line's shapes, and those of the lines the
  // formatter printed itself meanwhile, each with where in `after` its
  // bytes begin.
  LineDrawing drawing;
  std::vector<std::pair<size_t, LineDrawing>> afterDrawings;

  Box* Root() { return tree.Root(); }
};

// Readies a laid-out tree (at its place, stretched) for the print threads:
// boxes that draw and print nothing where they are go back to the pool.
// False when the tree holds a box that only the formatter's thread may draw
// (a figure reads files); the tree draws and prints as before either way.
bool PrepareTreeForThreads(BoxPool& pool, Box* root);

// A screen of its own and a painter on it, where a job is drawn and
// printed (print_pipeline.cpp).
class PrintLane;

class PrintPipeline {
 public:
  // The print threads for a formatter: its glyph cache and character
  // patterns. threads 0 makes no threads (Active() is false).
  PrintPipeline(GlyphCache& cache, CharPatternSource& patterns, int threads);
  ~PrintPipeline();
  PrintPipeline(const PrintPipeline&) = delete;
  PrintPipeline& operator=(const PrintPipeline&) = delete;

  // The threads start when the first batch of lines is handed over (a
  // short job draws its few lines on the formatter's thread instead).
  bool Active() const { return threads_ > 0; }
  int Threads() const { return threads_; }
  // Threads that were started (fewer than Threads() when the system gave
  // no more).
  int Started() const { return static_cast<int>(workers_.size()); }
  // Whether a job that ends before its first batch is full draws its lines
  // on the formatter's thread (the default); false starts the threads for
  // any line (tests of the threads on small documents).
  void DrawShortJobsHere(bool here) { shortJobsHere_ = here; }
  // Whether the formatter draws lines that wait for a thread rather than
  // sleep or run ahead (the default); false leaves every line to the
  // threads (tests of what they do).
  void DrawHereWhenBehind(bool here) { behindHere_ = here; }

  // The port the formatter writes to while a job prints on `real` (null
  // ends that): bytes go to the real port at once while no line is out,
  // else after the last line handed over. With a drawing sink the threads
  // record the shapes of their lines and hand them to it, each before the
  // line's bytes. The real port (and the sink) are written on a thread of
  // their own (port_writer.h): only between Drain() and the next line
  // handed over may the caller write the real port directly.
  PrinterPort& Begin(PrinterPort* real, DrawingSink* sink = nullptr);
  // The shapes of a line the formatter prints itself, before its bytes.
  void Note(LineDrawing&& drawing);

  // A job to fill and hand over (one that was used before, when there is).
  std::unique_ptr<PrintLineJob> NewJob();
  // A job that is not handed over after all, kept for the next line.
  void Return(std::unique_ptr<PrintLineJob> job) { Recycle(std::move(job)); }
  // Hands a line over. Finished lines at the head are written out, and when
  // too many lines are out the oldest is waited for.
  void Submit(std::unique_ptr<PrintLineJob> job);
  // Waits for every line and writes all that is out.
  void Drain();

  // The first failure of a line drawn again on the formatter's thread (the
  // error text, then the line); empty while none failed. The lines after a
  // failed one are dropped, as the job ends after it.
  const std::string& FailedError() const { return failedError_; }
  const std::string& FailedLine() const { return failedLine_; }
  void ClearFailure() {
    failedError_.clear();
    failedLine_.clear();
  }

  // Lines printed from the threads, and of those the ones drawn again on
  // the formatter's thread (for tests).
  size_t Printed() const { return printed_; }
  size_t Redrawn() const { return redrawn_; }
  // Lines the formatter drew itself instead of a thread (for tests).
  size_t DrawnHere() const { return drawnHere_; }

 private:
  class OrderedPort : public PrinterPort {
   public:
    explicit OrderedPort(PrintPipeline& owner) : owner_(owner) {}
    void Flush() override;
    void SyncFailure();

   protected:
    void Accept(const char* data, size_t n) override;

   private:
    PrintPipeline& owner_;
  };

  void Worker(PrintLane* lane, const cpu_set_t* cpus);
  // Starts the threads once; false when none could start.
  bool StartWorkers();
  // The lane of the formatter's thread, made when first needed.
  PrintLane& MainLane();
  // Draws lines on the formatter's thread, through the glyph cache.
  void DrawHere(const std::vector<PrintLineJob*>& batch);
  // Draws the batch being filled on the formatter's thread.
  void DrawBatchHere();
  // Draws the oldest batch no thread has taken yet on the formatter's
  // thread; false when there is none.
  bool DrawWaitingBatch();
  // Writes the head of the queue when it is done (or waits for it).
  bool RetireHead(bool wait);
  void SendBatch();
  void Recycle(std::unique_ptr<PrintLineJob> job);
  // The port's writer for the real port.
  std::unique_ptr<PortWriter> MakeWriter();
  // Bytes for the real port, through its writer while there is one.
  void WriteReal(std::string_view bytes);
  // The same for a line's bytes, which the port's writer takes without
  // copying them (the string is left empty, or holds them still).
  void TakeReal(std::string& bytes);
  // The real port has failed (its writer waited for when it says so).
  bool RealFailed();
  // `after` with the drawings noted in it, each where its bytes begin.
  void WriteAfter(PrintLineJob& job);
  // A drawing for the sink, in its place among the bytes.
  void Deliver(LineDrawing&& drawing);

  GlyphCache& cache_;
  CharPatternSource& patterns_;
  int threads_ = 0;
  bool started_ = false;
  bool shortJobsHere_ = true;
  bool behindHere_ = true;
  GlyphTable table_;
  std::unique_ptr<CharPatternSource> mainPatterns_;
  std::unique_ptr<PrintLane> mainLane_;  // the formatter's thread draws again here
  std::vector<std::unique_ptr<CharPatternSource>> lanePatterns_;
  std::vector<std::unique_ptr<PrintLane>> lanes_;
  std::vector<std::thread> workers_;
  cpu_set_t besideFormatter_;  // where the threads run (when beside_)
  bool beside_ = false;
  std::mutex patternMutex_;

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable finished_;
  std::deque<std::vector<PrintLineJob*>> todo_;  // batches for the threads
  std::vector<PrintLineJob*> batch_;              // the batch being filled
  bool stopping_ = false;

  std::deque<std::unique_ptr<PrintLineJob>> queue_;  // in document order
  std::vector<std::unique_ptr<PrintLineJob>> spare_;
  PrinterPort* real_ = nullptr;
  std::unique_ptr<PortWriter> writer_;
  DrawingSink* sink_ = nullptr;
  std::unique_ptr<OrderedPort> ordered_;
  bool dropping_ = false;
  std::string failedError_, failedLine_;
  size_t redrawn_ = 0;
  size_t drawnHere_ = 0;
  size_t printed_ = 0;
};

// The number of print threads for this machine: the VELMORA_PRINT_THREADS
// environment variable when it is set (0 switches them off), else one for
// every processor the process may use but the formatter's own, at most 4
// (none on one processor). The formatter draws lines too whenever the
// threads are behind, so its processor is never idle; a thread more than
// there are processors would only take turns with it.
int DefaultPrintThreads();

}  // namespace vm
