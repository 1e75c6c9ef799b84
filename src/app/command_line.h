// The command line: one table of options, read as the system's own programs read theirs
// (platform/option_reader.h). Each option is a row; what the program does with the
// result is main's business. The Windows program reads the same table, less the
// options that need a POSIX system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "door/door_settings.h"
#include "output/application_file.h"
#include "platform/system_family.h"

namespace vrx {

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
  // --max-apps, --keep-free: how much a door may fill DIR
  std::optional<std::size_t> maxApplications;
  std::optional<std::uint64_t> keepFree;
};

struct CommandLine {
  Options options;
  std::string error;  // set when the line is refused; names the wrong argument
};

CommandLine ReadCommandLine(int argc, char** argv);

// Whether the options name a caller's connection (--telnet, --stdio, --door, --socket,
// --connect): a door's run, whose folder holds other callers' applications.
bool ServesACaller(const Options& options);

// Whether the words may ask for a caller's connection (--telnet, --stdio, --door,
// --socket, --connect, or a shortening of one): told apart before the command line is
// read, so that not even a wrong option's message reaches a caller.
bool NamesACallersConnection(int argc, char** argv);

// How much a door may fill DIR: the options given, the defaults for the rest.
FolderBound BoundOf(const Options& options);

// The help text, from the same table: the options of this system only.
std::string HelpText();
inline constexpr const char* UsageLine = "usage: vrxapp [-h | -V] [CONNECTION] [OPTION]...";

}  // namespace vrx
