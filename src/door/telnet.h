// The telnet layer of a caller's connection: turns the bytes that arrive into the caller's
// key bytes and the answers the program owes the other side, escapes the data it sends,
// and keeps count of the timing marks that ask the caller to say what it has taken. It
// holds a few bytes of state at most, so no input can make it grow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vrx {

struct CallerWindowSize {
  int columns = 0;
  int rows = 0;
};

class TelnetLayer {
 public:
  // The bytes and options of the protocol; the values are the codes on the wire.
  enum Byte : std::uint8_t {
    Suspend = 237,           // SUSP: what a client may send for Ctrl+Z
    Abort = 238,             // ABORT: what a client may send for Ctrl+Backslash
    Se = 240,                // end of subnegotiation
    Nop = 241,               // no operation (a client's keep-alive)
    DataMark = 242,          // DM: where a Synch ends
    Break = 243,             // BRK: the Break key
    InterruptProcess = 244,  // IP: what a client may send for Ctrl+C
    AbortOutput = 245,       // AO
    AreYouThere = 246,       // AYT
    EraseCharacter = 247,    // EC: what a client may send for Backspace
    EraseLine = 248,         // EL
    GoAhead = 249,           // GA
    Sb = 250,                // start of subnegotiation
    Will = 251,              // the sender will use an option, or agrees to
    Wont = 252,              // the sender will not, or stops
    Do = 253,                // the sender asks the other side to use an option, or agrees to
    Dont = 254,              // the sender asks it not to, or to stop
    Iac = 255,               // interpret as command
  };
  enum Option : std::uint8_t {
    Binary = 0,             // TRANSMIT-BINARY: all 256 byte values are data
    Echo = 1,               // the program echoes what the caller types
    SuppressGoAhead = 3,    // full duplex, no go-ahead signals
    TimingMark = 6,         // TIMING-MARK: the answer comes once what went before is taken
    WindowSizeOption = 31,  // NAWS: the caller reports its window size
  };

  // What the program sends first: it offers echo, no go-aheads and binary both ways (the
  // screens hold bytes 0x80 to 0xFE, which a strict client takes only in binary), and asks
  // for the window size.
  static std::string Greeting();
  // The data bytes as they go on the wire: a 255 byte is doubled.
  static std::string EscapeOutput(std::string_view data);

  // What one Feed found besides the data.
  struct Arrival {
    bool keys = false;      // at least one key byte went into data
    std::size_t marks = 0;  // answers to the program's timing marks among the bytes
  };

  // Reads the next bytes from the caller: the key bytes are appended to data, the answers
  // to the caller's requests to replies. Bytes may be split anywhere between calls.
  //  - Commands and subnegotiations are removed; CR LF and CR NUL become CR, in binary
  //    mode too; a NUL that does not follow a CR (a no-op, and some clients' keep-alive)
  //    is dropped, so that what reaches data is exactly what the caller typed: a silent
  //    caller whose client sends NULs, NOPs or option talk adds nothing to it.
  //  - The commands a client sends for keys become those keys: Erase Character is
  //    Backspace (0x08); Interrupt Process and Break are Ctrl+C (0x03), Suspend Ctrl+Z
  //    (0x1A), Abort Ctrl+Backslash (0x1C), as the caller's own key would be.
  //  - Erase Line, Abort Output, Are You There, Go Ahead, NOP and Data Mark are dropped
  //    unanswered. Are You There gets no answer: the program owns every cell of the
  //    caller's screen and sends only what changed, so text written at the cursor would
  //    stay on the screen, wrong, until that cell is drawn again; the screens the program
  //    keeps sending are the sign that it is there.
  //  - WILL and WONT TIMING-MARK are answers to RequestMark() and are counted, never
  //    answered; the option is never turned on. The caller's own DO TIMING-MARK is refused
  //    at once (WONT), which is an answer RFC 860 allows.
  // An option is answered only when its state changes (a few times per option at most) or
  // a request is refused, so two sides answering each other fall silent.
  Arrival Feed(std::string_view bytes, std::string& data, std::string& replies);

