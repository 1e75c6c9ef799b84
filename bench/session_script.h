// The scripted session every output benchmark runs: the courier's road through
// the whole program, as keys per stage. The same keys drive the program on a
// pseudo-terminal and the stages on a recording device.
#pragma once

#include <string>
#include <vector>

#include "console/keys.h"

namespace vrx::bench {

struct SessionStep {
  std::string stage;      // which screen the keys are typed on
  std::vector<Key> keys;  // model keys; TerminalBytes gives what a terminal sends
};

// title (no keys), menu moves, info screen with three banner cycles, the filled
// personal form, the save question answered Y; the credits follow by themselves.
std::vector<SessionStep> CourierSession();

// What an xterm sends for a key.
std::string TerminalBytes(const Key& key);
std::string TerminalBytes(const std::vector<Key>& keys);

// Keys for a text, one per character.
std::vector<Key> TypedText(const std::string& text);

}  // namespace vrx::bench
