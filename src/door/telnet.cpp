// The telnet layer: a byte-at-a-time state machine over the caller's input, and the option
// talk. Options are settled without loops: an answer is sent only when an option's state
// changes or a request is refused, never to confirm what already holds.
#include "door/telnet.h"

namespace vrx {

namespace {

void Send(std::string& replies, unsigned char verb, unsigned char option) {
  replies += static_cast<char>(TelnetLayer::Iac);
  replies += static_cast<char>(verb);
  replies += static_cast<char>(option);
}

// The key a command without an option stands for, or 0 for a command that is no key.
// clang-format off
char KeyOfCommand(unsigned char command) {
  switch (command) {
    case TelnetLayer::EraseCharacter:   return 0x08;  // Backspace
    case TelnetLayer::InterruptProcess:               // Ctrl+C
    case TelnetLayer::Break:            return 0x03;  // Ctrl+C, as on a PC
    case TelnetLayer::Suspend:          return 0x1A;  // Ctrl+Z
    case TelnetLayer::Abort:            return 0x1C;  // Ctrl+Backslash
    default:                            return 0;
  }
}
// clang-format on

}  // namespace

std::string TelnetLayer::Greeting() {
  std::string greeting;
  Send(greeting, Will, Echo);
  Send(greeting, Will, SuppressGoAhead);
  Send(greeting, Will, Binary);
  Send(greeting, Do, Binary);
  Send(greeting, Do, WindowSizeOption);
  return greeting;
}

std::string TelnetLayer::EscapeOutput(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (char c : data) {
    out += c;
    if (static_cast<unsigned char>(c) == Iac) out += c;
  }
  return out;
}

std::string TelnetLayer::RequestMark() {
  ++marksOutstanding_;
  std::string request;
  Send(request, Do, TimingMark);
  return request;
}

TelnetLayer::Arrival TelnetLayer::Feed(std::string_view bytes, std::string& data,
                                       std::string& replies) {
  const std::size_t dataBefore = data.size();
  const std::size_t marksBefore = marksOutstanding_;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::Data:
        if (byte == Iac) {
          state_ = State::Command;
          break;
        }
        // The end of a line arrives as CR LF, a CR meant alone as CR NUL: both are one CR.
        // Any other NUL is a no-op.
        if (!(afterCr_ && byte == '\n') && byte != 0) data += c;
        afterCr_ = byte == '\r';
        break;
      case State::Command:
        Command(byte, data);
        break;
      case State::Verb:
        Negotiate(verb_, byte, replies);
        state_ = State::Data;
        break;
      case State::Sub:
        if (byte == Iac) {
          state_ = State::SubCommand;
          break;
        }
        AddToSubnegotiation(byte);
        break;
      case State::SubCommand:
        if (byte == Iac) {  // a doubled 255 inside the subnegotiation
          state_ = State::Sub;
          AddToSubnegotiation(byte);
          break;
        }
        // IAC SE ends it; any other command ends it too, unread, and is then taken as given.
        if (byte == Se) {
          EndSubnegotiation();
          state_ = State::Data;
          break;
        }
        subLength_ = 0;
        subOverflow_ = false;
        Command(byte, data);
        break;
    }
  }
  return Arrival{data.size() > dataBefore, marksBefore - marksOutstanding_};
}

// The byte after an IAC in the data.
void TelnetLayer::Command(unsigned char byte, std::string& data) {
  state_ = State::Data;
  switch (byte) {
    case Will:
    case Wont:
    case Do:
    case Dont:
      verb_ = byte;
      state_ = State::Verb;
      return;
    case Sb:
      subLength_ = 0;
      subOverflow_ = false;
      state_ = State::Sub;
      return;
    case Iac:  // a doubled 255: the data byte
      data += static_cast<char>(byte);
      afterCr_ = false;
      return;
    default:  // a command without an option: a key, or nothing
      if (char key = KeyOfCommand(byte); key != 0) {
        data += key;
        afterCr_ = false;
      }
      return;
  }
}

TelnetLayer::Side* TelnetLayer::OurSide(unsigned char option) {
  if (option == Echo) return &echo_;
  if (option == SuppressGoAhead) return &suppressGoAhead_;
  if (option == Binary) return &binaryOut_;
  return nullptr;
}

TelnetLayer::Side* TelnetLayer::TheirSide(unsigned char option) {
  if (option == WindowSizeOption) return &windowSize_;
  if (option == Binary) return &binaryIn_;
  return nullptr;
}

// One side of an option the program takes part in: a request that changes where it stands
// is agreed to (yes) or its end confirmed (no); one that changes nothing is not answered.
void TelnetLayer::Settle(Side& side, bool agree, unsigned char yes, unsigned char no,
                         unsigned char option, std::string& replies) {
  const Agreement now = agree ? Agreement::Yes : Agreement::No;
  const bool changes = agree ? side.agreement == Agreement::No : side.agreement == Agreement::Yes;
  side.agreement = now;
  if (!changes || side.answers == AnswersPerSide) return;
  ++side.answers;
  Send(replies, agree ? yes : no, option);
}

void TelnetLayer::Negotiate(unsigned char verb, unsigned char option, std::string& replies) {
  if (option == TimingMark && (verb == Will || verb == Wont)) return TakeMarkAnswer();
  if (verb == Do || verb == Dont) {
    Side* ours = OurSide(option);
    if (ours != nullptr) return Settle(*ours, verb == Do, Will, Wont, option, replies);
    if (verb == Do) Send(replies, Wont, option);  // every option the program lacks
    return;
  }
  Side* theirs = TheirSide(option);
  if (theirs != nullptr) return Settle(*theirs, verb == Will, Do, Dont, option, replies);
  if (verb == Will) Send(replies, Dont, option);
}

// An answer to a timing mark. One that comes when no mark is out answers nothing.
void TelnetLayer::TakeMarkAnswer() {
  if (marksOutstanding_ == 0) return;
  --marksOutstanding_;
  marksAnswered_ = true;
}

void TelnetLayer::AddToSubnegotiation(unsigned char byte) {
  if (subLength_ < SubCapacity) {
    sub_[subLength_++] = byte;
  } else {
    subOverflow_ = true;
  }
}

void TelnetLayer::EndSubnegotiation() {
  const bool whole = !subOverflow_ && subLength_ == SubCapacity;
  subLength_ = 0;
  subOverflow_ = false;
  if (!whole || sub_[0] != WindowSizeOption) return;
  const int columns = sub_[1] << 8 | sub_[2];
  const int rows = sub_[3] << 8 | sub_[4];
  // A zero says the caller does not know that side.
  if (columns == 0 || rows == 0) return;
  window_ = CallerWindowSize{columns, rows};
}

}  // namespace vrx
