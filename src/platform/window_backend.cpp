/*
 * Shows the text-screen model and the graphics page in an SDL2 window and turns the window's
 * events into key events and pointer reports. Create loads SDL, starts video and builds the
 * window; after that PollKey and WaitKey drive everything, since they pump events through Handle
 * into keys_ and call Redraw when no key is queued. Write, Repaint and AttachScreen only change
 * state and flags that Redraw later compares with the shown_ copies of the last frame. Finish
 * draws once more and then releases the window, after which a waiting program gets any queued keys
 * and then ESC.
 */
#include "platform/window_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/host_fs.h"
#include "platform/pc_keys.h"
#include "platform/runtime_library.h"

// The SDL2 functions this file calls. SDL2 is loaded when the first window
// opens (platform/runtime_library.h); until then these are null.
#define VM_SDL_FUNCTIONS(X)                                                                                 \
  X(SDL_CreateCursor) X(SDL_CreateRenderer) X(SDL_CreateTexture) X(SDL_CreateWindow) X(SDL_DestroyRenderer) \
  X(SDL_DestroyTexture) X(SDL_DestroyWindow) X(SDL_FlushEvents) X(SDL_FreeCursor)                           \
  X(SDL_GetCurrentVideoDriver) X(SDL_GetDisplayUsableBounds) X(SDL_GetError) X(SDL_GetTicks64)              \
  X(SDL_GetWindowSize) X(SDL_GetWindowWMInfo) X(SDL_InitSubSystem) X(SDL_PollEvent) X(SDL_PumpEvents)       \
  X(SDL_Quit) X(SDL_QuitSubSystem) X(SDL_RenderClear) X(SDL_RenderCopy) X(SDL_RenderLogicalToWindow)        \
  X(SDL_RenderPresent) X(SDL_RenderSetLogicalSize) X(SDL_SetCursor) X(SDL_SetHint)                          \
  X(SDL_SetRenderDrawColor) X(SDL_SetWindowPosition) X(SDL_SetWindowSize) X(SDL_ShowCursor)                 \
  X(SDL_StartTextInput) X(SDL_StopTextInput) X(SDL_UpdateTexture) X(SDL_WaitEventTimeout)                   \
  X(SDL_WarpMouseInWindow)

namespace vm {

namespace {

// Pointers named as the functions, so that the calls below read as SDL
// calls: inside this namespace they hide the library's declarations.
#define VM_SDL_POINTER(name) decltype(&::name) name = nullptr;
// Each pointer takes its type from SDL's own declaration, so the signatures cannot drift apart. A
// newly used SDL function must join the list above: otherwise its call names the library's
// function directly and needs SDL at link time.
VM_SDL_FUNCTIONS(VM_SDL_POINTER)
#undef VM_SDL_POINTER

bool LoadSdl(std::string& error) {
  // Both statics last for the whole run, so the library is loaded once and the pointers stay valid
  // for every later window.
  static RuntimeLibrary library("libSDL2-2.0.so.0");
  static bool bound = false;
  if (bound) return true;
  std::string why;
  if (!library.Load(why)) {
    error = "cannot open a window: " + why;
    return false;
  }
// Leaves LoadSdl at the first name that is not found. bound is then still false, so the next
// attempt binds the whole list again.
#define VM_SDL_BIND(name)                   \
  if (!library.Bind(name, #name, why)) {    \
    error = "cannot open a window: " + why; \
    return false;                           \
  }
  VM_SDL_FUNCTIONS(VM_SDL_BIND)
#undef VM_SDL_BIND
  bound = true;
  return true;
}

// Milliseconds on SDL's clock; callable only after LoadSdl has succeeded, because the pointer is
// null before that.
int64_t NowMs() { return static_cast<int64_t>(SDL_GetTicks64()); }

// The video subsystem is started once and kept until the program ends: a
// new connection to the display for every window can fail right after the
// last one closed.
bool StartVideo(std::string& error) {
  static bool started = false;
  if (started) return true;
  // A variable that is set but empty counts as not set.
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != 0;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    error = "cannot open a window: no display (set DISPLAY or WAYLAND_DISPLAY)";
    return false;
  }
  if (!LoadSdl(error)) return false;
  // Ctrl-C and kill end the program as they would without a window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // "0" is nearest-pixel scaling, which keeps enlarged dots sharp. SDL reads the hint when a
  // texture is created, so it has to be set before Resize makes one.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  // Drivers that draw into memory only would show nobody anything.
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "cannot open a window: no display (set DISPLAY or WAYLAND_DISPLAY)";
    return false;
  }
  // Registered after LoadSdl has constructed its static library object, so at exit SDL_Quit runs
  // before that object is destroyed.
  std::atexit(SDL_Quit);
  started = true;
  return true;
}

}  // namespace

