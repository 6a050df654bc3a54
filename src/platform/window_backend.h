// The console in a window of its own (SDL2): the screen as the machine
// showed it, the shown graphics page through its palette with the text
// screen over it (ScreenComposer), enlarged by a whole zoom factor; the
// keyboard turned into the same key events as on a terminal, text through
// SDL's text input (so an input method types Shift-JIS characters); the
// mouse as the pointer device.
//
// Drawing never holds up a key: writes only change the model, and the
// window is drawn while the program polls or waits with no key at hand, at
// most once per frame, and only the dot rows that changed since the last
// frame are composed again. Closing the window is the ESC key. The window
// keeps the screen's aspect when resized.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/char_patterns.h"
#include "platform/console.h"
#include "platform/pointer.h"
#include "platform/screen_compose.h"
#include "platform/shown_graphics.h"
#include "platform/text_screen.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace vm {

class WindowBackend : public ConsoleBackend {
 public:
  static constexpr int kFrameMs = 16;
  static constexpr int kMaxZoom = 8;

  // Opens the window, zoom dots per screen dot (0: the largest that fits
  // the display). Null and a one-line reason when there is no display.
  static std::unique_ptr<WindowBackend> Create(int zoom, std::string& error);
  ~WindowBackend() override;

  void Write(std::string_view bytes) override;
  bool PollKey(KeyEvent& ev) override;
  KeyEvent WaitKey() override;
  void Repaint(const TextScreen& screen) override;
  void AttachScreen(const ShownGraphics* graphics, CharPatternSource* patterns, ScreenShots* shots) override;
  PointerDevice* Pointer() override;
  bool ShowsGraphics() const override { return graphics_ != nullptr; }
  // The last frame, and the window closed (idempotent).
  void Finish() override;

  // Draws what changed now, whatever the time (tests, the last frame).
  // Returns the number of dot rows composed again.
  int RedrawNow();
  // What the window shows, one pixel a screen dot.
  const RgbImage& Frame() const { return frame_; }
  int Zoom() const { return zoom_; }
  // The X11 window of the window (0 on another video driver).
  unsigned long X11Window() const;
  // Lets the window system's events in (keys are kept for PollKey).
  void PumpEvents();

  // The key event of a pressed key without a character of its own (cursor
  // and function keys, Enter, ESC, Backspace, Tab, control letters); false
  // for keys that come as text. sym and mod are SDL's key and modifiers.
  static bool KeyFor(int32_t sym, uint16_t mod, KeyEvent& ev);

 private:
  class WindowPointer;
  WindowBackend();
  void Handle(const SDL_Event& e);
  void Redraw(bool force_time);
  void Resize(int width, int height);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int zoom_ = 1;
  int width_ = 0, height_ = 0;
  TextScreen model_;
  const ShownGraphics* graphics_ = nullptr;
  CharPatternSource* patterns_ = nullptr;
  std::unique_ptr<ShinonomePatterns> own_patterns_;
  std::unique_ptr<WindowPointer> pointer_;
  // What the last frame showed: the page's planes, its palette, the text.
  std::vector<uint8_t> shown_planes_;
  Palette16 shown_palette_{};
  TextScreen shown_text_;
  bool shown_valid_ = false;
  RgbImage frame_;
  std::deque<KeyEvent> keys_;
  bool dirty_ = true;     // the model changed since the last frame
  bool exposed_ = true;   // the window must be presented again
  int64_t last_frame_ms_ = -1000;
  int last_rows_ = 0;
  bool finished_ = false;
};

}  // namespace vm
