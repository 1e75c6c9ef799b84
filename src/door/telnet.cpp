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

}  // namespace

std::string TelnetLayer::Greeting() {
  std::string greeting;
  Send(greeting, Will, Echo);
  Send(greeting, Will, SuppressGoAhead);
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

void TelnetLayer::Feed(std::string_view bytes, std::string& data, std::string& replies) {
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::Data:
        if (byte == Iac) {
          state_ = State::Command;
          break;
        }
        // The end of a line arrives as CR LF, a CR meant alone as CR NUL: both are one CR.
        if (!(afterCr_ && (byte == 0 || byte == '\n'))) data += c;
        afterCr_ = byte == '\r';
        break;
      case State::Command:
        Command(byte);
        if (byte == Iac) {
          data += c;
          afterCr_ = false;
        }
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
        if (subLength_ < SubCapacity) {
          sub_[subLength_++] = byte;
        } else {
          subOverflow_ = true;
        }
        break;
      case State::SubCommand:
        if (byte == Iac) {  // a doubled 255 inside the subnegotiation
          state_ = State::Sub;
          if (subLength_ < SubCapacity) {
            sub_[subLength_++] = byte;
          } else {
            subOverflow_ = true;
          }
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
        Command(byte);
        break;
    }
  }
}

// The byte after an IAC in the data.
void TelnetLayer::Command(unsigned char byte) {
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
    default:  // IAC IAC (the caller handles the data byte), or a command without an argument
      state_ = State::Data;
      return;
  }
}

TelnetLayer::Agreement* TelnetLayer::OurSide(unsigned char option) {
  if (option == Echo) return &echo_;
  if (option == SuppressGoAhead) return &suppressGoAhead_;
  return nullptr;
}

void TelnetLayer::Negotiate(unsigned char verb, unsigned char option, std::string& replies) {
  if (verb == Do || verb == Dont) {
    Agreement* ours = OurSide(option);
    if (ours == nullptr) {
      if (verb == Do) Send(replies, Wont, option);  // every option the program lacks
      return;
    }
    if (verb == Do) {
      if (*ours == Agreement::No) Send(replies, Will, option);
      *ours = Agreement::Yes;
    } else {
      if (*ours == Agreement::Yes) Send(replies, Wont, option);
      *ours = Agreement::No;
    }
    return;
  }
  if (option != WindowSizeOption) {
    if (verb == Will) Send(replies, Dont, option);
    return;
  }
  if (verb == Will) {
    if (windowSize_ == Agreement::No) Send(replies, Do, option);
    windowSize_ = Agreement::Yes;
  } else {
    if (windowSize_ == Agreement::Yes) Send(replies, Dont, option);
    windowSize_ = Agreement::No;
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
  window_ = WindowSize{columns, rows};
}

}  // namespace vrx
