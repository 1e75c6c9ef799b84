// The courier session: menu Down, Down, Up, Up; Enter, then three keys that each cost
// the banner one cycle before its Enter; every personal field answered.
#include "session_script.h"

#include <stdexcept>

#include "console/scripted_device.h"

namespace vrx::bench {

std::vector<Key> TypedText(const std::string& text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(CharKey(c));
  return keys;
}

namespace {

std::vector<Key> Answers(std::initializer_list<const char*> answers) {
  std::vector<Key> keys;
  for (const char* answer : answers) {
    for (const Key& key : TypedText(answer)) keys.push_back(key);
    keys.push_back(CharKey(Enter));
  }
  return keys;
}

}  // namespace

std::vector<SessionStep> CourierSession() {
  Key enter = CharKey(Enter);
  return {
      {"menu", {KeyDown, KeyDown, KeyUp, KeyUp}},
      {"info screen", {enter, CharKey('x'), CharKey('x'), CharKey('x'), enter}},
      {"personal form",
       Answers({"tarn vorn", "ab", "john smith", "5551234567", "27", "male",
                "USR Courier HST 14400", "evenings", "20 megs", "yes", "none",
                "The Basement", "5559876543", "Cold Steel BBS", "5552223333", "Night Shift",
                "5554445555", "The Vault", "5556667777", "Digital Dreams", "5558889999",
                "Outer Limits", "5551112222"})},
      {"save question", {CharKey('y')}},
  };
}

std::string TerminalBytes(const Key& key) {
  if (!IsExtended(key)) return key;
  switch (static_cast<std::uint8_t>(key[1])) {
    case ScanUp: return "\x1b[A";
    case ScanDown: return "\x1b[B";
    case ScanRight: return "\x1b[C";
    case ScanLeft: return "\x1b[D";
  }
  throw std::invalid_argument("no terminal bytes for this key");
}

std::string TerminalBytes(const std::vector<Key>& keys) {
  std::string bytes;
  for (const Key& key : keys) bytes += TerminalBytes(key);
  return bytes;
}

}  // namespace vrx::bench
