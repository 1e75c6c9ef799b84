// The command line: one table of options read with getopt_long. Each option is a
// row; what the program does with the result is main's business. The Windows program
// reads the same table, less the options that need a POSIX system.
#pragma once

#include <optional>
#include <string>

#include "door/door_settings.h"

namespace vrx {

// The family of systems the program is built for: the Windows program serves no caller
// on its standard input and output, and its files have no POSIX permission bits.
enum class SystemFamily { Posix, Windows };
#ifdef _WIN32
inline constexpr SystemFamily ThisSystem = SystemFamily::Windows;
#else
inline constexpr SystemFamily ThisSystem = SystemFamily::Posix;
#endif

struct Options {
  bool help = false;
  bool version = false;
  bool telnet = false;  // telnet on the caller's connection (alone: on standard input and output)
  bool plain = false;   // no telnet on the board's connection
  std::optional<std::string> door;   // the drop file
  std::string directory = ".";       // where the application file is written
  DoorOptions connection;            // --stdio, --local, --charset, --baud, --idle, --time-limit
  CallerLine line;                   // --socket, --connect, --node
  std::optional<unsigned> fileMode;  // the application file's permission bits, exactly
  std::optional<std::string> log;    // the file the sysop's record of each call is appended to
};

struct CommandLine {
  Options options;
  std::string error;  // set when the line is refused; names the wrong argument
};

CommandLine ReadCommandLine(int argc, char** argv);

// Whether the words may ask for a caller's connection (--telnet, --stdio, --door,
// --socket, --connect, or a shortening of one): told apart before the command line is
// read, so that not even a wrong option's message reaches a caller.
bool NamesACallersConnection(int argc, char** argv);

// The help text, from the same table: the options of this system only.
std::string HelpText();
inline constexpr const char* UsageLine = "usage: vrxapp [-h | -V] [CONNECTION] [OPTION]...";

}  // namespace vrx