// The mouse of the window, held to the screen's dots.
class WindowBackend::WindowPointer : public BasicPointer {
 public:
  explicit WindowPointer(WindowBackend& w) : BasicPointer(w.width_, w.height_), w_(w) {}
  ~WindowPointer() override {
    if (cursor_ != nullptr) SDL_FreeCursor(cursor_);
  }
  bool Reset(int& buttons) override {
    BasicPointer::Reset(buttons);
    SDL_ShowCursor(SDL_DISABLE);
    return true;
  }
  void End() override {
    BasicPointer::End();
    SDL_ShowCursor(SDL_ENABLE);
  }
  void Show() override {
    BasicPointer::Show();
    SDL_ShowCursor(SDL_ENABLE);
  }
  void Hide() override {
    BasicPointer::Hide();
    SDL_ShowCursor(SDL_DISABLE);
  }
  // Reads the position back from the base class, so the warp follows what was recorded rather than
  // the raw arguments. The added 0.5 aims at the middle of the enlarged dot, so rounding does not
  // land on a neighbour.
  void MoveTo(int x, int y) override {
    BasicPointer::MoveTo(x, y);
    if (w_.renderer_ == nullptr) return;
    int wx = 0, wy = 0;
    const PointerState s = Read();
    SDL_RenderLogicalToWindow(w_.renderer_, static_cast<float>(s.x) + 0.5f, static_cast<float>(s.y) + 0.5f, &wx,
                              &wy);
    SDL_WarpMouseInWindow(w_.window_, wx, wy);
  }
  void SetShape(const std::array<uint8_t, 64>& shape, int hot_x, int hot_y) override {
    BasicPointer::SetShape(shape, hot_x, hot_y);
    // White where the shape has dots (mask set, data clear).
    std::array<uint8_t, 64> data{};
    // The 64 bytes are 32 rows of 16 bits, one mask bit per dot. The hot spot is clamped because
    // SDL refuses one outside the cursor.
    SDL_Cursor* c = SDL_CreateCursor(data.data(), shape.data(), 16, 32, std::clamp(hot_x, 0, 15),
                                     std::clamp(hot_y, 0, 31));
    if (c == nullptr) return;
    // The new cursor is set before the old one is freed, since freeing the cursor in use makes SDL
    // fall back to its default. When creation fails, the old shape stays.
    SDL_SetCursor(c);
    if (cursor_ != nullptr) SDL_FreeCursor(cursor_);
    cursor_ = c;
  }

 private:
  WindowBackend& w_;
  SDL_Cursor* cursor_ = nullptr;
};

WindowBackend::WindowBackend() = default;

