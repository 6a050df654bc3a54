#include "format/print_pipeline.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <unordered_map>

#include "draw/layout_render.h"
#include "fonts/glyph_image.h"
#include "fonts/pattern_text.h"
#include "format/line_output.h"
#include "format/printer_text.h"
#include "format/screen_device.h"
#include "layout/layout_text.h"
#include "platform/usable_cpus.h"
#include "util/sjis.h"

namespace vm {

namespace {

// Lines go to the threads in batches: waking a thread costs about as much
// as drawing a line.
constexpr size_t kBatchLines = 32;
// Lines out at once: enough to keep every thread busy across a page break
// while the formatter runs ahead, few enough that little memory waits.
constexpr size_t kMaxPending = 512;

// The character patterns of one lane: those asked before are remembered, so
// that the shared source (one request at a time) is seldom asked.
class RememberedPatterns : public CharPatternSource {
 public:
  explicit RememberedPatterns(CharPatternSource& source) : source_(source) {}
  bool GetPattern(uint16_t code, CharPattern& out) override {
    const auto it = known_.find(code);
    if (it != known_.end()) {
      out = it->second.pattern;
      return it->second.found;
    }
    const bool found = source_.GetPattern(code, out);
    known_.emplace(code, Known{out, found});
    return found;
  }

 private:
  struct Known {
    CharPattern pattern;
    bool found;
  };
  CharPatternSource& source_;
  std::unordered_map<uint16_t, Known> known_;
};

// Glyphs from the shared table; a glyph that is not there marks the line
// missed instead of being looked for in the files.
class TablePainter : public GlyphPainter {
 public:
  TablePainter(const GlyphTable& table, Drawing& drawing, PatternCache& patterns)
      : table_(table), drawing_(drawing), text_(drawing, patterns) {}

  bool GlyphSize(std::string_view name, int sizeCode, int& width, int& height, std::string& errorText) override {
    if (!errorText.empty()) return false;
    const TableGlyph* g = Find(name, sizeCode);
    if (!g) return false;
    width = g->width;
    height = g->height;
    return true;
  }

  bool DrawGlyph(std::string_view name, int sizeCode, int x, int y, int rotation, int& width, int& height,
                 std::string& errorText) override {
    if (!errorText.empty()) return false;
    const TableGlyph* g = Find(name, sizeCode);
    if (!g) return false;
    uint8_t* img = drawing_.LoadBuffer();
    const size_t cap = kLoadBufferBytes;
    std::memcpy(img, g->loadImage.data(), std::min(g->loadImage.size(), cap));
    width = g->width;
    height = g->height;
    PutGlyphImage(drawing_, img, cap, x, y, rotation, g->outline);
    return true;
  }

  void DrawText(int x, int y, std::string_view text, int sizeCode, int rotation) override {
    DrawPatternText(drawing_, text_, x, y, text, sizeCode, rotation);
  }

  bool Missed() const { return missed_; }
  void ResetMissed() { missed_ = false; }
  // Forgets the glyphs found before (a new job shares them anew).
  void Forget() { known_.clear(); }

 private:
  const TableGlyph* Find(std::string_view name, int sizeCode) {
    const int dir = table_.DirCodeOfSize(sizeCode);
    std::string upper = UpperSJ(name);
    key_.assign(1, char(uint8_t(dir)));
    key_ += upper;
    const auto it = known_.find(key_);
    if (it != known_.end()) return it->second.get();
    std::shared_ptr<const TableGlyph> g = table_.Find(dir, upper);
    if (!g) {
      missed_ = true;
      return nullptr;
    }
    const TableGlyph* found = g.get();
    known_.emplace(key_, std::move(g));
    return found;
  }

  const GlyphTable& table_;
  Drawing& drawing_;
  PatternText text_;
  std::unordered_map<std::string, std::shared_ptr<const TableGlyph>> known_;
  std::string key_;
  bool missed_ = false;
};

}  // namespace

// A screen of its own and a painter on it.
class PrintLane {
 public:
  explicit PrintLane(CharPatternSource& patterns) : screen_(patterns) {
    screen_.Start();
    screen_.SetJobViewport();
  }

