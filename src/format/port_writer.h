// The printer port written on a thread of its own while print threads run:
// the formatter's thread only hands the finished bytes over, and the
// writing (a file, a printer device, the virtual printer that makes the PDF
// or PNG pages) runs beside the layout of the next lines. The shapes of
// the lines for a drawing sink (the vector PDF) travel with the bytes and
// reach the sink on the same thread, each in its place among the writes.
//
// Bytes are gathered in chunks of writes; the thread starts with the first full
// chunk, so a short job writes its few bytes at Wait() on the caller's
// thread instead. The port receives the very writes it was given, in their
// order and pieces (a port that takes some writes and then fails takes the
// same bytes as when written directly).
// Only the caller touches the port while nothing is queued (after Wait()).
#pragma once
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "graphics/drawing_record.h"
#include "platform/printer_port.h"

namespace vm {

class PortWriter {
 public:
  // Bytes handed to the thread at once, and the most that may wait for it
  // (a slow port holds the formatter up instead of filling the memory: a
  // port that makes a PDF is slower than the lines are drawn, and the
  // formatter and the print threads waiting leave the processors to it
  // instead of drawing far ahead beside it).
  static constexpr size_t kChunkBytes = 64 * 1024;
  static constexpr size_t kMaxQueuedBytes = 512 * 1024;

  // sink: where the noted drawings go (none: they are dropped). cpus: the
  // processors the thread keeps to (none: any). For a port that only
  // passes the bytes on, the print threads give it the processors beside
  // the formatter's: wherever the system wakes it, it then never makes the
  // formatter wait.
  explicit PortWriter(PrinterPort& port, DrawingSink* sink = nullptr, const cpu_set_t* cpus = nullptr)
      : port_(port), sink_(sink), pinned_(cpus != nullptr) {
    if (cpus) cpus_ = *cpus;
  }
  // Writes what is still queued and ends the thread.
  ~PortWriter();
  PortWriter(const PortWriter&) = delete;
  PortWriter& operator=(const PortWriter&) = delete;

  // Queues bytes for the port (nothing once the port has failed).
  void Write(std::string_view bytes);
  // Queues the bytes of `bytes` as Write() does, without copying them: the
  // string is swapped for an empty one (with room from an earlier write,
  // most of the time).
  void Take(std::string& bytes);
  // Queues a drawing for the sink, before the bytes written after it.
  void Note(LineDrawing&& drawing);
  // Returns when every byte queued so far has reached the port.
  void Wait();
  // The port has failed with the bytes written so far (its texts can be
  // read from the port after Wait()).
  bool Failed() const { return failed_.load(std::memory_order_acquire); }

 private:
  // Writes in a row, each a string of its own, and the drawings with the
  // number of writes before them. The strings past `used` are emptied
  // ones kept for their room.
  struct Chunk {
    std::vector<std::string> writes;
    size_t used = 0;
    size_t bytes = 0;
    std::vector<std::pair<size_t, LineDrawing>> drawings;
    bool Empty() const { return used == 0 && drawings.empty(); }
    // The next write's string, emptied.
    std::string& Next() {
      if (used == writes.size()) writes.emplace_back();
      return writes[used++];
    }
    void Clear() {
      for (size_t i = 0; i < used; ++i) writes[i].clear();
      used = 0;
      bytes = 0;
      drawings.clear();
    }
  };
  void Queued(size_t n);

  void HandOver();
  void Run();
  void WriteNow(Chunk& chunk);

  PrinterPort& port_;
  DrawingSink* sink_;
  bool pinned_;
  cpu_set_t cpus_{};
  Chunk fill_;  // the chunk being gathered (the caller's thread)
  std::mutex mutex_;
  std::condition_variable work_, written_;
  std::deque<Chunk> queue_;
  std::vector<Chunk> spare_;
  size_t queued_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  bool started_ = false;
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

}  // namespace vm
