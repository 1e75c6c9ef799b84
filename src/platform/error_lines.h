// The program's own lines on standard error ("vrxapp: saved C:\...\AB-VRX.APP"), whose
// text is UTF-8 (the paths among them). A Windows console reads the bytes written to it
// in its own code page, in which a folder named with a letter beyond ASCII would show
// wrong: there the line goes as the characters it holds. Anywhere else it goes as the
// bytes, a file or a log taking UTF-8.
#pragma once

#include <string>

namespace vrx {

// Writes `line` and a line end to standard error, at once.
void WriteErrorLine(const std::string& line);

}  // namespace vrx
