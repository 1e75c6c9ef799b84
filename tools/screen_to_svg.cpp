// screen_to_svg: draws a golden screen file as an SVG picture, for the pictures in
// the README (`make screenshots`). Nothing is written unless the whole file reads.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/screen_svg.h"

namespace {

// Reads the input's bytes, parses and renders them in memory, then writes to the named file or,
// without one, to standard output. A failure to read, parse or write exits with 1, a wrong
// argument count with 2.
constexpr const char* Usage = "usage: screen_to_svg SCREEN.txt [PICTURE.svg]\n";

bool ReadWhole(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream whole;
  // An empty file sets failbit on whole, not on in, so it counts as read and yields an empty text.
  whole << in.rdbuf();
  text = whole.str();
  return !in.bad();
}

bool WriteWhole(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so a late write error still shows in the state returned below.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << Usage;
    return 2;
  }
  const char* input = argv[1];
  std::string text;
  if (!ReadWhole(input, text)) {
    std::cerr << "screen_to_svg: cannot read " << input << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  std::string svg;
  try {
    // Runs before WriteWhole truncates its target, so a parse error leaves an existing picture
    // intact.
    svg = vrx::tools::RenderSvg(vrx::ReadScreenText(text));
  } catch (const vrx::ScreenTextError& error) {
    std::cerr << "screen_to_svg: " << input << ": " << error.what() << "\n";
    return 1;
  }
  if (argc == 2) {
    std::cout << svg;
    return std::cout ? 0 : 1;
  }
  if (!WriteWhole(argv[2], svg)) {
    std::cerr << "screen_to_svg: cannot write " << argv[2] << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  return 0;
}
