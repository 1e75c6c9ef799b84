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
  static std::string Naws(int columns, int rows) {
    std::string out = {char(Iac), char(Sb), char(NawsOption)};
    for (int value : {columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF}) {
      out += char(value);
      if (value == Iac) out += char(Iac);
    }
    return out + std::string{char(Iac), char(Se)};
  }

  // Sends a new window size, as a terminal does when its window changes.
  std::string Resize(int columns, int rows) {
    window_ = {columns, rows};
    return nawsAgreed_ ? Naws(columns, rows) : std::string();
  }

 private:
  enum class State { Data, Iac, Verb, Sub, SubIac };

  void Step(unsigned char b, std::string& data, std::string& replies) {
    switch (state_) {
      case State::Data:
        if (b == Iac) return void(state_ = State::Iac);
        return void(data += char(b));
      case State::Iac:
        state_ = State::Data;
        if (b == Iac) return void(data += char(Iac));
        if (b == Sb) return void(state_ = State::Sub);
        if (b >= Will && b <= Dont) return void((verb_ = b, state_ = State::Verb));
        return;  // NOP, GA and the like
      case State::Verb:
        state_ = State::Data;
        return Answer(verb_, b, replies);
      case State::Sub:
        if (b == Iac) state_ = State::SubIac;
        return;
      case State::SubIac:
        state_ = b == Se ? State::Data : State::Sub;
        return;
    }
  }

  void Answer(unsigned char verb, unsigned char option, std::string& replies) {
    static const char* names[] = {"WILL", "WONT", "DO", "DONT"};
    negotiations_.push_back(std::string(names[verb - Will]) + " " + std::to_string(option));
    auto send = [&](unsigned char answer) {
      replies += std::string{char(Iac), char(answer), char(option)};
    };
    bool& theirs = his_[option];
    bool& ours = mine_[option];
    if (verb == Will) {
      bool wanted = option == EchoOption || option == SuppressGoAheadOption;
      if (wanted && !theirs) send(Do), theirs = true;
      if (!wanted && !refusedHis_[option]) send(Dont), refusedHis_[option] = true;
    } else if (verb == Wont) {
      if (theirs) send(Dont), theirs = false;
    } else if (verb == Do && option == TimingMarkOption) {
      // Every time, once what came before is read: RFC 860's answer.
      ++marksRequested_;
      if (answersMarks_) *markAnswers_ += std::string{char(Iac), char(Wont), char(option)};
    } else if (verb == Do) {
      bool able = option == NawsOption && window_.has_value();
      if (able && !ours) {
        send(Will), ours = true, nawsAgreed_ = true;
        replies += Naws(window_->first, window_->second);
      }
      if (!able && !refusedMine_[option]) send(Wont), refusedMine_[option] = true;
    } else if (verb == Dont) {
      if (ours) send(Wont), ours = false;
      if (option == NawsOption) nawsAgreed_ = false;
    }
  }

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
inline std::string CallerBytes(const Key& key, EnterBytes enter = EnterBytes::CrNul,
                               bool telnet = true) {
  if (!IsExtended(key)) {
    if (key[0] == Enter) {
      if (enter == EnterBytes::Cr) return "\r";
      return enter == EnterBytes::CrNul ? std::string("\r\0", 2) : "\r\n";
    }
    if (telnet && static_cast<unsigned char>(key[0]) == Iac) return std::string(2, char(Iac));
    return key;
  }
  // clang-format off
  switch (static_cast<std::uint8_t>(key[1])) {
    case ScanUp:    return "\x1b[A";
    case ScanDown:  return "\x1b[B";
    case ScanRight: return "\x1b[C";
    case ScanLeft:  return "\x1b[D";
    case ScanHome:  return "\x1b[H";
    case ScanEnd:   return "\x1b[K";
  }
  // clang-format on
  throw std::invalid_argument("no caller bytes for this key");
}

// A DOOR32.SYS as a board writes it for a caller on a telnet socket.
struct Door32 {
  int commType = 2;
  int descriptor = 5;
  int baud = 38400;
  int minutesLeft = 60;
  int emulation = 1;  // 0 ASCII, 1 ANSI

  std::string Text() const {
    std::ostringstream out;
    out << commType << "\r\n"
        << descriptor << "\r\n"
        << baud << "\r\n"
        << "Test Board 1.0\r\n"
        << "7\r\n"
        << "Jane Caller\r\n"
        << "Jane\r\n"
        << "20\r\n"
        << minutesLeft << "\r\n"
        << emulation << "\r\n"
        << "1\r\n";
    return out.str();
  }
};

}  // namespace vrx::door
