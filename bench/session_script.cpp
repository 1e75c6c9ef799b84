// The courier session: menu Down, Down, Up, Up; Enter, then three keys that each cost
// the banner one cycle before its Enter; every personal field answered.
#include "session_script.h"

#include <stdexcept>

#include "support/scripted_device.h"

namespace vrx::bench {

std::vector<Key> TypedText(const std::string& text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(CharKey(c));
  return keys;
}

namespace {

// clang-format off
// Typed as a person would, the case rules of the fields doing the rest.
constexpr const char* CourierAnswers[] = {
  "tarn vorn",              // Handle
  "ab",                     // Abbreviation
  "john smith",             // RealName
  "5551234567",             // VoiceNumber
  "27",                     // Age
  "male",                   // Sex
  "USR Courier HST 14400",  // ModemTypes
  "evenings",               // TimeToGive
  "20 megs",                // UploadsPerWeek
  "yes",                    // CallsLongDistance
  "none",                   // OtherAffiliations
  "The Basement",   "5559876543",  // BoardName1, BoardNumber1
  "Cold Steel BBS", "5552223333",  // 2
  "Night Shift",    "5554445555",  // 3
  "The Vault",      "5556667777",  // 4
  "Digital Dreams", "5558889999",  // 5
  "Outer Limits",   "5551112222",  // 6
};
// clang-format on

// Each answer, then Enter.
std::vector<Key> CourierAnswerKeys() {
  std::vector<Key> keys;
  for (const char* answer : CourierAnswers) {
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
      {"personal form", CourierAnswerKeys()},
      {"save question", {CharKey('y')}},
  };
}

std::string TerminalBytes(const Key& key) {
  if (!IsExtended(key)) return key;
  switch (static_cast<std::uint8_t>(key[1])) {
    case ScanUp:
      return "\x1b[A";
    case ScanDown:
      return "\x1b[B";
    case ScanRight:
      return "\x1b[C";
    case ScanLeft:
      return "\x1b[D";
  }
  throw std::invalid_argument("no terminal bytes for this key");
}

std::string TerminalBytes(const std::vector<Key>& keys) {
  std::string bytes;
  for (const Key& key : keys) bytes += TerminalBytes(key);
  return bytes;
}

}  // namespace vrx::bench
