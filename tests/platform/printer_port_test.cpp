// The raw printer sinks: memory, file, device (with its bounded wait) and
// command.
#include "platform/printer_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "../support/scratch_dir.h"
#include "../support/write_faults.h"

namespace vm {
namespace {

using test_support::ReadFile;

TEST(MemoryPrinterPort, KeepsBytesUntilItFails) {
  MemoryPrinterPort p;
  p.PutByte(0x1B);
  p.Write(std::string("J\0x", 3));
  EXPECT_EQ(p.Bytes(), std::string("\x1bJ\0x", 4));
  p.SimulateFailure("a very long failure text that is longer than thirty-two");
  p.PutByte('y');
  EXPECT_EQ(p.Bytes().size(), 4u);
  EXPECT_EQ(p.ErrorText().size(), 32u);
  EXPECT_FALSE(p.EndJob());
}

TEST(MemoryPrinterPort, KeepsExactlyTheBytesWrittenAcrossItsWindow) {
  // Pieces that cross the edge of the window again and again, a room, and
  // the port used again after its bytes were taken and after a clear.
  MemoryPrinterPort p;
  std::string want;
  for (int i = 0; i < 3000; ++i) {
    const std::string piece(size_t(i % 7), char('a' + i % 26));
    p.Write(piece);
    want += piece;
  }
  std::memset(p.Room(5000), 0, 5000);  // the room is zero already
  p.PutRoom();
  want += std::string(5000, '\0');
  p.PutByte('z');
  want += 'z';
  EXPECT_TRUE(p.Bytes() == want);
  std::string taken = "old bytes";
  p.TakeBytes(taken);
  EXPECT_TRUE(taken == want);
  EXPECT_EQ(p.Bytes(), "");
  p.Write("next");
  EXPECT_EQ(p.Bytes(), "next");
  p.Write(" line");
  EXPECT_EQ(p.Bytes(), "next line");
  p.Clear();
  p.PutByte('q');
  EXPECT_EQ(p.Bytes(), "q");
}

TEST(FilePrinterPort, TruncatesAndKeepsEveryByte) {
  const test_support::ScratchDir tmp("port");
  const std::string& dir = tmp.path();
  const std::string path = dir + "/stream.prn";
  std::ofstream(path) << "an old, longer stream";
  std::string big;
  for (int i = 0; i < 200000; ++i) big.push_back(char(i * 7));
  {
    FilePrinterPort p(path);
    p.Write(big);
    p.PutByte(0x0C);
    EXPECT_TRUE(p.EndJob()) << p.ErrorDetail();
  }
  EXPECT_EQ(ReadFile(path), big + "\x0c");
}

TEST(FilePrinterPort, PiecesOfEverySizeArriveInOrder) {
  // Small pieces that fill the buffer to its edge and past it, and blocks
  // as large as the buffer and larger, between them.
  constexpr size_t B = FilePrinterPort::kBufferBytes;
  const size_t sizes[] = {1, B - 1, 1, 2, B, 3, B + 4464, B - 1, B + 1, 5, 2 * B, 7};
  const test_support::ScratchDir tmp("port");
  const std::string path = tmp.path() + "/stream.prn";
  std::string want;
  {
    FilePrinterPort p(path);
    int k = 0;
    for (size_t n : sizes) {
      std::string piece;
      for (size_t i = 0; i < n; ++i) piece.push_back(char(k++ * 13 + 1));
      p.Write(piece);
      want += piece;
    }
    EXPECT_TRUE(p.EndJob()) << p.ErrorDetail();
  }
  EXPECT_EQ(ReadFile(path), want);
}

// Writes and rooms mixed, the rooms of sizes that fill the file port's
// buffer to its edge, past it, and as large as it: each room starts all
// zero (whatever the room or the buffer held before) and lands in its
// place, on every kind of port.
class PiecesPort : public PrinterPort {
 public:
  std::vector<size_t> pieces;
  std::string bytes;
  void SimulateFailure() { Fail("gone"); }