std::unique_ptr<WindowBackend> WindowBackend::Create(int zoom, std::string& error) {
  if (!StartVideo(error)) return nullptr;
  std::unique_ptr<WindowBackend> w(new WindowBackend());
  w->width_ = ScreenComposer::kTextWidth;
  w->height_ = ScreenComposer::kTextHeight;
  w->zoom_ = zoom;
  // Picks the largest whole factor that fits both ways: a usable area 3.4 screens wide and 2.6
  // high gives min(3, 2) = 2. If the bounds cannot be read, the zoom stays 1.
  if (zoom <= 0) {
    SDL_Rect r{};
    w->zoom_ = 1;
    if (SDL_GetDisplayUsableBounds(0, &r) == 0)
      w->zoom_ = std::clamp(std::min(r.w / w->width_, r.h / w->height_), 1, kMaxZoom);
  }
  w->window_ = SDL_CreateWindow("Velmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w->width_ * w->zoom_,
                                w->height_ * w->zoom_, SDL_WINDOW_RESIZABLE);
  if (w->window_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  w->renderer_ = SDL_CreateRenderer(w->window_, -1, 0);
  // When no default renderer can be had, SDL's software renderer is tried before giving up.
  if (w->renderer_ == nullptr) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
  if (w->renderer_ == nullptr) {
    error = std::string("cannot draw in a window: ") + SDL_GetError();
    SDL_DestroyWindow(w->window_);
    // Cleared because the destructor runs Finish on this half-built object, which would destroy
    // the window a second time.
    w->window_ = nullptr;
    return nullptr;
  }
  // Until the program gives its own, the window reads the patterns itself
  // (quietly: the program reports fonts that are missing).
  w->own_patterns_ = std::make_unique<ShinonomePatterns>(ShinonomePatterns::PathsFromEnvironment(),
                                                         [](const std::string&) {});
  // Needs width_ and height_ already set, as its constructor passes them to the base class.
  w->pointer_ = std::make_unique<WindowPointer>(*w);
  SDL_StartTextInput();
  // Redraw calls Resize only when the size changes, so the first texture and frame buffer have to
  // be made here.
  w->Resize(w->width_, w->height_);
  w->Redraw(true);
  return w;
}

WindowBackend::~WindowBackend() { Finish(); }

void WindowBackend::Finish() {
  if (finished_) return;
  // Must come before finished_ is set, because Redraw does nothing afterwards.
  Redraw(true);
  finished_ = true;
  // The pointer frees its SDL cursor here, while SDL's window and renderer still exist.
  pointer_.reset();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_StopTextInput();
  // Events of the window that is gone must not reach a later one.
  SDL_PumpEvents();
  // A flush drops only what is already queued, hence the pump just before it. It works by event
  // type, so it empties the queue for every window.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

unsigned long WindowBackend::X11Window() const {
  if (window_ == nullptr) return 0;
  SDL_SysWMinfo info;
  // SDL checks this version to know the layout of the structure, so it must be filled in before
  // the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
  return 0;
}

void WindowBackend::Write(std::string_view bytes) {
  model_.Feed(bytes);
  model_.ClearBells();
  // Only asks the next Redraw to compare model_ with shown_text_; cells that end up as they were
  // cost no composing.
  dirty_ = true;
}

void WindowBackend::Repaint(const TextScreen& screen) {
  model_ = screen;
  model_.ClearBells();
  dirty_ = true;
}

// Neither pointer is owned: both objects must live until they are replaced or Finish has drawn its
// last frame. Null graphics gives an empty page with a black palette, null patterns the window's
// own. The last frame is declared invalid because other patterns can draw the same cells
// differently.
void WindowBackend::AttachScreen(const ShownGraphics* graphics, CharPatternSource* patterns, ScreenShots*) {
  graphics_ = graphics;
  patterns_ = patterns;
  shown_valid_ = false;
  dirty_ = true;
}

PointerDevice* WindowBackend::Pointer() { return pointer_.get(); }

// Keys that produce a character return false and arrive through SDL_TEXTINPUT instead, so no key
// is queued twice. The table is searched before the modifiers are looked at, so Ctrl or Shift does
// not alter a cursor or function key.
bool WindowBackend::KeyFor(int32_t sym, uint16_t mod, KeyEvent& ev) {
  struct Scan {
    SDL_Keycode sym;
    uint8_t scan;
  };
  static constexpr Scan kScans[] = {
      {SDLK_UP, pckey::kUp},       {SDLK_DOWN, pckey::kDown},     {SDLK_LEFT, pckey::kLeft},
      {SDLK_RIGHT, pckey::kRight}, {SDLK_PAGEUP, pckey::kPgUp},   {SDLK_PAGEDOWN, pckey::kPgDn},
      {SDLK_HOME, pckey::kHome},   {SDLK_END, pckey::kEnd},       {SDLK_INSERT, pckey::kIns},
      {SDLK_DELETE, pckey::kDel},  {SDLK_F1, pckey::kF1},         {SDLK_F2, pckey::kF2},
      {SDLK_F3, pckey::kF3},       {SDLK_F4, pckey::kF4},         {SDLK_F5, pckey::kF5},
      {SDLK_F6, pckey::kF6},       {SDLK_F7, pckey::kF7},         {SDLK_F8, pckey::kF8},
      {SDLK_F9, pckey::kF9},       {SDLK_F10, pckey::kF10},       {SDLK_F11, pckey::kF11},
      {SDLK_F12, pckey::kF12},
  };
  for (const Scan& s : kScans) {
    if (s.sym == sym) {
      ev = KeyEvent{0, s.scan};
      return true;
    }
  }
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: ev = KeyEvent{0x0D, 0}; return true;
    case SDLK_ESCAPE: ev = KeyEvent{0x1B, 0}; return true;
    case SDLK_BACKSPACE: ev = KeyEvent{0x08, 0}; return true;
    case SDLK_TAB: ev = KeyEvent{0x09, 0}; return true;
    default: break;
  }
  if ((mod & KMOD_CTRL) != 0 && (mod & KMOD_ALT) == 0) {
    // The control keys, as a terminal sends them.
    if (sym >= SDLK_a && sym <= SDLK_z) {
      // Letters map to 1 through 26: Ctrl-C is 'c' - 'a' + 1 = 3.
      ev = KeyEvent{static_cast<uint8_t>(sym - SDLK_a + 1), 0};
      return true;
    }
    switch (sym) {
      case SDLK_LEFTBRACKET: ev = KeyEvent{0x1B, 0}; return true;
      case SDLK_BACKSLASH: ev = KeyEvent{0x1C, 0}; return true;
      case SDLK_RIGHTBRACKET: ev = KeyEvent{0x1D, 0}; return true;
      default: break;
    }
  }
  return false;
}

void WindowBackend::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: {
      KeyEvent ev;
      if (KeyFor(e.key.keysym.sym, e.key.keysym.mod, ev)) keys_.push_back(ev);
      break;
    }
    case SDL_TEXTINPUT: {
      bool ok = true;
      // Each Shift-JIS byte becomes an event of its own, lead byte first: hiragana A (U+3042)
      // queues 0x82 and then 0xA0. Zero bytes are dropped, since a zero character is how KeyFor
      // marks keys that have only a scan code.
      const std::string sjis = hostfs::Utf8ToSjis(e.text.text, &ok);
      for (char c : sjis) {
        const auto b = static_cast<uint8_t>(c);
        if (b != 0) keys_.push_back(KeyEvent{b, 0});
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      int buttons = 0;
      if (e.motion.state & SDL_BUTTON_LMASK) buttons |= PointerDevice::kLeft;
      if (e.motion.state & SDL_BUTTON_RMASK) buttons |= PointerDevice::kRight;
      // SDL has already converted the coordinates to screen dots, because the renderer has a
      // logical size.
      if (pointer_) pointer_->Report(e.motion.x, e.motion.y, buttons);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!pointer_) break;
      const int bit = e.button.button == SDL_BUTTON_LEFT    ? PointerDevice::kLeft
                      : e.button.button == SDL_BUTTON_RIGHT ? PointerDevice::kRight
                                                            : 0;
      // A button event names one button only, so the others are taken from the last report: with
      // left held, pressing right gives both, and releasing left then leaves right. Other buttons
      // have bit 0 and report just the position.
      int buttons = pointer_->Read().buttons;
      buttons = e.type == SDL_MOUSEBUTTONDOWN ? (buttons | bit) : (buttons & ~bit);
      pointer_->Report(e.button.x, e.button.y, buttons);
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        keys_.push_back(KeyEvent{0x1B, 0});  // closing asks as ESC does
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                 e.window.event == SDL_WINDOWEVENT_RESTORED) {
        exposed_ = true;
      }
      break;
    default:
      break;  // SDL_QUIT follows the close of the last window: ESC came already
  }
}

