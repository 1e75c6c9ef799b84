// The telnet layer: what reaches the program as data, what it answers, and the window size,
// for each kind of input a caller's client sends; the same however the bytes are split.
#include <gtest/gtest.h>

#include <string>

#include "door/telnet.h"

namespace vrx {
namespace {

using namespace std::string_literals;

// Short names for the bytes of the protocol, to write the cases as they go on the wire.
#define IAC "\xFF"
#define WILL "\xFB"
#define WONT "\xFC"
#define DO "\xFD"
#define DONT "\xFE"
#define SB "\xFA"
#define SE "\xF0"
#define ECHO "\x01"
#define SGA "\x03"
#define NAWS "\x1F"
#define TTYPE "\x18"

struct Case {
  const char* name;
  std::string input;
  std::string data;
  std::string replies;
  int columns = 0;  // 0: no window size known
  int rows = 0;
};

// clang-format off
const Case Cases[] = {
  {"plain data",               "abc\x1B[A",                                             "abc\x1B[A",  ""},
  {"doubled 255 is data",      "a" IAC IAC "b",                                         "a\xFF" "b",  ""},
  {"CR NUL is CR",             "x\r\0y"s,                                               "x\ry",       ""},
  {"CR LF is CR",              "x\r\ny\r\r\n\n",                                        "x\ry\r\r\n",    ""},
  {"NUL alone is data",        "a\0"s,                                                  "a\0"s,       ""},
  {"commands stripped",        "a" IAC "\xF1" IAC "\xF6" IAC "\xF9" "b",                "ab",         ""},
  {"agreement not answered",   IAC DO ECHO IAC DO SGA IAC WILL NAWS,                    "",           ""},
  {"other DO refused",         IAC DO TTYPE "z",                                        "z",          IAC WONT TTYPE},
  {"other WILL refused",       IAC WILL TTYPE,                                          "",           IAC DONT TTYPE},
  {"refusal not answered",     IAC WONT TTYPE IAC DONT TTYPE,                           "",           ""},
  {"echo refused then asked",  IAC DONT ECHO IAC DO ECHO,                               "",           IAC WILL ECHO},
  {"echo taken back",          IAC DO ECHO IAC DONT ECHO IAC DONT ECHO,                 "",           IAC WONT ECHO},
  {"NAWS refused, offered",    IAC WONT NAWS IAC WILL NAWS IAC WILL NAWS,               "",           IAC DO NAWS},
  {"NAWS withdrawn",           IAC WILL NAWS IAC WONT NAWS,                             "",           IAC DONT NAWS},
  {"NAWS 70x20",               IAC SB NAWS "\0\x46\0\x14" IAC SE "k"s,                  "k",          "",              70, 20},
  {"NAWS with doubled 255",    IAC SB NAWS "\x01" IAC IAC "\0\x32" IAC SE ""s,          "",           "",              511, 50},
  {"NAWS zero ignored",        IAC SB NAWS "\0\0\0\x19" IAC SE ""s,                     "",           ""},
  {"NAWS short ignored",       IAC SB NAWS "\0\x50" IAC SE ""s,                         "",           ""},
  {"other subneg stripped",    IAC SB TTYPE "\0xterm" IAC SE "q"s,                      "q",          ""},
  {"long NAWS dropped whole",  IAC SB NAWS + std::string(100000, '\x10') + IAC SE "k",  "k",          ""},
  {"subneg cut by command",    IAC SB TTYPE "ab" IAC DO TTYPE "q",                      "q",          IAC WONT TTYPE},
};
// clang-format on

struct Outcome {
  std::string data;
  std::string replies;
  std::optional<WindowSize> window;
};

Outcome FeedAll(std::string_view input, std::size_t chunk) {
  TelnetLayer layer;
  Outcome out;
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    layer.Feed(input.substr(at, chunk), out.data, out.replies);
  }
  out.window = layer.Window();
  return out;
}

TEST(TelnetLayer, EachInputGivesItsDataAndAnswers) {
  for (const Case& c : Cases) {
    for (std::size_t chunk : {c.input.size() + 1, std::size_t{1}}) {
      SCOPED_TRACE(std::string(c.name) + (chunk == 1 ? ", one byte at a time" : ""));
      const Outcome out = FeedAll(c.input, chunk);
      EXPECT_EQ(out.data, c.data);
      EXPECT_EQ(out.replies, c.replies);
      ASSERT_EQ(out.window.has_value(), c.columns != 0);
      if (out.window) {
        EXPECT_EQ(out.window->columns, c.columns);
        EXPECT_EQ(out.window->rows, c.rows);
      }
    }
  }
}

}  // namespace
}  // namespace vrx
