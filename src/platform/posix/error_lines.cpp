// The lines as the bytes they are: the terminal shows UTF-8.
#include "platform/error_lines.h"

#include <cstdio>

namespace vrx {

void WriteErrorLine(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace vrx