void WindowBackend::PumpEvents() {
  if (finished_) return;
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) Handle(e);
}

// Draws only when no key is waiting. The wait of up to 1 ms keeps a program that polls in a loop
// from taking a whole core; given a null event it leaves what arrives in the queue for the second
// pump.
bool WindowBackend::PollKey(KeyEvent& ev) {
  PumpEvents();
  if (keys_.empty()) {
    Redraw(false);
    if (!finished_) SDL_WaitEventTimeout(nullptr, 1);
    PumpEvents();
  }
  if (keys_.empty()) return false;
  ev = keys_.front();
  keys_.pop_front();
  return true;
}

// Forces one frame before settling down to wait, so the program's last output is visible. Later
// rounds draw at the normal rate, which picks up exposures and changes of the graphics page.
KeyEvent WindowBackend::WaitKey() {
  bool drawn = false;
  for (;;) {
    PumpEvents();
    if (!keys_.empty()) {
      const KeyEvent ev = keys_.front();
      keys_.pop_front();
      return ev;
    }
    if (finished_) return KeyEvent{0x1B, 0};
    // With the last frame 5 ms ago, this waits up to 11 ms for an event before drawing, so a key
    // that comes meanwhile is returned without a frame in between.
    const int64_t since = NowMs() - last_frame_ms_;
    if (!drawn && since < kFrameMs) {
      SDL_WaitEventTimeout(nullptr, static_cast<int>(kFrameMs - since));
      continue;
    }
    Redraw(!drawn);
    drawn = true;
    SDL_WaitEventTimeout(nullptr, 100);
  }
}

