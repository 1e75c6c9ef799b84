// The telnet layer: what reaches the program as data, what it answers, and the window size,
// for each kind of input a caller's client sends, and how the answers to its timing marks
// are counted; the same however the bytes are split.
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
#define BIN "\x00"
#define TM "\x06"
#define ECHO "\x01"
#define SGA "\x03"
#define NAWS "\x1F"
#define TTYPE "\x18"

std::string repeat(const std::string& piece, int times) {
  std::string out;
  while (times-- > 0) out += piece;
  return out;
}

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
  {"NUL alone is no key",      "\0a\0\0b\r\0\0\n"s,                                     "ab\r\n",     ""},
  {"NUL and NOP only",         "\0" IAC "\xF1\0" IAC "\xF1"s,                              "",           ""},
  {"commands stripped",        "a" IAC "\xF1" IAC "\xF2" IAC "\xF5" IAC "\xF6" IAC "\xF9" "b", "ab",      ""},
  {"erase line ignored",       "ab" IAC "\xF8" "c",                                     "abc",        ""},
  {"erase character is BS",    "ab" IAC "\xF7",                                         "ab\x08",     ""},
  {"IP and BRK are Ctrl+C",    IAC "\xF4" "x" IAC "\xF3",                                "\x03x\x03",  ""},
  {"SUSP and ABORT are keys",  IAC "\xED" IAC "\xEE",                                    "\x1A\x1C",   ""},
  {"CR, then IP, then LF",     "\r" IAC "\xF4" "\n",                                     "\r\x03\n",   ""},
  {"agreement not answered",   IAC DO ECHO IAC DO SGA IAC WILL NAWS,                    "",           ""},
  {"binary taken silently",    IAC DO BIN IAC WILL BIN IAC DO BIN IAC WILL BIN "z"s,    "z",          ""},
  {"binary refused, asked",    IAC DONT BIN IAC WONT BIN IAC DO BIN IAC WILL BIN ""s,   "",           IAC WILL BIN IAC DO BIN ""s},
  {"binary taken back",        IAC DO BIN IAC WILL BIN IAC DONT BIN IAC WONT BIN ""s,   "",           IAC WONT BIN IAC DONT BIN ""s},
  {"answers to flips run out", IAC DONT BIN ""s + repeat(IAC DO BIN IAC DONT BIN ""s, 10),  "",       repeat(IAC WILL BIN IAC WONT BIN ""s, 4)},
  {"binary keeps CR LF one",   IAC WILL BIN "x\r\ny\r\0"s,                              "x\ry\r",     ""},
  {"other DO refused",         IAC DO TTYPE "z",                                        "z",          IAC WONT TTYPE},
  {"other WILL refused",       IAC WILL TTYPE,                                          "",           IAC DONT TTYPE},
  {"refusal not answered",     IAC WONT TTYPE IAC DONT TTYPE,                           "",           ""},
  {"echo refused then asked",  IAC DONT ECHO IAC DO ECHO,                               "",           IAC WILL ECHO},
  {"echo taken back",          IAC DO ECHO IAC DONT ECHO IAC DONT ECHO,                 "",           IAC WONT ECHO},
  {"NAWS refused, offered",    IAC WONT NAWS IAC WILL NAWS IAC WILL NAWS,               "",           IAC DO NAWS},
  {"NAWS withdrawn",           IAC WILL NAWS IAC WONT NAWS,                             "",           IAC DONT NAWS},
  {"unasked mark answers",     IAC WILL TM IAC WONT TM IAC DONT TM,                     "",           ""},
  {"caller's mark refused",    IAC DO TM IAC DO TM,                                     "",           IAC WONT TM IAC WONT TM},
  {"NAWS 70x20",               IAC SB NAWS "\0\x46\0\x14" IAC SE "k"s,                  "k",          "",              70, 20},
  {"NAWS with doubled 255",    IAC SB NAWS "\x01" IAC IAC "\0\x32" IAC SE ""s,          "",           "",              511, 50},
  {"NAWS zero ignored",        IAC SB NAWS "\0\0\0\x19" IAC SE ""s,                     "",           ""},
  {"NAWS short ignored",       IAC SB NAWS "\0\x50" IAC SE ""s,                         "",           ""},
  {"other subneg stripped",    IAC SB TTYPE "\0xterm" IAC SE "q"s,                      "q",          ""},
  {"long NAWS dropped whole",  IAC SB NAWS + std::string(100000, '\x10') + IAC SE "k",  "k",          ""},
  {"subneg cut by command",    IAC SB TTYPE "ab" IAC DO TTYPE "q",                      "q",          IAC WONT TTYPE},
  {"subneg cut by a key",      IAC SB TTYPE "ab" IAC "\xF7" "q",                         "\x08q",      ""},
};
// clang-format on

struct Outcome {
  std::string data;
  std::string replies;
  std::optional<CallerWindowSize> window;
  bool keys = false;      // some Feed said it added key bytes
  std::size_t marks = 0;  // the answers to marks the Feeds counted
  std::size_t outstanding = 0;
  bool answered = false;
};

