// The telnet layer of a caller's connection: turns the bytes that arrive into data bytes
// and the answers the program owes the other side, and escapes the data it sends. It
// holds a few bytes of state at most, so no input can make it grow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vrx {

struct WindowSize {
  int columns = 0;
  int rows = 0;
};

class TelnetLayer {
 public:
  // The bytes and options of the protocol; the values are the codes on the wire.
  enum Byte : std::uint8_t {
    Se = 240,    // end of subnegotiation
    Sb = 250,    // start of subnegotiation
    Will = 251,  // the sender will use an option, or agrees to
    Wont = 252,  // the sender will not, or stops
    Do = 253,    // the sender asks the other side to use an option, or agrees to
    Dont = 254,  // the sender asks it not to, or to stop
    Iac = 255,   // interpret as command
  };
  enum Option : std::uint8_t {
    Echo = 1,               // the program echoes what the caller types
    SuppressGoAhead = 3,    // full duplex, no go-ahead signals
    WindowSizeOption = 31,  // NAWS: the caller reports its window size
  };

  // What the program sends first: it offers echo and no go-aheads and asks for the window size.
  static std::string Greeting();
  // The data bytes as they go on the wire: a 255 byte is doubled.
  static std::string EscapeOutput(std::string_view data);

  // Reads the next bytes from the caller: the data bytes are appended to data, the
  // answers to the caller's requests to replies. Commands and subnegotiations are
  // removed; CR LF and CR NUL become CR. Bytes may be split anywhere between calls.
  void Feed(std::string_view bytes, std::string& data, std::string& replies);

  // The window size the caller last reported, if it did.
  std::optional<WindowSize> Window() const { return window_; }

 private:
  enum class State { Data, Command, Verb, Sub, SubCommand };
  // Where each option stands for one side of the connection (RFC 1143, without the queue).
  enum class Agreement { No, Asked, Yes };

  void Command(unsigned char byte);
  void Negotiate(unsigned char verb, unsigned char option, std::string& replies);
  void EndSubnegotiation();
  Agreement* OurSide(unsigned char option);

  State state_ = State::Data;
  unsigned char verb_ = 0;
  bool afterCr_ = false;
  // The greeting asked for these; the caller's answers settle them.
  Agreement echo_ = Agreement::Asked;
  Agreement suppressGoAhead_ = Agreement::Asked;
  Agreement windowSize_ = Agreement::Asked;
  // A subnegotiation is kept only as far as the longest one the program reads (NAWS: the
  // option and four size bytes); a longer one is dropped whole.
  static constexpr std::size_t SubCapacity = 5;
  unsigned char sub_[SubCapacity] = {};
  std::size_t subLength_ = 0;
  bool subOverflow_ = false;
  std::optional<WindowSize> window_;
};

}  // namespace vrx