 protected:
  void Accept(const char* data, size_t n) override {
    pieces.push_back(n);
    bytes.append(data, n);
  }
};

std::string Filled(PrinterPort& p, std::string& want) {
  constexpr size_t B = FilePrinterPort::kBufferBytes;
  const size_t sizes[] = {3, B - 6, 40, B, 1, B + 4464, 0, 9, B - 1, 2};
  int k = 0;
  for (size_t n : sizes) {
    p.Write("ab");
    want += "ab";
    char* room = p.Room(n);
    std::string piece;
    for (size_t i = 0; i < n; ++i) {
      if (room[i] != 0) return "room " + std::to_string(n) + " is not zero at " + std::to_string(i);
      // Every other byte is left as it was.
      room[i] = i % 2 ? char(k++ * 13 + 1) : 0;
      piece.push_back(room[i]);
    }
    p.PutRoom();
    want += piece;
  }
  return "";
}

TEST(PrinterPortRoom, EveryRoomStartsZeroAndLandsInItsPlace) {
  std::string want;
  MemoryPrinterPort memory;
  EXPECT_EQ(Filled(memory, want), "");
  EXPECT_EQ(memory.Bytes(), want);

  const test_support::ScratchDir tmp("port");
  const std::string path = tmp.path() + "/stream.prn";
  {
    FilePrinterPort file(path);
    want.clear();
    EXPECT_EQ(Filled(file, want), "");
    EXPECT_TRUE(file.EndJob()) << file.ErrorDetail();
  }
  EXPECT_EQ(ReadFile(path), want);

  // A port that lends no room gets each room as one write of its own.
  PiecesPort pieces;
  want.clear();
  EXPECT_EQ(Filled(pieces, want), "");
  EXPECT_EQ(pieces.bytes, want);
  constexpr size_t B = FilePrinterPort::kBufferBytes;
  const std::vector<size_t> expected = {2, 3, 2, B - 6, 2, 40, 2, B, 2, 1, 2, B + 4464, 2, 2, 9, 2, B - 1, 2, 2};
  EXPECT_EQ(pieces.pieces, expected);
}

TEST(PrinterPortRoom, AFailedPortTakesNothingFromItsRoom) {
  PiecesPort p;
  p.SimulateFailure();
  char* room = p.Room(100);
  room[99] = 'x';
  p.PutRoom();
  EXPECT_TRUE(p.pieces.empty());

  FilePrinterPort full("/dev/full");
  full.Write(std::string(100000, 'x'));  // fails at once: the block goes to the file as it is
  std::memset(full.Room(5000), 'y', 5000);
  full.PutRoom();
  EXPECT_FALSE(full.EndJob());
  EXPECT_EQ(full.ErrorText(), "Printer file: disk full");
}

TEST(FilePrinterPort, ReportsOpenAndWriteFailures) {
  FilePrinterPort missing("/nonexistent-dir/x.prn");
  EXPECT_TRUE(missing.Failed());
  EXPECT_EQ(missing.ErrorText(), "Cannot open the printer file");
  EXPECT_NE(missing.ErrorDetail().find("/nonexistent-dir/x.prn"), std::string::npos);

  FilePrinterPort full("/dev/full");
  full.Write(std::string(100000, 'x'));
  EXPECT_FALSE(full.EndJob());
  EXPECT_EQ(full.ErrorText(), "Printer file: disk full");
}

TEST(FilePrinterPort, AJobThatCannotBeWrittenLeavesThePreviousStream) {
  using test_support::WriteFault;
  struct Case {
    WriteFault fault;
    const char* text;
  } cases[] = {
      {WriteFault::kDiskFull, "Printer file: disk full"},
      {WriteFault::kFileSizeLimit, "Printer file: too large"},
  };
  // One large block, and the same bytes as the small writes of printer
  // commands (they land in the port's buffer without a call; the failure
  // shows when the buffer is written, and what follows is dropped).
  for (const Case& c : cases) {
    for (const bool small : {false, true}) {
      const test_support::ScratchDir tmp("port");
      tmp.Write("stream.prn", "the previous stream");
      const test_support::FaultRun run = test_support::RunUnderFault(c.fault, 40000, [&] {
        FilePrinterPort p(tmp.Path("stream.prn"));
        if (small) {
          for (int i = 0; i < 50000; ++i) p.Write("\x1b$!\x01");
        } else {
          p.Write(std::string(200000, 'x'));
        }
        return p.EndJob() ? std::string("ended well") : p.ErrorText() + "|" + p.ErrorDetail();
      });
      ASSERT_TRUE(run.ended) << FaultName(c.fault);
      EXPECT_EQ(run.result.substr(0, run.result.find('|')), c.text);
      EXPECT_NE(run.result.find(test_support::FaultReason(c.fault)), std::string::npos) << run.result;
      EXPECT_EQ(tmp.Read("stream.prn"), "the previous stream") << FaultName(c.fault);
      EXPECT_EQ(test_support::DirListing(tmp.path()), "stream.prn\n") << FaultName(c.fault);
    }
  }
}

TEST(DevicePrinterPort, APrinterThatTakesNothingEndsTheJobInBoundedTime) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Nobody reads the pipe: once it is full the "printer" takes no byte.
  DevicePrinterPort p(fds[1], "test printer", 200);
  p.Write(std::string(1 << 20, 'x'));
  EXPECT_TRUE(p.Failed());
  EXPECT_EQ(p.ErrorText(), "Printer not ready for 1 s");
  p.Write("more");  // dropped at once
  EXPECT_FALSE(p.EndJob());
  close(fds[0]);
}

TEST(DevicePrinterPort, HandsOnEveryByteToAReadyPrinter) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    DevicePrinterPort p(fds[1], "test printer", 2000);
    p.Write("\x1b@hello\x0c");
    EXPECT_TRUE(p.EndJob());
  }
  char buf[32] = {};
  const ssize_t n = read(fds[0], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, size_t(n > 0 ? n : 0)), "\x1b@hello\x0c");
  close(fds[0]);
  DevicePrinterPort none("/nonexistent-dir/lp0");
  EXPECT_EQ(none.ErrorText(), "Cannot open the printer");
}