  ScreenDevice& Screen() { return screen_; }
  // Between jobs, while no thread draws here.
  void BeginJob(bool record) {
    if (table_) table_->Forget();
    screen_.SetRecording(record);
  }

  void UseTable(const GlyphTable& table) {
    auto p = std::make_unique<TablePainter>(table, screen_.Draw(), screen_.Patterns());
    table_ = p.get();
    SetPainter(std::move(p));
  }
  void UseCache(GlyphCache& cache) {
    table_ = nullptr;
    SetPainter(std::make_unique<CachePainter>(cache, screen_.Draw(), screen_.Patterns()));
  }

  void Render(PrintLineJob& job) {
    Drawing& d = screen_.Draw();
    d.SetScale(job.line.scale);
    if (table_) table_->ResetMissed();
    job.error.clear();
    job.bytes.clear();
    job.missed = false;
    job.drawing = LineDrawing{};
    screen_.Recorder().Clear();
    DrawContext dc =
        LineDrawContext(d, *printPainter_, *painter_, job.settings, job.error, job.line, job.answers, job.stretch);
    Box* root = job.Root();
    DrawStrips(screen_, dc, root, job.line, false, job.settings, job.reach);
    job.missed = table_ && table_->Missed();
    if (!job.missed && job.error.empty()) {
      texts_.Clear();
      CollectLineText(root, job.settings, job.line, job.answers, job.twoPass, texts_);
      if (screen_.Recording()) job.drawing = TakeLineDrawing(screen_, job.settings, job.line, job.reach, false);
      port_.Clear();
      PrintDrawnLine(port_, screen_, texts_, job.settings, job.twoPass, job.line, job.reach, job.gap, false);
      job.bytes.assign(port_.Bytes());
      texts_.Clear();
    }
    // The device knows the rows it drew on: only those are cleared.
    screen_.ClearPages();
  }

 private:
  void SetPainter(std::unique_ptr<GlyphPainter> p) {
    painter_ = std::move(p);
    printPainter_ = std::make_unique<PrintPainter>(*painter_, screen_.Draw());
  }

