#include "format/print_pipeline.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <unordered_map>

#include "draw/layout_render.h"
#include "fonts/glyph_image.h"
#include "fonts/pattern_text.h"
#include "fonts/recent_glyphs.h"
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
// The room a print thread's port has for a line's bytes: most lines take
// two or three kilobytes; a tall formula across wide paper takes more, and
// the string it grew keeps that room. A few hundred of these strings are
// out at once (with the lines, and queued for the port's writer), each
// touched for the first time when it is first written: a larger room
// would only make more pages to fault in.
constexpr size_t kLineBytesRoom = 4 * 1024;
// Batches that may wait for a thread: beyond them the formatter draws the
// oldest itself (and whenever it would wait otherwise), so that its
// processor draws while the threads are behind instead of sleeping or
// taking turns with them.
constexpr size_t kWaitingBatches = 1;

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
  void Forget() {
    recent_.Clear();
    known_.clear();
  }

 private:
  const TableGlyph* Find(std::string_view name, int sizeCode) {
    const int dir = table_.DirCodeOfSize(sizeCode);
    uint64_t packed = 0;
    const bool short_ = PackGlyphName(dir, name, packed);
    if (short_)
      if (const TableGlyph* g = recent_.Find(packed)) return g;
    const TableGlyph* found = FindByText(dir, name);
    if (found && short_) recent_.Put(packed, found);
    return found;
  }
  const TableGlyph* FindByText(int dir, std::string_view name) {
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
  RecentGlyphs<const TableGlyph> recent_;  // of the glyphs in known_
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
    texts_.Clear();
    CollectLineText(root, job.settings, job.line, job.answers, job.twoPass, texts_);
    {
      // Only the printer reads this screen, and a handed-over tree holds
      // no figure.
      PrinterPlanesOnly planes(screen_.Device(), true);
      DrawStrips(screen_, dc, root, job.line, false, job.settings, job.reach);
    }
    job.missed = table_ && table_->Missed();
    if (!job.missed && job.error.empty()) {
      if (screen_.Recording()) job.drawing = TakeLineDrawing(screen_, job.settings, job.line, job.reach, false);
      port_.Clear();
      PrintDrawnLine(port_, screen_, texts_, job.settings, job.twoPass, job.line, job.reach, job.gap, false);
      // The port keeps the string it is given back for the next line: one
      // with room for most lines, so that its bytes seldom make it grow
      // (the strings come back from the port's writer with the room of
      // whatever was written in them last).
      if (job.bytes.capacity() < kLineBytesRoom) job.bytes.reserve(kLineBytesRoom);
      port_.TakeBytes(job.bytes);
    }
    texts_.Clear();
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

bool PrepareTreeForThreads(BoxPool& pool, Box* root) {
  struct Pending {
    Box* box;
    bool point;  // a polygon's point: its C is the next point
  };
  thread_local std::vector<Pending> stack;
  stack.clear();
  if (root) stack.push_back({root, false});
  while (!stack.empty()) {
    const Pending at = stack.back();
    stack.pop_back();
    Box* b = at.box;
    if (b->kind == kBoxFigure) return false;
    // The boxes a copy for the threads leaves out (tree_copy.h) go.
    const bool points = HoldsPolygonPoints(*b, at.point);
    for (Box** link : {&b->C, &b->B, &b->A}) {
      Box* k = *link;
      if (!k) continue;
      if (LeftOutForThreads(*b, points, *k)) {
        *link = nullptr;
        pool.Delete(k);
        continue;
      }
      stack.push_back({k, points});
    }
  }
  return root != nullptr;
}

PrintPipeline::PrintPipeline(GlyphCache& cache, CharPatternSource& patterns, int threads)
    : cache_(cache), patterns_(patterns), threads_(std::max(threads, 0)) {}

PrintLane& PrintPipeline::MainLane() {
  if (!mainLane_) {
    mainPatterns_ = std::make_unique<RememberedPatterns>(patterns_);
    mainLane_ = std::make_unique<PrintLane>(*mainPatterns_);
    mainLane_->UseCache(cache_);
    mainLane_->BeginJob(sink_ != nullptr);
  }
  return *mainLane_;
}

namespace {

// The CPUs this process may use less the one the calling thread runs on;
// false when that leaves none.
bool CpusBesideThisOne(cpu_set_t& set) {
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
  const int here = sched_getcpu();
  if (here < 0 || !CPU_ISSET(here, &set) || CPU_COUNT(&set) < 2) return false;
  CPU_CLR(here, &set);
  return true;
}

}  // namespace

bool PrintPipeline::StartWorkers() {
  if (started_) return !workers_.empty();
  started_ = true;
  for (int i = 0; i < threads_; ++i) {
    lanePatterns_.push_back(std::make_unique<RememberedPatterns>(patterns_));
    lanes_.push_back(std::make_unique<PrintLane>(*lanePatterns_.back()));
    lanes_.back()->UseTable(table_);
    lanes_.back()->BeginJob(sink_ != nullptr);
  }
  beside_ = CpusBesideThisOne(besideFormatter_);
  for (auto& lane : lanes_) {
    try {
      workers_.emplace_back(&PrintPipeline::Worker, this, lane.get(), beside_ ? &besideFormatter_ : nullptr);
    } catch (const std::system_error&) {
      // No more threads to be had: print with those there are (none: every
      // line is drawn on the formatter's thread, as without threads).
      break;
    }
  }
  lanes_.resize(workers_.size());
  // Every earlier write has reached the port: the writer takes over in order.
  if (real_ && !workers_.empty() && !writer_) {
    writer_ = MakeWriter();
    cache_.ShareWith(&table_, sink_ != nullptr);
  }
  return !workers_.empty();
}

std::unique_ptr<PortWriter> PrintPipeline::MakeWriter() {
  // A port that only passes the bytes on keeps to the print threads'
  // processors; one that makes pages (often the slowest part of the job)
  // may take any.
  const bool beside = beside_ && real_->PassesBytesOn();
  return std::make_unique<PortWriter>(*real_, sink_, beside ? &besideFormatter_ : nullptr);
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

void PrintPipeline::Worker(PrintLane* lane, const cpu_set_t* cpus) {
  pthread_setname_np(pthread_self(), "velmora-print");
  // Off the formatter's processor from the start: a new thread would
  // otherwise wait beside the formatter until the system moves it.
  if (cpus) pthread_setaffinity_np(pthread_self(), sizeof *cpus, cpus);
  for (;;) {
    std::vector<PrintLineJob*> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || !todo_.empty(); });
      if (stopping_ && todo_.empty()) return;
      batch = std::move(todo_.front());
      todo_.pop_front();
    }
    for (size_t i = 0; i < batch.size(); ++i) {
      // The next line's tree is fetched while this one is drawn.
      if (i + 1 < batch.size()) batch[i + 1]->tree.Prefetch(false);
      lane->Render(*batch[i]);
      batch[i]->done.store(true, std::memory_order_release);
    }
    // The formatter's thread checks the flags under the lock before it
    // sleeps, so taking the lock once here means no wake-up is lost.
    { std::lock_guard<std::mutex> lock(mutex_); }
    finished_.notify_all();
  }
}

