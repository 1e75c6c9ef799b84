// The local run: the program on the device the applicant sits at, which each family of
// systems has its own of: the terminal on standard input and output (posix/local_run.cpp)
// or the console window (windows/local_run.cpp). CMake builds the one of the system
// built for; everything else of the program is the same on both.
#pragma once

#include <stdexcept>
#include <string>

#include "app/command_line.h"
#include "app/run.h"
#include "device/terminal_caps.h"

namespace vrx {

// There is no local device to run on (no terminal, no console window); says why in one
// line.
struct LocalDeviceUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Opens the local device, runs the program on it into `folder` and puts the device back
// at every ending. `cells` is the terminal's character set; the console window shows
// the glyphs themselves and needs none. An ending before the device was taken (told to
// stop while waiting for the foreground) is a result without a run. Throws
// LocalDeviceUnavailable.
RunResult RunOnLocalDevice(CellEncoding cells, const ApplicationFolder& folder);

// Why the local applicant's folder cannot take the file, checked before the first
// screen, in the words this family's users need (on Windows the current folder named in
// full, and a temporary one refused, where a program run from inside a zip lands), or
// nothing.
std::string LocalFolderProblem(const ApplicationFolder& folder);

// After the local run's last line: where the window closes with the program (a console
// of its own, on Windows), waits for a key first, so that the line is read.
void KeepLastLineInView();

// The local run with its checks first (the folder --dir names, whether it takes a file)
// and its lines on standard error: why it could not run, where the application went.
// Where standard error is a caller's (a super-server's line without --telnet, which has
// no terminal to run on), the lines go to the system log instead, and the caller gets
// the door's one plain line. Returns the exit status.
int RunLocal(const Options& options, const ApplicationFolder& folder, CellEncoding cells,
             bool stderrIsCaller = false);

// Says why on standard error, in one line; returns the status.
int Complain(int status, const std::string& why);

}  // namespace vrx
