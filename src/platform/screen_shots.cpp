#include "platform/screen_shots.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vm {

namespace {

class NoPatterns : public CharPatternSource {
 public:
  bool GetPattern(uint16_t code, CharPattern& out) override {
    BlankPattern(code, out);
    return false;
  }
};

}  // namespace

bool WriteRgbPng(const std::string& host_path, const RgbImage& image, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = host_path + ": " + why;
    return false;
  };
  if (image.width <= 0 || image.height <= 0) return fail("empty picture");
  const std::string tmp = host_path + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) return fail(std::strerror(errno));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = png != nullptr && info != nullptr;
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) png_write_row(png, const_cast<png_bytep>(image.Row(y)));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    std::remove(tmp.c_str());
    return fail("cannot write the picture");
  }
  if (std::rename(tmp.c_str(), host_path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::remove(tmp.c_str());
    return fail(why);
  }
  return true;
}

bool ReadRgbPng(const std::string& host_path, RgbImage& image) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, host_path.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  image.Resize(static_cast<int>(img.width), static_cast<int>(img.height));
  if (!png_image_finish_read(&img, nullptr, image.pixels.data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  return true;
}

std::string ScreenShots::Name(const std::string& prefix, int n) {
  char number[16];
  std::snprintf(number, sizeof number, "-%03d.png", n);
  return prefix + number;
}

void ScreenShots::ComposeNow(RgbImage& out) const {
  static const Palette16 kBlack{};
  const PlanarPage page = graphics_src_ != nullptr ? graphics_src_->ShownPage() : PlanarPage{};
  const Palette16& palette = graphics_src_ != nullptr ? graphics_src_->ShownPalette() : kBlack;
  NoPatterns none;
  ScreenComposer composer(patterns_ != nullptr ? *patterns_ : static_cast<CharPatternSource&>(none));
  static const TextScreen kBlank;
  composer.Compose(page, palette, text_ != nullptr ? *text_ : kBlank, out);
}

bool ScreenShots::Take(bool by_script, std::string* error) {
  const std::string composed = composed_.empty() && by_script ? std::string(kScriptPrefix) : composed_;
  if (composed.empty() && graphics_.empty()) return true;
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
      if (why.empty()) why = why2;
    }
  }
  if (!ok && error != nullptr) *error = why;
  return ok;
}

}  // namespace vm
