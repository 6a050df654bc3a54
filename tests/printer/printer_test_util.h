// Helpers for the printer tests: byte literals, hex dumps and golden files.
#pragma once
#include "../support/bytes.h"
#include "../support/golden.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/printer_port.h"

namespace vm::testing {

// A port with a buffer of its own of `size` bytes, as the file port has:
// what fits in the buffer's free bytes is made there in place (printer
// commands, text, bands), what does not goes through Accept, which writes
// the buffer out first. A small buffer puts the edge under most commands.
class BufferedPort : public PrinterPort {
 public:
  explicit BufferedPort(size_t size) : buffer_(size) { Open(); }
  const std::string& Bytes() {
    WriteOut();
    return bytes_;
  }
  void SimulateFailure(std::string text) {
    WriteOut();
    Fail(std::move(text));
  }

 protected:
  void Accept(const char* data, size_t n) override {
    WriteOut();
    if (n >= buffer_.size()) {
      bytes_.append(data, n);
      return;
    }
    std::memcpy(WindowPut(), data, n);
    SetWindow(WindowPut() + n, buffer_.data() + buffer_.size());
  }
  char* LendRoom(size_t n) override {
    WriteOut();
    if (n >= buffer_.size()) return nullptr;
    char* p = WindowPut();
    std::memset(p, 0, n);
    SetWindow(p + n, buffer_.data() + buffer_.size());
    return p;
  }

 private:
  void Open() { SetWindow(buffer_.data(), buffer_.data() + buffer_.size()); }
  void WriteOut() {
    if (!WindowPut()) return;
    bytes_.append(buffer_.data(), size_t(WindowPut() - buffer_.data()));
    Open();
  }
  std::vector<char> buffer_;
  std::string bytes_;
};

// Bytes from a mix of values: B({0x1B, 'J'}) + "0016".
using test_support::B;
// Hex dump with offsets, 16 bytes a line: the form goldens are kept in.
using test_support::HexDump;
// Compares text with a golden file under the test folder's fixtures; with
// VELMORA_UPDATE_GOLDENS=1 in the environment the file is rewritten instead.
using test_support::MatchesGolden;

}  // namespace vm::testing