  ScreenDevice screen_;
  std::unique_ptr<GlyphPainter> painter_;
  TablePainter* table_ = nullptr;
  std::unique_ptr<PrintPainter> printPainter_;
  PrinterTextList texts_;
  MemoryPrinterPort port_;
};

bool CopyTreeForPrint(const Box* root, std::vector<Box>& boxes, size_t sizeHint) {
  boxes.clear();
  if (!root) return false;
  // Depth first without recursion (trees may be very deep), each box placed
  // once: with room for every box reserved, a box's place is final when it
  // is copied and its parent's link can point there at once. The walk's
  // stack is kept from line to line, as every printed line is copied.
  struct Pending {
    const Box* from;
    Box** link;
    bool point;  // a polygon's point: its C is the next point
  };
  // Every box waits on the stack at most once, so the hint bounds both.
  const size_t room = sizeHint + 3;
  boxes.reserve(room);
  thread_local std::vector<Pending> stack;
  if (stack.size() < room) stack.resize(room);
  Pending* const waiting = stack.data();
  size_t top = 0;
  Box* unused = nullptr;
  waiting[top++] = {root, &unused, false};
  while (top > 0) {
    const Pending at = waiting[--top];
    const Box* from = at.from;
    // A figure reads files, so it is drawn on the formatter's thread; a
    // tree larger than the hint is not copied either.
    if (from->kind == kBoxFigure || boxes.size() == room || top + 3 > room) {
      boxes.clear();
      return false;
    }
    boxes.push_back(*from);
    Box* to = &boxes.back();
    *at.link = to;
    // Under a sequence, a box with neither text nor children draws nothing
    // and holds no printer text, and the sequence draws its children only
    // as such: it is left out (the empty step before every character of a
    // Japanese run is one). A polygon's points are such boxes too, but each
    // is a corner (the chain runs from the polygon's A along C): they all
    // stay.
    const bool points = from->kind == kBoxPoly || at.point;
    const bool sequence = !points && (from->kind == kBoxSequence || from->kind == kBoxFixedHeight);
    auto wanted = [sequence](const Box* k) {
      return k && !(sequence && (k->kind == kBoxSequence || k->kind == kBoxFixedHeight) && k->textLen == 0 &&
                    !k->A && !k->B && !k->C);
    };
    to->A = to->B = to->C = nullptr;
    if (wanted(from->C)) waiting[top++] = {from->C, &to->C, points};
    if (wanted(from->B)) waiting[top++] = {from->B, &to->B, points};
    if (wanted(from->A)) waiting[top++] = {from->A, &to->A, points};
  }
  return true;
}

PrintPipeline::PrintPipeline(GlyphCache& cache, CharPatternSource& patterns, int threads) : cache_(cache) {
  if (threads <= 0) return;
  mainPatterns_ = std::make_unique<RememberedPatterns>(patterns);
  mainLane_ = std::make_unique<PrintLane>(*mainPatterns_);
  mainLane_->UseCache(cache_);
  for (int i = 0; i < threads; ++i) {
    lanePatterns_.push_back(std::make_unique<RememberedPatterns>(patterns));
    lanes_.push_back(std::make_unique<PrintLane>(*lanePatterns_.back()));
    lanes_.back()->UseTable(table_);
  }
  for (auto& lane : lanes_) {
    try {
      workers_.emplace_back(&PrintPipeline::Worker, this, lane.get());
    } catch (const std::system_error&) {
      // No more threads to be had: print with those there are (none: every
      // line is drawn on the formatter's thread, as without threads).
      break;
    }
  }
  lanes_.resize(workers_.size());
}

PrintPipeline::~PrintPipeline() {
  Drain();
  cache_.ShareWith(nullptr);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void PrintPipeline::Worker(PrintLane* lane) {
  pthread_setname_np(pthread_self(), "velmora-print");
  for (;;) {
    std::vector<PrintLineJob*> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || !todo_.empty(); });
      if (stopping_ && todo_.empty()) return;
      batch = std::move(todo_.front());
      todo_.pop_front();
    }
    for (PrintLineJob* job : batch) {
      lane->Render(*job);
      job->done.store(true, std::memory_order_release);
    }
    // The formatter's thread checks the flags under the lock before it
    // sleeps, so taking the lock once here means no wake-up is lost.
    { std::lock_guard<std::mutex> lock(mutex_); }
    finished_.notify_all();
  }
}

void PrintPipeline::SendBatch() {
  if (batch_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    todo_.push_back(std::move(batch_));
  }
  batch_.clear();
  work_.notify_one();
}

PrinterPort& PrintPipeline::Begin(PrinterPort* real, DrawingSink* sink) {
  Drain();
  real_ = real;
  sink_ = real ? sink : nullptr;
  dropping_ = false;
  ClearFailure();
  // A port of its own for each job, so that no failure carries over.
  ordered_ = std::make_unique<OrderedPort>(*this);
  // The glyphs are shared anew for each job: the glyph files may have
  // changed between jobs.
  table_.Clear();
  for (auto& lane : lanes_) lane->BeginJob(sink_ != nullptr);
  if (mainLane_) mainLane_->BeginJob(sink_ != nullptr);
  cache_.ShareWith(real_ && Active() ? &table_ : nullptr);
  return *ordered_;
}

void PrintPipeline::WriteReal(const std::string& bytes) {
  if (!real_ || bytes.empty()) return;
  real_->Write(bytes);
  if (ordered_) ordered_->SyncFailure();
}

void PrintPipeline::Note(LineDrawing&& drawing) {
  if (dropping_ || !sink_ || drawing.Empty()) return;
  if (queue_.empty()) {
    sink_->TakeDrawing(std::move(drawing));
    return;
  }
  PrintLineJob& last = *queue_.back();
  last.afterDrawings.emplace_back(last.after.size(), std::move(drawing));
}

