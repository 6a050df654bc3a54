// The byte sink behind the printer output. The formatter and the font editor
// hand every printer byte to a PrinterPort; what lies behind it (a file, a
// printer device, a spooler command, the virtual printer) is chosen once per
// job. A port that has failed drops every later byte at once, so a dead
// printer costs one bounded wait, not one per byte; the job asks Failed()
// between lines and shows ErrorText().
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/output_file.h"

namespace vm {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;

  // Bytes that fit in the port's open window (see SetWindow) are copied
  // there in line; the others go to Accept().
  void PutByte(uint8_t b) {
    if (put_ != end_) {
      *put_++ = char(b);
      return;
    }
    if (!failed_) Accept(reinterpret_cast<const char*>(&b), 1);
  }
  void Write(std::string_view bytes) {
    const size_t n = bytes.size();
    if (n == 0) return;
    if (n <= size_t(end_ - put_)) {
      std::memcpy(put_, bytes.data(), n);
      put_ += n;
      return;
    }
    if (!failed_) Accept(bytes.data(), n);
  }
  // Room for a short write of at most n bytes that the caller makes in
  // place when it does not know its length beforehand (a printer command,
  // a piece of text): the window's free bytes, or null when fewer than n
  // are free (the caller then writes its bytes elsewhere and hands them to
  // Write). Spanned(end) hands on the bytes written up to end as one
  // write; nothing else is written between the two. Bytes made in place
  // are not copied and not read back until the buffer is written out.
  char* Span(size_t n) { return n <= WindowLeft() ? put_ : nullptr; }
  void Spanned(char* end) { put_ = end; }

  // Room for one write of n bytes that the caller makes in place: n zero
  // bytes, valid until PutRoom(), which hands them on as that one write.
  // Nothing else is written between the two. A port with a buffer of its
  // own lends the room there, so a large write (a band of dot columns) is
  // made once rather than made and then copied.
  char* Room(size_t n);
  void PutRoom();

  // Hands on what is buffered now (before the program waits for the user,
  // say); a line end or a form feed does so by itself on printers.
  virtual void Flush() {}

  // Ends the job: everything still buffered is handed on and the sink is
  // closed (a command is waited for). Returns false, with the error text set,
  // when the job failed now or earlier. Calling it again returns the same.
  virtual bool EndJob() { return !failed_; }

  // Whether the port only hands its bytes on (to a file, a device, a
  // command) and takes little processor time of its own; false for a port
  // that does real work on them (the virtual printer making pages).
  virtual bool PassesBytesOn() const { return false; }

  bool Failed() const { return failed_; }
  // A short message for the formatter's error text (at most 32 characters)
  // and a longer one with the reason for the console or a log line.
  const std::string& ErrorText() const { return error_; }
  const std::string& ErrorDetail() const { return detail_; }

 protected:
  virtual void Accept(const char* data, size_t n) = 0;
  // n zero bytes at the end of the port's own buffer, where the caller's
  // write lands as it is made; none (the default): the room is the port's
  // scratch and PutRoom() hands it to Accept().
  virtual char* LendRoom(size_t /*n*/) { return nullptr; }
  // Marks the port failed; the first failure is the one reported. The
  // window is closed.
  void Fail(std::string text, std::string detail = std::string());

  // A port with a buffer of its own opens a window in it: the free bytes
  // from put to end. Writes and rooms that fit land there without a call
  // (most printer commands are a few bytes); Accept() sees only what does
  // not fit, and the port takes its bytes from below WindowPut(). A window
  // of nullptr, nullptr is closed. A failed port opens none.
  void SetWindow(char* put, char* end) {
    if (failed_) put = end = nullptr;
    put_ = put;
    end_ = end;
  }
  char* WindowPut() const { return put_; }
  size_t WindowLeft() const { return size_t(end_ - put_); }

 private:
  char* put_ = nullptr;
  char* end_ = nullptr;
  bool failed_ = false;
  std::string error_;
  std::string detail_;
  std::string room_;        // the scratch room
  size_t roomBytes_ = 0;    // the room's size while it is out (0: lent or none)
};

