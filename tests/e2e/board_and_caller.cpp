// The board's and the caller's longer parts, compiled once for every end-to-end test.
#include "e2e/board_and_caller.h"

namespace vrx::door {

std::string TelnetCaller::Naws(int columns, int rows) {
  std::string out = {char(Iac), char(Sb), char(NawsOption)};
  for (int value : {columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF}) {
    out += char(value);
    if (value == Iac) out += char(Iac);
  }
  return out + std::string{char(Iac), char(Se)};
}

void TelnetCaller::Step(unsigned char b, std::string& data, std::string& replies) {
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

void TelnetCaller::Answer(unsigned char verb, unsigned char option, std::string& replies) {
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

std::string CallerBytes(const Key& key, EnterBytes enter, bool telnet) {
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

std::string Door32::Text() const {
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

}  // namespace vrx::door