void PrintPipeline::WriteAfter(PrintLineJob& job) {
  size_t from = 0;
  for (auto& [at, drawing] : job.afterDrawings) {
    if (at > from) WriteReal(job.after.substr(from, at - from));
    from = std::max(from, at);
    if (sink_) sink_->TakeDrawing(std::move(drawing));
  }
  if (from == 0) {
    WriteReal(job.after);
  } else if (from < job.after.size()) {
    WriteReal(job.after.substr(from));
  }
}

void PrintPipeline::Submit(std::unique_ptr<PrintLineJob> job) {
  if (dropping_ || !Active()) return;
  PrintLineJob* p = job.get();
  queue_.push_back(std::move(job));
  batch_.push_back(p);
  if (batch_.size() >= kBatchLines) SendBatch();
  while (RetireHead(false)) {
  }
  while (queue_.size() > kMaxPending && RetireHead(true)) {
  }
}

bool PrintPipeline::RetireHead(bool wait) {
  if (queue_.empty()) return false;
  PrintLineJob& head = *queue_.front();
  if (!head.done.load(std::memory_order_acquire)) {
    if (!wait) return false;
    SendBatch();
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return head.done.load(std::memory_order_acquire); });
  }
  if (!dropping_ && (head.missed || !head.error.empty())) {
    // Drawn again here, through the glyph cache, which loads what the table
    // lacked and reports what exists nowhere.
    mainLane_->Render(head);
    ++redrawn_;
    if (!head.error.empty()) {
      failedError_ = head.error;
      failedLine_ = head.text;
      dropping_ = true;
    }
  }
  if (!dropping_) {
    ++printed_;
    if (sink_ && !head.drawing.Empty()) sink_->TakeDrawing(std::move(head.drawing));
    WriteReal(head.bytes);
    WriteAfter(head);
  }
  Recycle(std::move(queue_.front()));
  queue_.pop_front();
  return true;
}

std::unique_ptr<PrintLineJob> PrintPipeline::NewJob() {
  if (spare_.empty()) return std::make_unique<PrintLineJob>();
  std::unique_ptr<PrintLineJob> job = std::move(spare_.back());
  spare_.pop_back();
  return job;
}

void PrintPipeline::Recycle(std::unique_ptr<PrintLineJob> job) {
  if (spare_.size() >= kMaxPending) return;
  // The lists keep their room for the next line.
  job->boxes.clear();
  job->bytes.clear();
  job->error.clear();
  job->after.clear();
  job->afterDrawings.clear();
  job->drawing = LineDrawing{};
  job->text.clear();
  job->missed = false;
  job->done.store(false, std::memory_order_relaxed);
  spare_.push_back(std::move(job));
}

void PrintPipeline::Drain() {
  while (RetireHead(true)) {
  }
}

void PrintPipeline::OrderedPort::Accept(const char* data, size_t n) {
  if (owner_.dropping_) return;
  if (owner_.queue_.empty()) {
    if (owner_.real_) {
      owner_.real_->Write(std::string_view(data, n));
      SyncFailure();
    }
    return;
  }
  owner_.queue_.back()->after.append(data, n);
}

void PrintPipeline::OrderedPort::Flush() {
  owner_.Drain();
  if (owner_.real_) owner_.real_->Flush();
  SyncFailure();
}

void PrintPipeline::OrderedPort::SyncFailure() {
  if (owner_.real_ && owner_.real_->Failed() && !Failed()) Fail(owner_.real_->ErrorText(), owner_.real_->ErrorDetail());
}

int DefaultPrintThreads() {
  if (const char* v = std::getenv("VELMORA_PRINT_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (end != v && *end == '\0' && n >= 0) return int(std::min<long>(n, 64));
  }
  const unsigned cpus = unsigned(UsableCpus());
  if (cpus <= 1) return 0;
  return int(std::min<unsigned>(cpus - 1, 4));
}

}  // namespace vm
