// Test doubles and helpers for the settings tests: a console that records
// what is written and hands out queued keys, and a scratch directory that
// is the current directory while a test runs.
#pragma once
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/console.h"

namespace vm::testing_support {

class RecordingBackend : public ConsoleBackend {
 public:
  void Write(std::string_view bytes) override { out.append(bytes); }
  bool PollKey(KeyEvent& ev) override {
    ++polls;
    if (keys.empty()) {
      // A missing key would make a waiting caller spin for ever; hand out
      // RET once the queue is empty and count the surprise.
      ++unexpectedWaits;
      ev.ch = 0x0D;
      return true;
    }
    ev.ch = keys.front();
    keys.pop_front();
    return true;
  }
  std::string out;
  std::deque<uint8_t> keys;
  int polls = 0;
  int unexpectedWaits = 0;
};

// A fresh directory under the system temp dir, made the current directory
// for the test's lifetime; removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    namespace fs = std::filesystem;
    old_ = fs::current_path();
    char templ[] = "/tmp/vm_settings_XXXXXX";
    path_ = ::mkdtemp(templ);
    fs::create_directory(path_ / "home");
    fs::current_path(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string home() const { return (path_ / "home").string(); }

  static void Write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
  }

 private:
  std::filesystem::path old_;
  std::filesystem::path path_;
};

}  // namespace vm::testing_support