void PrintPipeline::SendBatch() {
  if (batch_.empty()) return;
  if (!StartWorkers()) {
    DrawBatchHere();
    return;
  }
  bool behind;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    todo_.push_back(std::move(batch_));
    behind = todo_.size() > kWaitingBatches;
  }
  batch_.clear();
  work_.notify_one();
  if (behind && behindHere_) DrawWaitingBatch();
}

bool PrintPipeline::DrawWaitingBatch() {
  std::vector<PrintLineJob*> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (todo_.empty()) return false;
    batch = std::move(todo_.front());
    todo_.pop_front();
  }
  DrawHere(batch);
  drawnHere_ += batch.size();
  return true;
}

void PrintPipeline::DrawHere(const std::vector<PrintLineJob*>& batch) {
  for (size_t i = 0; i < batch.size(); ++i) {
    PrintLineJob* job = batch[i];
    if (i + 1 < batch.size()) batch[i + 1]->tree.Prefetch(false);
    MainLane().Render(*job);
    job->drawnHere = true;
    job->done.store(true, std::memory_order_relaxed);
  }
}

PrinterPort& PrintPipeline::Begin(PrinterPort* real, DrawingSink* sink) {
  Drain();
  writer_.reset();
  real_ = real;
  sink_ = real ? sink : nullptr;
  // While lines are handed over, the port is written beside the formatter;
  // until the print threads start (a short job never starts them), here.
  if (real_ && !workers_.empty()) writer_ = MakeWriter();
  dropping_ = false;
  ClearFailure();
  // A port of its own for each job, so that no failure carries over.
  ordered_ = std::make_unique<OrderedPort>(*this);
  // The glyphs are shared anew for each job: the glyph files may have
  // changed between jobs.
  table_.Clear();
  for (auto& lane : lanes_) lane->BeginJob(sink_ != nullptr);
  if (mainLane_) mainLane_->BeginJob(sink_ != nullptr);
  // The threads find the glyphs in the table, which is filled once they run.
  cache_.ShareWith(real_ && !workers_.empty() ? &table_ : nullptr, sink_ != nullptr);
  return *ordered_;
}

void PrintPipeline::WriteReal(std::string_view bytes) {
  if (!real_ || bytes.empty()) return;
  if (writer_) {
    writer_->Write(bytes);
  } else {
    real_->Write(bytes);
  }
  if (ordered_) ordered_->SyncFailure();
}

