// Turns the bytes a terminal sends into the keys of a PC keyboard: control keys,
// CP437 characters (from UTF-8, or from a CP437 terminal its bytes themselves and any
// UTF-8 character it has), and extended keys (zero byte + scan code) from escape
// sequences and Alt chords. What no keyboard types (the terminal's string sequences,
// mouse reports) is dropped. Pure and incremental: bytes may arrive split at any point.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "device/terminal_caps.h"

namespace vrx {

// How long a lone ESC may wait for the rest of a sequence before it counts as Esc.
// The bytes of one sequence come in one write, even over SSH; the gap leaves room for
// the wake-up and the frame that follows, so that Esc is acted on within 50 ms.
inline constexpr std::chrono::milliseconds EscapeQuietGap{40};
// A paste whose end marker never comes is closed after this much silence, so that a
// lost marker cannot leave Enter and Esc dead.
inline constexpr std::chrono::milliseconds PasteQuietGap{1000};

class KeyDecoder {
 public:
  // eraseCharacter: the terminal's VERASE byte, read as Backspace too (0 for none).
  // typed: how the terminal sends the characters above ASCII.
  explicit KeyDecoder(char eraseCharacter = 0x7F, CellEncoding typed = CellEncoding::Utf8)
      : erase_(eraseCharacter), encoding_(typed) {}

  // Decodes what it can and appends the keys to out; an unfinished sequence waits.
  void Feed(std::string_view bytes, std::vector<Key>& out);
  // How long the device may wait in silence before calling Flush; empty when nothing
  // waits, so the device may block without a timeout.
  std::optional<std::chrono::milliseconds> PendingDeadline() const;
  // The quiet gap has passed: what waits is complete as it stands (a lone ESC is Esc).
  void Flush(std::vector<Key>& out);

  bool InPaste() const { return inPaste_; }

 private:
  // Where in an over-long escape sequence or string the bytes being dropped stand.
  enum class Skip { None, Ss3Digits, CsiParameters, CsiIntermediates, String, StringEscape };

  void Decode(bool atEnd, std::vector<Key>& out);
  void StartSkipping();
  void SkipOverlongSequence();
  void SkipString();

  std::string pending_;
  char erase_;
  CellEncoding encoding_;
  bool inPaste_ = false;
  Skip skip_ = Skip::None;
  std::size_t stringLength_ = 0;  // the bytes of the string being dropped so far
  // The last byte taken was CR: a LF or NUL right after it belongs to the same Return
  // (telnet and VT100 new-line mode send CR LF; telnet may send CR NUL).
  bool afterReturn_ = false;
};

}  // namespace vrx
