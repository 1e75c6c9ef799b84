// The 16 colours of the PC text palette, numbered as the screens name them.
#pragma once

#include <cstdint>

namespace vrx {

// clang-format off
enum PcColor : std::uint8_t {
  Black        = 0,
  Blue         = 1,
  Green        = 2,
  Cyan         = 3,
  Red          = 4,
  Magenta      = 5,
  Brown        = 6,
  LightGrey    = 7,
  DarkGrey     = 8,
  LightBlue    = 9,
  LightGreen   = 10,
  LightCyan    = 11,
  LightRed     = 12,
  LightMagenta = 13,
  Yellow       = 14,
  White        = 15,
};
// clang-format on

inline constexpr int ForegroundCount = 16;
inline constexpr int BackgroundCount = 8;

}  // namespace vrx
