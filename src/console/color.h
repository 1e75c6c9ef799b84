// The 16 colours of the PC text palette, numbered as the screens name them.
#pragma once

#include <array>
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

// The PC's own RGB values of its 16 text colours: what a terminal of 24-bit colour is
// sent, and what pictures of the screens are painted in.
// clang-format off
inline constexpr std::array<std::uint32_t, 16> PcPalette = {
  0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,  // 0-7
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,  // 8-15
};
// clang-format on

inline constexpr int ForegroundCount = 16;
inline constexpr int BackgroundCount = 8;

}  // namespace vrx
