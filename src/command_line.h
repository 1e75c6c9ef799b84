// The command line: one table of options read with getopt_long. Each option is a
// row; what the program does with the result is main's business.
#pragma once

#include <string>

namespace vrx {

struct Options {
  bool help = false;
  bool version = false;
};

struct CommandLine {
  Options options;
  std::string error;  // set when the line is refused; names the wrong argument
};

CommandLine ReadCommandLine(int argc, char** argv);

// The help text, from the same table.
std::string HelpText();
inline constexpr const char* UsageLine = "usage: vrxapp [-h | --help] [-V | --version]";

}  // namespace vrx