  // The window size the caller last reported, if it did.
  std::optional<CallerWindowSize> Window() const { return window_; }

  // Whether each side sends binary: the program (the caller sent DO BINARY) and the caller
  // (it sent WILL BINARY). The program's bytes are the same either way.
  bool SendsBinary() const { return binaryOut_.agreement == Agreement::Yes; }
  bool ReceivesBinary() const { return binaryIn_.agreement == Agreement::Yes; }

  // Timing marks: the caller's end-to-end acknowledgement, through any relay between it
  // and the program (a kernel's queue sees only as far as the relay). RequestMark() gives
  // the bytes IAC DO TIMING-MARK to send, in order, after a frame, and counts the mark as
  // outstanding. A client answers each DO TIMING-MARK with WILL or WONT, in stream order,
  // once it has read everything sent before it; Feed counts each answer off (Arrival::marks)
  // while a mark is outstanding, and ignores one that comes when none is. When a mark goes
  // and what waits for its answer is FrameMarks' rule.
  //
  // Measured with Debian's telnet (inetutils 2.4): IAC DO TM is answered IAC WILL TM, one
  // answer per mark, repeated marks and binary mode too, and only once the bytes before it
  // are in its terminal's queue (about 31 KB beyond what the terminal had read, on a Linux
  // pty). A client that refuses every option (Python's telnetlib) answers IAC WONT TM, as
  // PuTTY's source does for every option it lacks, TIMING-MARK among them; BusyBox's
  // telnet (1.35) and PuTTY's plink (0.78) answer every mark WONT TM, in order. A client
  // that is no telnet client at all, or a relay that drops commands, never answers, and
  // one that answers each option once answers the first mark only.
  static constexpr std::size_t MarkBytes = 3;
  std::string RequestMark();
  std::size_t MarksOutstanding() const { return marksOutstanding_; }
  bool MarksAnswered() const { return marksAnswered_; }

 private:
  enum class State { Data, Command, Verb, Sub, SubCommand };
  // Where each option stands for one side of the connection (RFC 1143, without the queue).
  enum class Agreement { No, Asked, Yes };
  // One side of an option the program takes part in. Two sides that agree to the same
  // option can pass stale answers back and forth for ever when they start out of step
  // (each reads the other's confirmation as a new request), so each side answers a few
  // changes only; after that it follows the other side's word without a word of its own.
  struct Side {
    Agreement agreement = Agreement::Asked;
    int answers = 0;
  };
  static constexpr int AnswersPerSide = 8;

  void Command(unsigned char byte, std::string& data);
  void Negotiate(unsigned char verb, unsigned char option, std::string& replies);
  void Settle(Side& side, bool agree, unsigned char yes, unsigned char no, unsigned char option,
              std::string& replies);
  void TakeMarkAnswer();
  void EndSubnegotiation();
  void AddToSubnegotiation(unsigned char byte);
  Side* OurSide(unsigned char option);
  Side* TheirSide(unsigned char option);

  State state_ = State::Data;
  unsigned char verb_ = 0;
  bool afterCr_ = false;
  // The greeting asked for these; the caller's answers settle them.
  Side echo_;
  Side suppressGoAhead_;
  Side binaryOut_;
  Side binaryIn_;
  Side windowSize_;
  // A subnegotiation is kept only as far as the longest one the program reads (NAWS: the
  // option and four size bytes); a longer one is dropped whole.
  static constexpr std::size_t SubCapacity = 5;
  unsigned char sub_[SubCapacity] = {};
  std::size_t subLength_ = 0;
  bool subOverflow_ = false;
  std::optional<CallerWindowSize> window_;
  std::size_t marksOutstanding_ = 0;
  bool marksAnswered_ = false;
};

}  // namespace vrx
