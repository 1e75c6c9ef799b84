// Conversions between CP437 byte strings and the UTF-8 the terminal speaks.
#include "console/cp437.h"

namespace vrx {

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 3);
  for (char c : cp437) AppendUtf8(out, GlyphOf(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace vrx
