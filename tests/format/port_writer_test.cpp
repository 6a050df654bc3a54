// The port writer: the port receives the writes it was given, in order and
// in the same pieces, whether they went through the thread or not; a port
// that fails takes what it would take written directly, and says so.
#include "format/port_writer.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <vector>

namespace vm {
namespace {

// Keeps every write as it came; fails once it holds more than `limit`.
class PiecesPort : public PrinterPort {
 public:
  explicit PiecesPort(size_t limit = std::string::npos) : limit_(limit) {}
  std::vector<std::string> pieces;
  size_t held = 0;

 protected:
  void Accept(const char* data, size_t n) override {
    if (held + n > limit_) {
      Fail("Printer stopped");
      return;
    }
    pieces.emplace_back(data, n);
    held += n;
  }

 private:
  size_t limit_;
};

std::vector<std::string> Writes(size_t count, size_t size) {
  std::vector<std::string> w;
  for (size_t i = 0; i < count; ++i) w.push_back(std::string(size + i % 7, char('a' + i % 26)));
  return w;
}

TEST(PortWriter, ThePortGetsTheSameWritesShortOrLong) {
  struct Case {
    size_t count, size;
    bool take;  // every other write taken rather than copied
  };
  // A few bytes (written at Wait, no thread), and many chunks' worth.
  for (const Case c : {Case{5, 10, false}, Case{3000, 1000, false}, Case{5, 10, true}, Case{3000, 1000, true}}) {
    SCOPED_TRACE(testing::Message() << c.count << (c.take ? " taken" : " copied"));
    const std::vector<std::string> writes = Writes(c.count, c.size);
    PiecesPort port;
    {
      PortWriter writer(port);
      auto put = [&](size_t i) {
        if (!c.take || i % 2) {
          writer.Write(writes[i]);
          return;
        }
        std::string bytes = writes[i];
        writer.Take(bytes);
        EXPECT_TRUE(bytes.empty());
      };
      for (size_t i = 0; i < writes.size() / 2; ++i) put(i);
      writer.Wait();
      // After Wait the caller may write the port itself, between the others.
      port.Write("|");
      for (size_t i = writes.size() / 2; i < writes.size(); ++i) put(i);
    }
    std::vector<std::string> want(writes.begin(), writes.begin() + long(writes.size() / 2));
    want.push_back("|");
    want.insert(want.end(), writes.begin() + long(writes.size() / 2), writes.end());
    EXPECT_EQ(port.pieces, want);
    EXPECT_FALSE(port.Failed());
  }
}

// How the thread that writes the port is scheduled.
class SchedulingPort : public PrinterPort {
 public:
  int policy = -1;
  cpu_set_t cpus{};

 protected:
  void Accept(const char*, size_t) override {
    policy = sched_getscheduler(0);
    sched_getaffinity(0, sizeof cpus, &cpus);
  }
};

TEST(PortWriter, TheWriterThreadDoesNotTakeTheProcessorFromTheOneThatWakesIt) {
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  // One of this process's processors, as the print threads' set would be.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &mine)) {
      CPU_SET(c, &one);
      break;
    }
  for (const bool pinned : {false, true}) {
    SCOPED_TRACE(pinned ? "pinned" : "free");
    SchedulingPort port;
    {
      PortWriter writer(port, nullptr, pinned ? &one : nullptr);
      const std::string chunk(PortWriter::kChunkBytes, 'x');
      for (int i = 0; i < 3; ++i) writer.Write(chunk);
      writer.Wait();
    }
    // Woken, a batch thread does not run ahead of the one running.
    EXPECT_EQ(port.policy, SCHED_BATCH);
    EXPECT_TRUE(CPU_EQUAL(&port.cpus, pinned ? &one : &mine));
  }
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

TEST(PortWriter, AFailingPortTakesWhatItTakesWrittenDirectly) {
  const std::vector<std::string> writes = Writes(3000, 1000);
  PiecesPort direct(700000), through(700000);
  for (const std::string& w : writes) direct.Write(w);
  PortWriter writer(through);
  for (const std::string& w : writes) writer.Write(w);
  writer.Wait();
  EXPECT_TRUE(writer.Failed());
  EXPECT_TRUE(through.Failed());
  EXPECT_EQ(through.ErrorText(), "Printer stopped");
  EXPECT_EQ(through.pieces, direct.pieces);
}

// A port that is its drawings' sink too (as the vector PDF is): notes
// every write and every drawing in the order they come.
class LoggingPort : public PrinterPort, public DrawingSink {
 public:
  std::vector<std::string> log;
  void TakeDrawing(LineDrawing&& d) override { log.push_back("drawing " + std::to_string(d.columns)); }

 protected:
  void Accept(const char* data, size_t n) override { log.push_back(std::string(data, n)); }
};

TEST(PortWriter, DrawingsReachTheSinkInTheirPlaceAmongTheWrites) {
  LoggingPort direct, through;
  {
    PortWriter writer(through, &through);
    for (int i = 0; i < 2000; ++i) {
      LineDrawing a, b;
      a.columns = i;
      b.columns = -i;
      direct.TakeDrawing(LineDrawing(a));
      writer.Note(std::move(a));
      const std::string bytes(100 + i % 50, char('A' + i % 26));
      direct.Write(bytes);
      writer.Write(bytes);
      if (i % 3 == 0) {
        direct.TakeDrawing(LineDrawing(b));
        writer.Note(std::move(b));
      }
    }
    // The last drawing, after every write.
    LineDrawing last;
    last.columns = 99999;
    direct.TakeDrawing(LineDrawing(last));
    writer.Note(std::move(last));
  }
  EXPECT_EQ(through.log, direct.log);
}

}  // namespace
}  // namespace vm