TEST(CommandPrinterPort, PipesTheStreamAndReportsTheStatus) {
  const test_support::ScratchDir tmp("port");
  const std::string& dir = tmp.path();
  {
    CommandPrinterPort p("cat > '" + dir + "/out.prn'");
    p.Write(std::string(100000, 'a') + "\x0c");
    EXPECT_TRUE(p.EndJob()) << p.ErrorDetail();
  }
  EXPECT_EQ(ReadFile(dir + "/out.prn"), std::string(100000, 'a') + "\x0c");

  CommandPrinterPort failing("echo spooler says no >&2; exit 4");
  failing.Write("x");
  EXPECT_FALSE(failing.EndJob());
  EXPECT_EQ(failing.ErrorText(), "Print command failed (exit 4)");
  EXPECT_NE(failing.ErrorDetail().find("spooler says no"), std::string::npos) << failing.ErrorDetail();

  CommandPrinterPort missing("/nonexistent-command-for-velmora");
  missing.Write("x");
  EXPECT_FALSE(missing.EndJob());
  EXPECT_EQ(missing.ErrorText(), "Print command failed (exit 127)");
}

TEST(CommandPrinterPort, ACommandThatStopsReadingFailsWithoutKillingUs) {
  CommandPrinterPort p("head -c 10 >/dev/null; exit 0");
  for (int i = 0; i < 64 && !p.Failed(); ++i) p.Write(std::string(65536, 'z'));
  EXPECT_FALSE(p.EndJob());
  EXPECT_EQ(p.ErrorText(), "Print command stopped reading");
}

TEST(CommandPrinterPort, ACommandThatNeverReadsEndsInBoundedTime) {
  CommandPrinterPort p("sleep 30", 200);
  p.Write(std::string(1 << 20, 'z'));
  EXPECT_TRUE(p.Failed());
  EXPECT_EQ(p.ErrorText(), "Print command stalled for 1 s");
  EXPECT_FALSE(p.EndJob());
}

}  // namespace
}  // namespace vm