// Feeds the input in chunks of the given size, after asking for `marks` timing marks.
Outcome FeedAll(std::string_view input, std::size_t chunk, int marks = 0) {
  TelnetLayer layer;
  for (int i = 0; i < marks; ++i) EXPECT_EQ(layer.RequestMark(), IAC DO TM);
  Outcome out;
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    TelnetLayer::Arrival arrival = layer.Feed(input.substr(at, chunk), out.data, out.replies);
    out.keys = out.keys || arrival.keys;
    out.marks += arrival.marks;
  }
  out.window = layer.Window();
  out.outstanding = layer.MarksOutstanding();
  out.answered = layer.MarksAnswered();
  return out;
}

TEST(TelnetLayer, EachInputGivesItsDataAndAnswers) {
  for (const Case& c : Cases) {
    for (std::size_t chunk : {c.input.size() + 1, std::size_t{1}}) {
      SCOPED_TRACE(std::string(c.name) + (chunk == 1 ? ", one byte at a time" : ""));
      const Outcome out = FeedAll(c.input, chunk);
      EXPECT_EQ(out.data, c.data);
      EXPECT_EQ(out.replies, c.replies);
      EXPECT_EQ(out.keys, !c.data.empty());
      EXPECT_EQ(out.marks, 0u);
      EXPECT_FALSE(out.answered);
      ASSERT_EQ(out.window.has_value(), c.columns != 0);
      if (out.window) {
        EXPECT_EQ(out.window->columns, c.columns);
        EXPECT_EQ(out.window->rows, c.rows);
      }
    }
  }
}

TEST(TelnetLayer, GreetingOffersBinaryBothWays) {
  EXPECT_EQ(TelnetLayer::Greeting(),
            IAC WILL ECHO IAC WILL SGA IAC WILL BIN IAC DO BIN IAC DO NAWS ""s);
  // A client that takes every offer leaves nothing to answer, and binary is on both ways.
  const std::string taken = IAC DO ECHO IAC DO SGA IAC DO BIN IAC WILL BIN IAC WILL NAWS ""s;
  for (std::size_t chunk : {taken.size(), std::size_t{1}}) {
    TelnetLayer layer;
    std::string data, replies;
    for (std::size_t at = 0; at < taken.size(); at += chunk) {
      layer.Feed(std::string_view(taken).substr(at, chunk), data, replies);
    }
    EXPECT_EQ(data + replies, "");
    EXPECT_TRUE(layer.SendsBinary());
    EXPECT_TRUE(layer.ReceivesBinary());
    layer.Feed(IAC DONT BIN ""s, data, replies);
    EXPECT_FALSE(layer.SendsBinary());
    EXPECT_TRUE(layer.ReceivesBinary());
  }
}

struct MarkCase {
  const char* name;
  int marks;  // asked for before the input
  std::string input;
  std::string data;
  std::string replies;
  std::size_t answers;      // counted off
  std::size_t outstanding;  // still out after the input
};

// clang-format off
const MarkCase MarkCases[] = {
  {"WILL answers",              1, IAC WILL TM,                             "",        "",           1, 0},
  {"WONT answers",              1, IAC WONT TM,                             "",        "",           1, 0},
  {"answers in the data",       3, "ab" IAC WILL TM "\r\0" IAC WONT TM "c"s,  "ab\rc",   "",           2, 1},
  {"one answer per mark",       1, IAC WILL TM IAC WILL TM IAC WONT TM,     "",        "",           1, 0},
  {"unanswered",                2, "abc" IAC WILL ECHO,                     "abc",     IAC DONT ECHO, 0, 2},
  {"the caller's DO is no answer", 1, IAC DO TM,                            "",        IAC WONT TM,  0, 1},
  {"DONT is no answer",         1, IAC DONT TM,                             "",        "",           0, 1},
  {"answer cuts a subneg",      1, IAC SB TTYPE "xy" IAC WILL TM "k",       "k",       "",           1, 0},
  {"answer inside a subneg",    1, IAC SB TTYPE IAC IAC WILL TM IAC SE,     "",        "",           0, 1},
};
// clang-format on

TEST(TelnetLayer, AnswersToTimingMarksAreCountedNeverAnswered) {
  for (const MarkCase& c : MarkCases) {
    for (std::size_t chunk : {c.input.size() + 1, std::size_t{1}}) {
      SCOPED_TRACE(std::string(c.name) + (chunk == 1 ? ", one byte at a time" : ""));
      const Outcome out = FeedAll(c.input, chunk, c.marks);
      EXPECT_EQ(out.data, c.data);
      EXPECT_EQ(out.replies, c.replies);
      EXPECT_EQ(out.marks, c.answers);
      EXPECT_EQ(out.outstanding, c.outstanding);
      EXPECT_EQ(out.answered, c.answers > 0);
    }
  }
}

}  // namespace
}  // namespace vrx
