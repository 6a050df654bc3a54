// The document as the formatter reads it: the editor's line array, in
// place, numbered from 1. The formatter never includes the editor; the
// editor (and tests) implement this interface.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vm {

class DocumentLines {
 public:
  virtual ~DocumentLines() = default;
  virtual int LineCount() const = 0;
  // Line n (1-based); empty outside 1..LineCount(). The view stays valid
  // until the document changes.
  virtual std::string_view Line(int n) const = 0;
};

// A document held in a vector of lines (tests, benchmarks, generated texts).
class VectorDocument : public DocumentLines {
 public:
  VectorDocument() = default;
  explicit VectorDocument(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  int LineCount() const override { return static_cast<int>(lines_.size()); }
  std::string_view Line(int n) const override {
    if (n < 1 || n > LineCount()) return {};
    return lines_[static_cast<size_t>(n) - 1];
  }
  std::vector<std::string>& lines() { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace vm
