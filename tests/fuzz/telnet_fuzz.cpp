// A caller's bytes through the telnet layer and on into the key decoder, as the
// connection reads them: fed whole, one byte at a time, or in pieces of fuzzed sizes,
// they give the same data, answers, window and keys; the data is never longer than the
// input, and equals it (NULs aside) when there is nothing for telnet in it (no 255, no
// CR LF); a piece is said to hold keys exactly when it adds data; every answer is one
// option verb; two programs answering each other, timing marks included, fall silent, and
// each one's marks come back; what the program sends, escaped, comes back as the same data.
#include <string>
#include <string_view>
#include <vector>

#include "device/key_decoder.h"
#include "door/telnet.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

using vrx::Key;
using vrx::KeyDecoder;
using vrx::TelnetLayer;

constexpr char EraseBytes[] = {0x7F, 0x08};

struct Read {
  std::string data;
  std::string replies;
  std::optional<vrx::CallerWindowSize> window;
  std::vector<Key> keys;
  // Each piece's Arrival was right: keys exactly when it added data, and no mark answered
  // (none was asked for).
  bool arrivalsRight = true;

  bool operator==(const Read& other) const {
    bool sameWindow = window.has_value() == other.window.has_value() &&
                      (!window || (window->columns == other.window->columns &&
                                   window->rows == other.window->rows));
    return data == other.data && replies == other.replies && sameWindow && keys == other.keys &&
           arrivalsRight == other.arrivalsRight;
  }
};

// The pieces go through the layer one by one, each piece's data straight on to the decoder.
Read ReadInPieces(char erase, std::string_view bytes, const std::vector<std::size_t>& pieces) {
  TelnetLayer telnet;
  KeyDecoder decoder(erase);
  Read read;
  std::size_t next = 0;
  for (std::size_t i = 0; next < bytes.size(); ++i) {
    std::size_t length = pieces.empty() ? bytes.size() : pieces[i % pieces.size()];
    std::string data;
    TelnetLayer::Arrival arrival = telnet.Feed(bytes.substr(next, length), data, read.replies);
    if (arrival.keys != !data.empty() || arrival.marks != 0) read.arrivalsRight = false;
    decoder.Feed(data, read.keys);
    read.data += data;
    next += length;
  }
  decoder.Flush(read.keys);
  read.window = telnet.Window();
  return read;
}

bool OptionVerbs(std::string_view replies) {
  if (replies.size() % 3 != 0) return false;
  for (std::size_t i = 0; i < replies.size(); i += 3) {
    auto verb = static_cast<unsigned char>(replies[i + 1]);
    if (static_cast<unsigned char>(replies[i]) != TelnetLayer::Iac) return false;
    if (verb < TelnetLayer::Will || verb > TelnetLayer::Dont) return false;
  }
  return true;
}

std::string WithoutNul(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c != '\0') out += c;
  }
  return out;
}

// Two layers pass each other what they owe until neither owes anything; false when they
// still talk after many rounds (each side of an option answers only a few changes).
bool TalkEnds(TelnetLayer& first, TelnetLayer& second, std::string toFirst, std::string toSecond) {
  std::string data;
  for (int round = 0; round < 64; ++round) {
    if (toFirst.empty() && toSecond.empty()) return true;
    std::string nextToFirst, nextToSecond;
    second.Feed(toSecond, data, nextToFirst);
    first.Feed(toFirst, data, nextToSecond);
    toFirst = nextToFirst;
    toSecond = nextToSecond;
  }
  return toFirst.empty() && toSecond.empty();
}

// One layer has read the bytes; a second, freshly greeted the same way, talks back, and
// each asks the other for a timing mark. Each answers only a change or a refusal and
// never a mark's answer, so the talk ends.
bool FallsSilent(std::string_view bytes) {
  TelnetLayer first, second;
  std::string data, toSecond, toFirst;
  first.Feed(bytes, data, toSecond);
  second.Feed(TelnetLayer::Greeting(), data, toFirst);
  toSecond += TelnetLayer::Greeting() + first.RequestMark();
  toFirst += second.RequestMark();
  return TalkEnds(first, second, toFirst, toSecond);
}

// The same, with the first layer brought back to plain data after the bytes (IAC SE twice
// ends a command, a verb or a subnegotiation, whichever the bytes left open): then each
// mark comes back, once.
bool MarksComeBack(std::string_view bytes) {
  TelnetLayer first, second;
  std::string data, toSecond;
  first.Feed(bytes, data, toSecond);
  first.Feed("\xFF\xF0\xFF\xF0", data, toSecond);
  if (first.MarksOutstanding() != 0 || first.MarksAnswered()) return false;
  toSecond += TelnetLayer::Greeting() + first.RequestMark() + first.RequestMark();
  std::string toFirst = TelnetLayer::Greeting() + second.RequestMark();
  return TalkEnds(first, second, toFirst, toSecond) && first.MarksOutstanding() == 0 &&
         second.MarksOutstanding() == 0 && first.MarksAnswered() && second.MarksAnswered();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vrx::fuzz::FuzzInput input(data, size);
  char erase = EraseBytes[input.Byte() % std::size(EraseBytes)];
  std::vector<std::size_t> pieces = input.Pieces();
  std::string bytes = input.Rest();

  Read whole = ReadInPieces(erase, bytes, {});
  FUZZ_CHECK(whole.data.size() <= bytes.size());
  FUZZ_CHECK(OptionVerbs(whole.replies));
  FUZZ_CHECK(whole.replies.size() <= bytes.size());
  if (whole.window) FUZZ_CHECK(whole.window->columns > 0 && whole.window->rows > 0);
  FUZZ_CHECK(whole.arrivalsRight);
  bool lineEnds = bytes.find("\r\n") != std::string::npos;
  bool plain = bytes.find('\xFF') == std::string::npos && !lineEnds;
  if (plain) FUZZ_CHECK(whole.data == WithoutNul(bytes) && whole.replies.empty());
  FUZZ_CHECK(ReadInPieces(erase, bytes, {1}) == whole);
  if (!pieces.empty()) FUZZ_CHECK(ReadInPieces(erase, bytes, pieces) == whole);
  FUZZ_CHECK(FallsSilent(bytes));
  FUZZ_CHECK(MarksComeBack(bytes));

  // The program's own output, escaped, is the same data again (NULs and CR LF aside:
  // telnet reads a NUL as nothing and CR LF as the one CR of Enter).
  if (!lineEnds) {
    TelnetLayer back;
    std::string echoed, replies;
    back.Feed(TelnetLayer::EscapeOutput(bytes), echoed, replies);
    FUZZ_CHECK(echoed == WithoutNul(bytes) && replies.empty());
  }
  return 0;
}
