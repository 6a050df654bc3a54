#include "format/port_writer.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>

namespace vm {

PortWriter::~PortWriter() {
  Wait();
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  thread_.join();
}

void PortWriter::WriteNow(Chunk& chunk) {
  size_t next = 0;  // the next drawing
  auto drawingsBefore = [&](size_t write) {
    for (; next < chunk.drawings.size() && chunk.drawings[next].first <= write; ++next)
      if (sink_) sink_->TakeDrawing(std::move(chunk.drawings[next].second));
  };
  for (size_t i = 0; i < chunk.used; ++i) {
    drawingsBefore(i);
    port_.Write(chunk.writes[i]);
  }
  drawingsBefore(chunk.used);
  if (port_.Failed()) failed_.store(true, std::memory_order_release);
}

void PortWriter::Write(std::string_view bytes) {
  if (bytes.empty() || Failed()) return;
  fill_.Next().assign(bytes.data(), bytes.size());
  Queued(bytes.size());
}

void PortWriter::Take(std::string& bytes) {
  if (bytes.empty() || Failed()) return;
  const size_t n = bytes.size();
  fill_.Next().swap(bytes);
  bytes.clear();
  Queued(n);
}

void PortWriter::Queued(size_t n) {
  fill_.bytes += n;
  if (fill_.bytes >= kChunkBytes) HandOver();
}

void PortWriter::Note(LineDrawing&& drawing) { fill_.drawings.emplace_back(fill_.used, std::move(drawing)); }

void PortWriter::HandOver() {
  if (fill_.Empty()) return;
  if (!started_) {
    started_ = true;
    try {
      thread_ = std::thread(&PortWriter::Run, this);
    } catch (const std::system_error&) {
      // No thread to be had: the bytes are written here.
    }
  }
  if (!thread_.joinable()) {
    WriteNow(fill_);
    fill_.Clear();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait(lock, [&] { return queued_ < kMaxQueuedBytes; });
  queued_ += fill_.bytes;
  queue_.push_back(std::move(fill_));
  if (!spare_.empty()) {
    fill_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    fill_ = Chunk();
  }
  fill_.Clear();
  lock.unlock();
  work_.notify_one();
}

void PortWriter::Wait() {
  if (!thread_.joinable()) {
    // Never started: a short job's bytes are written here.
    WriteNow(fill_);
    fill_.Clear();
    return;
  }
  HandOver();
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

void PortWriter::Run() {
  pthread_setname_np(pthread_self(), "velmora-port");
  if (pinned_) pthread_setaffinity_np(pthread_self(), sizeof cpus_, &cpus_);
  // Woken, the writer does not take the processor from the thread that
  // woke it (the formatter, which hands it bytes all the time and would
  // wait for every write): it runs on a free processor, or in its turn.
  // Where the system refuses, it runs as any thread.
  sched_param plain{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &plain);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything is written
    Chunk chunk = std::move(queue_.front());
    queue_.pop_front();
    const size_t n = chunk.bytes;
    busy_ = true;
    lock.unlock();
    WriteNow(chunk);
    chunk.Clear();
    lock.lock();
    queued_ -= n;
    busy_ = false;
    if (spare_.size() < 4) spare_.push_back(std::move(chunk));
    written_.notify_all();
  }
}

}  // namespace vm
