// The answers the door tests type, on a CP437 terminal: its own bytes for ü and ä,
// byte 255 (doubled on the wire), a Backspace, keys a field refuses, more than a field
// takes, Tab to end a field.
#pragma once

#include "e2e/scripted_run.h"

namespace vrx::e2e {

// The bytes a CP437 terminal sends for its own characters, one key each.
inline std::vector<Key> Cp437Typed(std::string_view bytes) {
  std::vector<Key> keys;
  for (char c : bytes) keys.push_back(CharKey(c));
  return keys;
}

// clang-format off
inline const std::vector<Key> PersonalAnswers = Keys({
    Typed("dark AVENGER of doom!\r"),
    Typed("da\r"),
    Cp437Typed("j\x81rgen b\x84" "cker\r"),
    Typed("5559"), {CharKey(Backspace)}, Typed("1234567\r"),
    Typed("2a3\r"),
    Typed("male\t"),
    Cp437Typed("USR\xFF" "Courier HST 14.4\r"),
    Typed("4 hrs/day\r"),
    Typed("20 megs\r"),
    Typed("yes\r"),
    Typed("none, ever\r"),
    Typed("The Pit\r2125550001\r"),
    Typed("Elite Lair\r310555000\t"),
    Typed("\r\r"),
    Cp437Typed("F\x81sion Bbs\r7185550004\r"),
    Typed("\r\r"),
    Typed("Last Stop\r12345678901\r"),
});
inline const std::vector<Key> SiteAnswers = Keys({
    Typed("the pit\r"), Typed("telegard 2.7\r"), Typed("2x\r"), Typed("SeCrEt nUp\r"),
    Typed("2125550001\r14400\r"), Typed("2125550002\r96a00\r"), Typed("\r\r\r\r\r\r"),
    Typed("tarn\r\r"), Cp437Typed("zorro\r\x84x\r\r"), Typed("x\ryes\r\r"),
});
// clang-format on

}  // namespace vrx::e2e
