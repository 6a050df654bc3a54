// Turning grey levels into black and white dots. The page raster and the
// printer know only set and clear dots, so every pixel of a picture becomes
// a dot or no dot: through the picture settings (brightness, contrast, tone
// curve), then either a 4 x 4 ordered dither or a random threshold.
//
// Grey levels run from 0 (black) to 255 (white). In a positive picture dark
// pixels become dots; a negative picture inverts that.
#pragma once
#include <cstdint>

namespace vm {

class Clock;

// The settings that the next picture is drawn with. A figure text such as
// "/B20C50" sets them; every picture resets them when it is done.
struct PictureSettings {
  int brightness = 0;    // B: added to every grey level (0 = none)
  int contrast = 0;      // C: grey levels are scaled by (C + 16) / 16 (0 = none)
  bool curve = true;     // the tone curve
  bool ordered = true;   // ordered dither; random thresholds when off

  void Reset() { *this = PictureSettings(); }
};

// Thresholds for the random dither: a small generator of our own, so that a
// picture comes out the same for a given seed on every machine. The program
// seeds it from the clock when it starts; tests fix the seed.
class PictureRandom {
 public:
  explicit PictureRandom(uint32_t seed = 1) { Seed(seed); }
  void Seed(uint32_t seed);
  // Seeds from the time of day and the monotonic clock.
  void SeedFromClock(Clock& clock);
  // The next threshold, 0 to 254.
  int NextThreshold();

 private:
  uint32_t state_ = 1;
};

// The ordered dither matrix M[x mod 4][y mod 4], values 1 to 16.
int OrderedThreshold(int x, int y);

// Brightness and contrast: v * (C + 16) div 16 + B, held to 0..255. The
// grey level is unchanged when both are 0.
int AdjustGrey(int v, const PictureSettings& settings);

// Whether the (adjusted) grey level v gives a dot at the screen dot (x, y).
// Ordered dithering maps v to 0..17 (v div 15 without the curve; with it
// k - 1, k the smallest integer with k * k >= 5 v div 4, for a positive
// picture, v * v div 4096 for a negative one) and compares it with the
// matrix; random dithering bends v by the curve (255 - (255 - v)^2 div 256
// positive, v^2 div 256 negative) and compares it with the next threshold.
bool DitherDot(int v, int x, int y, const PictureSettings& settings, bool positive, PictureRandom& random);

}  // namespace vm
