// What the door tests' board and caller say, on Linux and on Windows alike (none of it
// needs a system call): the caller's side of telnet as a BBS terminal program speaks
// it, the bytes it sends for the PC's keys, and the DOOR32.SYS the board writes.
#pragma once

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.h"

namespace vrx::door {

// The telnet codes the caller's side uses.
enum TelnetCode : unsigned char {
  Se = 240,
  Sb = 250,
  Will = 251,
  Wont = 252,
  Do = 253,
  Dont = 254,
  Iac = 255,
  EchoOption = 1,
  SuppressGoAheadOption = 3,
  TimingMarkOption = 6,
  NawsOption = 31,
};

// The caller's half of telnet: it takes the program's offers of echo and no go-ahead,
// reports its window when asked for it (if it has one to report) and refuses every other
// option. Each option is answered once per change, so two sides cannot loop.
class TelnetCaller {
 public:
  explicit TelnetCaller(std::optional<std::pair<int, int>> window) : window_(window) {}

  // Splits what arrived into data bytes and the answers owed to the program; those to
  // its timing marks go to `markAnswers` where one is given.
  void Feed(std::string_view bytes, std::string& data, std::string& replies,
            std::string* markAnswers = nullptr) {
    markAnswers_ = markAnswers ? markAnswers : &replies;
    for (char c : bytes) Step(static_cast<unsigned char>(c), data, replies);
  }
  // A caller that never answers a timing mark (a client that drops the commands it does
  // not know, or a relay that does).
  void IgnoreMarks() { answersMarks_ = false; }
  std::size_t MarksRequested() const { return marksRequested_; }

  // Every negotiation the program sent, as "WILL 1", "DO 31", ...
  const std::vector<std::string>& Negotiations() const { return negotiations_; }

  // The report of a window of columns × rows.
  static std::string Naws(int columns, int rows);

  // Sends a new window size, as a terminal does when its window changes.
  std::string Resize(int columns, int rows) {
    window_ = {columns, rows};
    return nawsAgreed_ ? Naws(columns, rows) : std::string();
  }

 private:
  enum class State { Data, Iac, Verb, Sub, SubIac };

  void Step(unsigned char b, std::string& data, std::string& replies);

  void Answer(unsigned char verb, unsigned char option, std::string& replies);

  std::optional<std::pair<int, int>> window_;
  State state_ = State::Data;
  unsigned char verb_ = 0;
  bool his_[256] = {}, mine_[256] = {}, refusedHis_[256] = {}, refusedMine_[256] = {};
  bool nawsAgreed_ = false;
  bool answersMarks_ = true;
  std::string* markAnswers_ = nullptr;
  std::size_t marksRequested_ = 0;
  std::vector<std::string> negotiations_;
};

// How a BBS terminal sends the Enter key: telnet's CR NUL, CR LF, or (on plain bytes) a
// lone CR.
enum class EnterBytes { CrNul, CrLf, Cr };

// What a CP437 terminal on telnet sends for a key: the CP437 byte itself (255 doubled,
// unless the bytes go without telnet), Enter as CR NUL, CR LF or CR, the arrows and the
// keypad as ANSI sequences.
std::string CallerBytes(const Key& key, EnterBytes enter = EnterBytes::CrNul, bool telnet = true);

// A DOOR32.SYS as a board writes it for a caller on a telnet socket.
struct Door32 {
  int commType = 2;
  int descriptor = 5;
  int baud = 38400;
  int minutesLeft = 60;
  int emulation = 1;  // 0 ASCII, 1 ANSI

  std::string Text() const;
};

}  // namespace vrx::door
