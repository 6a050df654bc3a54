// The pointer device: the mouse functions the figure editor and fontedit
// use (reset, show, hide, position and buttons, set position, pointer
// shape, ranges). Each console backend offers its own: the window's mouse,
// the terminal's mouse reports, the key script of a headless run.
//
// Positions are screen dots. Buttons: bit 0 left, bit 1 right.
#pragma once
#include <array>
#include <cstdint>

namespace vm {

struct PointerState {
  int x = 0;
  int y = 0;
  int buttons = 0;
  bool operator==(const PointerState& o) const { return x == o.x && y == o.y && buttons == o.buttons; }
};

class PointerDevice {
 public:
  static constexpr int kLeft = 1;
  static constexpr int kRight = 2;

  virtual ~PointerDevice() = default;
  // Starts using the pointer: true when one is there, with the number of
  // its buttons. Until End, the backend reports pointer movements.
  virtual bool Reset(int& buttons) = 0;
  // No pointer user any more: the backend stops reporting movements.
  virtual void End() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // The position and the buttons held now.
  virtual PointerState Read() = 0;
  virtual void MoveTo(int x, int y) = 0;
  // 32 rows of 16 dots (two bytes a row, leftmost dot in bit 7) and the hot
  // spot inside them.
  virtual void SetShape(const std::array<uint8_t, 64>& shape, int hot_x, int hot_y) = 0;
  // The pointer stays within these dots (both ends included).
  virtual void SetRangeX(int lo, int hi) = 0;
  virtual void SetRangeY(int lo, int hi) = 0;
};

// The state all backends share: range, visibility, shape, the last known
// position; a backend only feeds it what its device reports.
class BasicPointer : public PointerDevice {
 public:
  explicit BasicPointer(int width = 640, int height = 400) : max_x_(width - 1), max_y_(height - 1) {}

  bool Reset(int& buttons) override {
    active_ = true;
    visible_ = false;
    lo_x_ = 0, hi_x_ = max_x_, lo_y_ = 0, hi_y_ = max_y_;
    buttons = 2;
    return true;
  }
  void End() override { active_ = false; }
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  PointerState Read() override { return state_; }
  void MoveTo(int x, int y) override { Place(x, y); }
  void SetShape(const std::array<uint8_t, 64>& shape, int hot_x, int hot_y) override {
    shape_ = shape;
    hot_x_ = hot_x;
    hot_y_ = hot_y;
  }
  void SetRangeX(int lo, int hi) override {
    lo_x_ = lo < hi ? lo : hi;
    hi_x_ = lo < hi ? hi : lo;
    Place(state_.x, state_.y);
  }
  void SetRangeY(int lo, int hi) override {
    lo_y_ = lo < hi ? lo : hi;
    hi_y_ = lo < hi ? hi : lo;
    Place(state_.x, state_.y);
  }

  // What the device reports: a position (held to the ranges) and buttons.
  void Report(int x, int y, int buttons) {
    Place(x, y);
    state_.buttons = buttons & (kLeft | kRight);
  }
  bool Active() const { return active_; }
  bool Visible() const { return visible_; }
  const std::array<uint8_t, 64>& Shape() const { return shape_; }
  int HotX() const { return hot_x_; }
  int HotY() const { return hot_y_; }

 private:
  void Place(int x, int y) {
    state_.x = x < lo_x_ ? lo_x_ : x > hi_x_ ? hi_x_ : x;
    state_.y = y < lo_y_ ? lo_y_ : y > hi_y_ ? hi_y_ : y;
  }

  int max_x_, max_y_;
  int lo_x_ = 0, hi_x_ = 639, lo_y_ = 0, hi_y_ = 399;
  PointerState state_;
  bool active_ = false;
  bool visible_ = false;
  std::array<uint8_t, 64> shape_{};
  int hot_x_ = 0, hot_y_ = 0;
};

}  // namespace vm