void PrintPipeline::TakeReal(std::string& bytes) {
  if (!writer_) {
    WriteReal(bytes);
    return;
  }
  if (!real_ || bytes.empty()) return;
  writer_->Take(bytes);
  if (ordered_) ordered_->SyncFailure();
}

bool PrintPipeline::RealFailed() {
  if (!real_) return false;
  if (writer_) {
    // The port is read only while its writer is idle.
    if (!writer_->Failed()) return false;
    writer_->Wait();
  }
  return real_->Failed();
}

void PrintPipeline::Note(LineDrawing&& drawing) {
  if (dropping_ || !sink_ || drawing.Empty()) return;
  if (queue_.empty()) {
    Deliver(std::move(drawing));
    return;
  }
  PrintLineJob& last = *queue_.back();
  last.afterDrawings.emplace_back(last.after.size(), std::move(drawing));
}

void PrintPipeline::WriteAfter(PrintLineJob& job) {
  const std::string_view after(job.after);
  size_t from = 0;
  for (auto& [at, drawing] : job.afterDrawings) {
    if (at > from) WriteReal(after.substr(from, at - from));
    from = std::max(from, at);
    Deliver(std::move(drawing));
  }
  if (from < after.size()) WriteReal(after.substr(from));
}

void PrintPipeline::Deliver(LineDrawing&& drawing) {
  if (!sink_) return;
  if (writer_) {
    writer_->Note(std::move(drawing));
  } else {
    sink_->TakeDrawing(std::move(drawing));
  }
}

void PrintPipeline::Submit(std::unique_ptr<PrintLineJob> job) {
  if (dropping_ || !Active()) {
    Recycle(std::move(job));
    return;
  }
  PrintLineJob* p = job.get();
  queue_.push_back(std::move(job));
  batch_.push_back(p);
  if (batch_.size() >= kBatchLines) SendBatch();
  while (RetireHead(false)) {
  }
  while (queue_.size() > kMaxPending && RetireHead(true)) {
  }
}

void PrintPipeline::DrawBatchHere() {
  DrawHere(batch_);
  batch_.clear();
}

bool PrintPipeline::RetireHead(bool wait) {
  if (queue_.empty()) return false;
  PrintLineJob& head = *queue_.front();
  if (!head.done.load(std::memory_order_acquire)) {
    if (!wait) return false;
    // Before the first batch is full, the few lines there are (a short
    // document) are drawn here: starting threads would cost more.
    if (!started_ && shortJobsHere_) DrawBatchHere();
    SendBatch();
    // Rather than wait, lines that no thread has taken yet are drawn here.
    while (behindHere_ && !head.done.load(std::memory_order_acquire) && DrawWaitingBatch()) {
    }
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return head.done.load(std::memory_order_acquire); });
  }
  if (!dropping_ && (head.missed || !head.error.empty())) {
    // Drawn again here, through the glyph cache, which loads what the table
    // lacked and reports what exists nowhere (a line drawn here already
    // was drawn that way).
    if (!head.drawnHere) {
      MainLane().Render(head);
      ++redrawn_;
    }
    if (!head.error.empty()) {
      failedError_ = head.error;
      failedLine_ = head.text;
      dropping_ = true;
    }
  }
  if (!dropping_) {
    ++printed_;
    if (sink_ && !head.drawing.Empty()) Deliver(std::move(head.drawing));
    TakeReal(head.bytes);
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
  // The lists keep their room for the next line. The tree's room was last
  // written on a print thread: it is fetched back while the next line is
  // laid out (the job is the next one handed out).
  job->tree.Prefetch(true);
  job->tree.Clear();
  job->bytes.clear();
  job->error.clear();
  job->after.clear();
  job->afterDrawings.clear();
  job->drawing = LineDrawing{};
  job->text.clear();
  job->missed = false;
  job->drawnHere = false;
  job->done.store(false, std::memory_order_relaxed);
  spare_.push_back(std::move(job));
}

void PrintPipeline::Drain() {
  while (RetireHead(true)) {
  }
  if (writer_) writer_->Wait();
}

void PrintPipeline::OrderedPort::Accept(const char* data, size_t n) {
  if (owner_.dropping_) return;
  if (owner_.queue_.empty()) {
    owner_.WriteReal(std::string_view(data, n));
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
  if (!Failed() && owner_.RealFailed()) Fail(owner_.real_->ErrorText(), owner_.real_->ErrorDetail());
}

int DefaultPrintThreads() {
  if (const char* v = std::getenv("VELMORA_PRINT_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (end != v && *end == '\0' && n >= 0) return int(std::min<long>(n, 64));
  }
  const int cpus = UsableCpus();
  return std::clamp(cpus - 1, 0, 4);
}

}  // namespace vm
