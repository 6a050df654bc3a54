// Fast scanning of Shift-JIS text for a few interesting bytes. Walking a
// text character by character is a chain of dependent steps, which costs a
// few nanoseconds a byte; these helpers look for candidate bytes without
// that chain and only then ask whether the candidate starts a character.
//
// The test rests on one property: a byte outside the lead ranges always ends
// a character (it is a single-byte character or a trail byte). So the
// position after the last such byte before k is a character boundary, and k
// is one exactly when an even number of lead-range bytes lies between.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

#include "util/sjis.h"

namespace vm::sjis_scan {

using ByteSet = std::array<bool, 256>;

constexpr ByteSet MakeSet(std::string_view bytes) {
  ByteSet set{};
  for (char c : bytes) set[static_cast<unsigned char>(c)] = true;
  return set;
}

// Tracks the last known character boundary while candidates are visited in
// increasing order, so that every byte is looked at a bounded number of
// times (linear over a whole scan).
class BoundaryTracker {
 public:
  explicit BoundaryTracker(std::string_view s, size_t knownBoundary = 0)
      : p_(reinterpret_cast<const unsigned char*>(s.data())), known_(knownBoundary) {}

  // True when index k (>= the last known boundary) starts a character.
  bool AtBoundary(size_t k) {
    size_t j = k;
    while (j > known_ && IsLead(p_[j - 1])) --j;
    const bool boundary = ((k - j) & 1) == 0;
    known_ = boundary ? k : k + 1;  // after a trail byte comes a boundary
    return boundary;
  }

 private:
  const unsigned char* p_;
  size_t known_;
};

// True when index k starts a character, found from the run of lead-range
// bytes just before k. Cheap when k follows a byte outside the lead ranges;
// candidates visited backwards that are such bytes never share a run.
inline bool AtBoundary(std::string_view s, size_t k) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t j = k;
  while (j > 0 && IsLead(p[j - 1])) --j;
  return ((k - j) & 1) == 0;
}

// Index of the first byte at or after from that is in set; s.size() if none.
inline size_t FindInSet(std::string_view s, size_t from, const ByteSet& set) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  while (from < n && !set[p[from]]) ++from;
  return from;
}

}  // namespace vm::sjis_scan
