/*
 * Numbers and writes PNG pictures of the attached screen sources. Take picks the prefixes, has the
 * image composed afresh for each file, and passes it to WriteRgbPng, which encodes in memory
 * before touching the disk. Sources that are not attached are replaced by blank ones, so composing
 * needs no special cases. ReadRgbPng goes the other way, from file to image.
 */
#include "platform/screen_shots.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/output_file.h"
#include "util/png_encoder.h"

namespace vm {

namespace {

// Stands in when no pattern source is attached: each character comes out as BlankPattern fills it.
class NoPatterns : public CharPatternSource {
 public:
  bool GetPattern(uint16_t code, CharPattern& out) override {
    BlankPattern(code, out);
    return false;
  }
};

}  // namespace

namespace {

bool EncodeRgbPng(const RgbImage& image, std::string& bytes) {
  PngFormat f;
  f.width = image.width;
  f.height = image.height;
  f.colour = PngColour::kRgb;
  // The row callback returns a pointer straight into the image, so its buffer argument goes
  // unused.
  return EncodePng(
      f, size_t(image.width) * 3, [&](int y, uint8_t*) { return image.Row(y); },
      [&](const uint8_t* data, size_t n) {
        bytes.append(reinterpret_cast<const char*>(data), n);
        return true;
      });
}

}  // namespace

bool WriteRgbPng(const std::string& host_path, const RgbImage& image, std::string* error) {
  std::string bytes;
  // Encoding comes first, so a picture that fails to encode leaves an existing file untouched.
  if (image.width <= 0 || image.height <= 0 || !EncodeRgbPng(image, bytes)) {
    if (error != nullptr) *error = "cannot write " + host_path + ": the picture could not be encoded";
    return false;
  }
  std::string why;
  if (!ReplaceFileContents(host_path, bytes, why)) {
    if (error != nullptr) *error = why;
    return false;
  }
  return true;
}

bool ReadRgbPng(const std::string& host_path, RgbImage& image) {
  png_image img;
  // libpng's simplified interface wants the structure zeroed and its version set before reading
  // begins.
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, host_path.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  image.Resize(static_cast<int>(img.width), static_cast<int>(img.height));
  // A row stride of 0 means tightly packed rows, which is how RgbImage stores them.
  if (!png_image_finish_read(&img, nullptr, image.pixels.data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  return true;
}

std::string ScreenShots::Name(const std::string& prefix, int n) {
  // Picture 7 gives "-007.png" and 1000 gives "-1000.png"; the largest int just fits the 16 bytes
  // with its terminator.
  char number[16];
  std::snprintf(number, sizeof number, "-%03d.png", n);
  return prefix + number;
}

void ScreenShots::ComposeNow(RgbImage& out) const {
  static const Palette16 kBlack{};
  const PlanarPage page = graphics_src_ != nullptr ? graphics_src_->ShownPage() : PlanarPage{};
  const Palette16& palette = graphics_src_ != nullptr ? graphics_src_->ShownPalette() : kBlack;
  // Declared before the composer, which keeps only a reference to it.
  NoPatterns none;
  ScreenComposer composer(patterns_ != nullptr ? *patterns_ : static_cast<CharPatternSource&>(none));
  static const TextScreen kBlank;
  composer.Compose(page, palette, text_ != nullptr ? *text_ : kBlank, out);
}

bool ScreenShots::Take(bool by_script, std::string* error) {
  const std::string composed = composed_.empty() && by_script ? std::string(kScriptPrefix) : composed_;
  if (composed.empty() && graphics_.empty()) return true;
  // Both files of one call share this number, and a call that has nothing to write returns before
  // using one.
  const int n = ++count_;
  bool ok = true;
  std::string why;
  if (!composed.empty()) {
    RgbImage image;
    ComposeNow(image);
    ok = WriteRgbPng(Name(composed, n), image, &why) && ok;
  }
  if (!graphics_.empty()) {
    static const Palette16 kBlack{};
    const PlanarPage page = graphics_src_ != nullptr ? graphics_src_->ShownPage() : PlanarPage{};
    RgbImage image;
    ScreenComposer::GraphicsOnly(page, graphics_src_ != nullptr ? graphics_src_->ShownPalette() : kBlack, image);
    std::string why2;
    if (!WriteRgbPng(Name(graphics_, n), image, &why2)) {
      ok = false;
      // When both writes fail, the composed picture's reason is the one reported.
      if (why.empty()) why = why2;
    }
  }
  if (!ok && error != nullptr) *error = why;
  return ok;
}

}  // namespace vm