void WindowBackend::Resize(int width, int height) {
  width_ = width;
  height_ = height;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width, height);
  SDL_RenderSetLogicalSize(renderer_, width, height);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  // The window is left alone when it already holds a whole multiple of the new size. Going from
  // 640 x 400 to 640 x 480 in a 1280 x 800 window, 800 % 480 is 320, so at zoom 2 it becomes 1280
  // x 960.
  if (ww < width || wh < height || ww % width != 0 || wh % height != 0) {
    SDL_SetWindowSize(window_, width * zoom_, height * zoom_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  frame_.Resize(width, height);
  // The new texture and frame hold nothing usable yet, so every row has to be composed again.
  shown_valid_ = false;
  exposed_ = true;
}

int WindowBackend::RedrawNow() {
  PumpEvents();
  Redraw(true);
  return last_rows_;
}

void WindowBackend::Redraw(bool force_time) {
  if (finished_ || renderer_ == nullptr) return;
  const int64_t now = NowMs();
  if (!force_time && now - last_frame_ms_ < kFrameMs) return;
  last_frame_ms_ = now;
  last_rows_ = 0;

  static const Palette16 kBlack{};
  const PlanarPage page = graphics_ != nullptr ? graphics_->ShownPage() : PlanarPage{};
  const Palette16& palette = graphics_ != nullptr ? graphics_->ShownPalette() : kBlack;
  int w = 0, h = 0;
  ScreenComposer::SizeFor(page, w, h);
  // Resize clears shown_valid_, so the comparison below then marks all rows.
  if (w != width_ || h != height_) Resize(w, h);

  // Which dot rows differ from the last frame.
  std::vector<uint8_t> changed(size_t(h), 0);
  const size_t row_bytes = page.Valid() ? size_t(page.row_bytes) : 0;
  const size_t planes = page.Valid() ? size_t(page.planes) : 0;
  // A new palette can recolour any dot without a plane byte changing, and a different plane layout
  // makes the saved copy useless; both count as a full redraw.
  if (!shown_valid_ || !(palette == shown_palette_) || shown_planes_.size() != row_bytes * planes * size_t(h)) {
    std::fill(changed.begin(), changed.end(), uint8_t{1});
    shown_planes_.assign(row_bytes * planes * size_t(h), 0);
  } else {
    for (int y = 0; y < h && planes > 0; ++y) {
      for (size_t p = 0; p < planes; ++p) {
        // The saved copy is stored plane after plane: with 400 rows of 80 bytes, row 2 of plane 1
        // starts at (400 + 2) * 80 = 32160.
        if (std::memcmp(page.Row(int(p), y), &shown_planes_[(p * size_t(h) + size_t(y)) * row_bytes], row_bytes) != 0) {
          changed[size_t(y)] = 1;
          break;
        }
      }
    }
    if (dirty_) {
      // Text rows count from 1, dot rows from 0: with cells 16 dots high, text row 2 covers dot
      // rows 16 to 31.
      auto mark_text_row = [&](int r) {
        for (int y = (r - 1) * ScreenComposer::kCellHeight; y < r * ScreenComposer::kCellHeight && y < h; ++y)
          changed[size_t(y)] = 1;
      };
      for (int r = 1; r <= TextScreen::kRows; ++r) {
        for (int c = 1; c <= TextScreen::kColumns; ++c) {
          if (model_.At(c, r) != shown_text_.At(c, r)) {
            mark_text_row(r);
            break;
          }
        }
      }
      if (model_.CursorColumn() != shown_text_.CursorColumn() || model_.CursorRow() != shown_text_.CursorRow() ||
          model_.CursorVisible() != shown_text_.CursorVisible()) {
        // Both rows are marked, as the cursor must vanish from the old one and appear in the new
        // one.
        mark_text_row(model_.CursorRow());
        mark_text_row(shown_text_.CursorRow());
      }
    }
  }
  dirty_ = false;

  CharPatternSource& patterns = patterns_ != nullptr ? *patterns_ : *own_patterns_;
  ScreenComposer composer(patterns);
  // Neighbouring changed rows are composed and uploaded as one strip: rows 3, 4, 5 and 9 make two
  // strips and add 4 to last_rows_. Only these rows are copied to shown_planes_, since the rest
  // already match.
  for (int y = 0; y < h;) {
    if (!changed[size_t(y)]) {
      ++y;
      continue;
    }
    int last = y;
    while (last + 1 < h && changed[size_t(last + 1)]) ++last;
    composer.ComposeRows(page, palette, model_, y, last, frame_);
    SDL_Rect rect{0, y, w, last - y + 1};
    SDL_UpdateTexture(texture_, &rect, frame_.Row(y), w * 3);
    for (int yy = y; yy <= last && planes > 0; ++yy)
      for (size_t p = 0; p < planes; ++p)
        std::memcpy(&shown_planes_[(p * size_t(h) + size_t(yy)) * row_bytes], page.Row(int(p), yy), row_bytes);
    last_rows_ += last - y + 1;
    y = last + 1;
  }
  shown_text_ = model_;
  shown_palette_ = palette;
  shown_valid_ = true;
  // An exposed window is presented again from the texture even when no row changed. The whole
  // texture is copied each time because the back buffer is undefined after a present, and the
  // clear blackens the margins beside the picture.
  if (last_rows_ > 0 || exposed_) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    exposed_ = false;
  }
}

}  // namespace vm
