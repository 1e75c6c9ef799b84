// Keys as the stages read them: one character, or for an extended key a zero byte
// followed by the PC scan code. The codes are written once, here.
#pragma once

#include <cstdint>
#include <string>

namespace vrx {

// clang-format off
enum KeyCode : char {
  Backspace = 8,
  Tab       = 9,
  Enter     = 13,
  Escape    = 27,
};

enum ScanCode : std::uint8_t {
  ScanF1    = 0x3B, ScanF2 = 0x3C, ScanF3 = 0x3D, ScanF4 = 0x3E, ScanF5  = 0x3F,
  ScanF6    = 0x40, ScanF7 = 0x41, ScanF8 = 0x42, ScanF9 = 0x43, ScanF10 = 0x44,
  ScanHome  = 0x47,
  ScanUp    = 0x48,  // 'H'
  ScanPgUp  = 0x49,
  ScanLeft  = 0x4B,
  ScanRight = 0x4D,
  ScanEnd   = 0x4F,
  ScanDown  = 0x50,  // 'P'
  ScanPgDn  = 0x51,
  ScanIns   = 0x52,
  ScanDel   = 0x53,
  ScanF11   = 0x85,
  ScanF12   = 0x86,
};
// clang-format on

// A key text: empty (no key), one character, or zero byte + scan code.
using Key = std::string;

inline Key CharKey(char c) {
  return Key(1, c);
}
inline Key ExtendedKey(std::uint8_t scanCode) {
  return Key{'\0', static_cast<char>(scanCode)};
}
inline bool IsExtended(const Key& key) {
  return !key.empty() && key[0] == '\0';
}

// The marks a paste arrives between, so that a stage that takes no text can take a
// paste as one event. No keyboard has these codes: every other reader passes over
// them as over any extended key it does not know.
inline const Key PasteBegins = ExtendedKey(0xFE);
inline const Key PasteEnds = ExtendedKey(0xFF);
// The terminal's answer to the program's status request, which it sends once it has
// read everything before the request: no key, but the device's word that a frame is read.
inline const Key TerminalAnswered = ExtendedKey(0xFD);

}  // namespace vrx
