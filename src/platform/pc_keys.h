// The scan codes of the standard PC keyboard for the keys without a
// character: the one table that the terminal's key decoder, the window's
// keyboard and the key scripts all turn their keys into. The console then
// translates a scan code into the program's key code.
#pragma once
#include <cstdint>

namespace vm {
namespace pckey {

constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D, kPgUp = 0x49, kPgDn = 0x51,
                  kHome = 0x47, kEnd = 0x4F, kIns = 0x52, kDel = 0x53, kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D,
                  kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40, kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44,
                  kF11 = 0x85, kF12 = 0x86;

struct NamedKey {
  const char* name;  // as key scripts write it
  uint8_t scan;
};

inline constexpr NamedKey kNamed[] = {
    {"UP", kUp},     {"DOWN", kDown}, {"LEFT", kLeft}, {"RIGHT", kRight}, {"PGUP", kPgUp}, {"PGDN", kPgDn},
    {"HOME", kHome}, {"END", kEnd},   {"INS", kIns},   {"DEL", kDel},     {"F1", kF1},     {"F2", kF2},
};

}  // namespace pckey
}  // namespace vm
