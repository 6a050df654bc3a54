// Screenshots of what the user sees. At every pause of a screen preview and
// at every <SHOT> of a key script, Take writes PREFIX-NNN.png with the
// composed screen (graphics page and text screen, one dot a pixel) and, when
// asked for, GPREFIX-NNN.png with the graphics page alone. Without a prefix
// for the composed pictures, a pause writes none and a <SHOT> uses "shot".
// Files are written beside their name and renamed into place (OutputFile).
#pragma once
#include <memory>
#include <string>

#include "platform/char_patterns.h"
#include "platform/screen_compose.h"
#include "platform/shown_graphics.h"
#include "platform/text_screen.h"

namespace vm {

// Writes an RGB image as a PNG file (beside, then renamed). False with the
// message ("cannot write PATH: REASON") when it cannot.
bool WriteRgbPng(const std::string& host_path, const RgbImage& image, std::string* error = nullptr);
// Reads a PNG file into RGB (tests and comparisons).
bool ReadRgbPng(const std::string& host_path, RgbImage& image);

class ScreenShots {
 public:
  static constexpr const char* kScriptPrefix = "shot";

  ScreenShots() = default;
  ScreenShots(std::string composed_prefix, std::string graphics_prefix)
      : composed_(std::move(composed_prefix)), graphics_(std::move(graphics_prefix)) {}
  void SetComposedPrefix(std::string prefix) { composed_ = std::move(prefix); }
  void SetGraphicsPrefix(std::string prefix) { graphics_ = std::move(prefix); }
  const std::string& ComposedPrefix() const { return composed_; }
  const std::string& GraphicsPrefix() const { return graphics_; }

  // What is shot: not owned, any may be null (no graphics: a black page;
  // no text screen or patterns: no text).
  void Attach(const ShownGraphics* graphics, const TextScreen* text, CharPatternSource* patterns) {
    graphics_src_ = graphics;
    text_ = text;
    patterns_ = patterns;
  }

  // Pictures are written at pauses.
  bool OnAtPauses() const { return !composed_.empty() || !graphics_.empty(); }

  // The next pictures. by_script: a <SHOT> (writes a composed picture even
  // without a prefix). False when a file could not be written (the reason
  // in *error); the numbers go on either way.
  bool Take(bool by_script, std::string* error = nullptr);
  int Count() const { return count_; }

  // The name of picture n (1-based): PREFIX-NNN.png.
  static std::string Name(const std::string& prefix, int n);

  // The composed screen now.
  void ComposeNow(RgbImage& out) const;

 private:
  std::string composed_, graphics_;
  const ShownGraphics* graphics_src_ = nullptr;
  const TextScreen* text_ = nullptr;
  CharPatternSource* patterns_ = nullptr;
  int count_ = 0;
};

}  // namespace vm
