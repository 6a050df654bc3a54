/*
 * Turns a grey level into a dot decision: AdjustGrey scales and shifts the level, and DitherDot
 * compares it with a threshold that comes either from a matrix, by screen position, or from the
 * generator. Each random dot advances the generator, so the order of calls affects the picture.
 */
#include "graphics/dither.h"

#include "platform/clock.h"

namespace vm {

namespace {

constexpr int kMatrix[4][4] = {
    {9, 5, 13, 1},
    {7, 15, 3, 11},
    {14, 2, 10, 6},
    {4, 12, 8, 16},
};

// The smallest k >= 0 with k * k >= n (n >= 0).
int CeilSqrt(int n) {
  int k = 0;
  while (k * k < n) ++k;
  return k;
}

inline int Mod4(int v) { return v & 3; }  // also right for negative v

}  // namespace

void PictureRandom::Seed(uint32_t seed) {
  // xorshift32 must not start at 0.
  state_ = seed != 0 ? seed : 0x9E3779B9u;
}

void PictureRandom::SeedFromClock(Clock& clock) {
  const TimeOfDay t = clock.Now();
  const uint32_t day = uint32_t(((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths);
  Seed(day * 2654435761u ^ uint32_t(clock.MonotonicMs()));
}

int PictureRandom::NextThreshold() {
  uint32_t x = state_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state_ = x;
  return int(x % 255u);
}

int OrderedThreshold(int x, int y) { return kMatrix[Mod4(x)][Mod4(y)]; }

int AdjustGrey(int v, const PictureSettings& settings) {
  if (settings.brightness == 0 && settings.contrast == 0) return v;
  // 64-bit: settings come from documents and may be large.
  long long w = (long long)v * (settings.contrast + 16) / 16 + settings.brightness;
  if (w < 0) w = 0;
  if (w > 255) w = 255;
  return int(w);
}

bool DitherDot(int v, int x, int y, const PictureSettings& settings, bool positive, PictureRandom& random) {
  if (v < 0) v = 0;
  if (v > 255) v = 255;
  if (settings.ordered) {
    if (!settings.curve) {
      v = v / 15;
    } else if (positive) {
      // v = 255 gives 318, k = 18 and so 17, above all 16 thresholds: white leaves no dot. v = 0
      // gives -1, below them all: black sets every dot.
      v = CeilSqrt(5 * v / 4) - 1;
    } else {
      v = v * v / 4096;
    }
    return (OrderedThreshold(x, y) < v) != positive;
  }
  if (settings.curve) v = positive ? 255 - (255 - v) * (255 - v) / 256 : v * v / 256;
  const int g = random.NextThreshold();
  // Thresholds stop at 254, so in a positive picture 255 passes every one and gives no dot, while
  // 0 passes none.
  return (v > g) != positive;
}

}  // namespace vm
