// The command line: one table of options read with getopt_long. Each option is a
// row; what the program does with the result is main's business.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace vrx {

enum class Charset { Cp437, Utf8 };

struct Options {
  bool help = false;
  bool version = false;
  bool telnet = false;                       // standard input and output are a telnet connection
  std::optional<std::string> door;           // the drop file
  std::optional<Charset> charset;            // on a caller's connection; default code page 437
  std::string directory = ".";               // where the application file is written
  std::optional<long> baud;                  // the caller's line rate; 0: not paced
  std::optional<std::chrono::seconds> idle;  // 0: no limit
  std::optional<std::chrono::seconds> timeLimit;  // 0: no limit
  std::optional<unsigned> fileMode;               // the application file's permission bits, exactly
};

struct CommandLine {
  Options options;
  std::string error;  // set when the line is refused; names the wrong argument
};

CommandLine ReadCommandLine(int argc, char** argv);

// The help text, from the same table.
std::string HelpText();
inline constexpr const char* UsageLine =
    "usage: vrxapp [-h | -V] [--telnet | --door FILE] [OPTION]...";

}  // namespace vrx