// Keeps every byte; for tests and for callers that want the stream itself
// (a print thread's line). Writes land in a window past the kept bytes, as
// in the file port's buffer.
class MemoryPrinterPort : public PrinterPort {
 public:
  // The bytes written so far. Not const: the open window past them is let
  // go first, so only the port's own thread may ask.
  const std::string& Bytes() {
    Settle();
    return bytes_;
  }
  void Clear() {
    Settle();
    bytes_.clear();
  }
  // Moves the bytes kept so far into `out` (its old bytes are dropped); the
  // port starts empty again, in out's room.
  void TakeBytes(std::string& out) {
    Settle();
    out.clear();
    out.swap(bytes_);
  }
  // Makes the port fail as a real one would (for tests of the callers).
  void SimulateFailure(std::string text) {
    Settle();
    Fail(std::move(text));
  }

 protected:
  void Accept(const char* data, size_t n) override;
  char* LendRoom(size_t n) override;

 private:
  // The window's free bytes past the kept ones at a time: about what a
  // line's printer text takes between two bands.
  static constexpr size_t kWindowBytes = 1024;
  void Settle();
  char* Grow(size_t n);
  std::string bytes_;
};

// Drops every byte (no printer output at all).
class NullPrinterPort : public PrinterPort {
 public:
  bool PassesBytesOn() const override { return true; }

 protected:
  void Accept(const char*, size_t) override {}
};

// A plain file that receives the raw stream; every job writes it anew. The
// stream goes to a file beside it that takes the name when the job has
// ended without a write error, so a failed job leaves the previous stream
// as it was. It is flushed to the disk before the rename only when it
// replaces a file.
class FilePrinterPort : public PrinterPort {
 public:
  // Bytes handed to the file at once: fewer, larger writes let the kernel
  // take the page cache in larger pieces.
  static constexpr size_t kBufferBytes = 256 * 1024;

  explicit FilePrinterPort(const std::string& hostPath);
  ~FilePrinterPort() override;
  void Flush() override { Flush(false); }
  bool EndJob() override;
  bool PassesBytesOn() const override { return true; }

 protected:
  void Accept(const char* data, size_t n) override;
  char* LendRoom(size_t n) override;

 private:
  bool Flush(bool);
  void FailWrite();
  OutputFile out_;
  std::string path_;
  // The bytes not yet written go here, through the port's window.
  std::unique_ptr<char[]> buffer_;
  bool ended_ = false;
};

// A printer device (a character device such as /dev/usb/lp0) or any other
// descriptor that takes bytes when the printer is ready. A printer that
// takes no byte for `stallSeconds` ends the job with an error.
class DevicePrinterPort : public PrinterPort {
 public:
  static constexpr int kDefaultStallMs = 30000;

  explicit DevicePrinterPort(const std::string& hostPath, int stallMs = kDefaultStallMs);
  // Takes over an open descriptor (closed by the port); for tests and pipes.
  DevicePrinterPort(int fd, std::string name, int stallMs);
  ~DevicePrinterPort() override;
  void Flush() override {
    if (!Failed() && !ended_) Drain(true);
  }
  bool EndJob() override;
  bool PassesBytesOn() const override { return true; }

 protected:
  void Accept(const char* data, size_t n) override;

 private:
  bool Drain(bool all);
  int fd_ = -1;
  std::string name_;
  int stallMs_;
  std::string buffer_;
  bool ended_ = false;
};

// The stream piped into a command that the user configured (a spooler's raw
// queue, for example): "/bin/sh -c COMMAND" with the stream on its standard
// input, its output discarded and its error output kept for the report. A
// command that cannot start, stops reading, or ends with a non-zero status
// fails the job. The command text must come from the user (option or
// environment), never from a document.
class CommandPrinterPort : public PrinterPort {
 public:
  static constexpr int kDefaultStallMs = 30000;

  explicit CommandPrinterPort(const std::string& command, int stallMs = kDefaultStallMs);
  ~CommandPrinterPort() override;
  void Flush() override {
    if (!Failed() && !ended_ && in_ >= 0) Drain(true);
  }
  bool EndJob() override;
  bool PassesBytesOn() const override { return true; }

 protected:
  void Accept(const char* data, size_t n) override;

 private:
  bool Drain(bool all);
  void ReadErrors();
  void Reap(bool force);
  std::string command_;
  int stallMs_;
  int in_ = -1;     // the command's standard input
  int err_ = -1;    // its error output
  pid_t pid_ = -1;
  std::string buffer_;
  std::string errors_;
  bool ended_ = false;
};

}  // namespace vm
