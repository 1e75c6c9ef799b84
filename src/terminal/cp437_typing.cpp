// Each byte above 127 starts either a whole UTF-8 character with a CP437 form, taken as
// it is (the key decoder turns it into that CP437 byte), or nothing of the kind, turned
// into the UTF-8 of the glyph the CP437 byte stands for.
#include "terminal/cp437_typing.h"

#include <cstdint>
#include <optional>

#include "console/cp437.h"
#include "console/utf8.h"

namespace vrx {

namespace {

// A character code page 437 has above 127 (not the control bytes' glyphs, which no
// key types, nor DEL's house).
bool HasCp437Form(char32_t codePoint) {
  std::optional<std::uint8_t> byte = Cp437FromCodePoint(codePoint);
  return byte && *byte >= 0x80;
}

void AppendCp437(std::string& out, char c) {
  AppendUtf8(out, GlyphOf(static_cast<std::uint8_t>(c)));
}

}  // namespace

std::string Cp437Typing::Feed(std::string_view bytes) {
  std::string text = held_ + std::string(bytes);
  held_.clear();
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      out += text[at++];
      continue;
    }
    Utf8Char next = DecodeUtf8(text, at);
    if (next.Whole() && HasCp437Form(next.codePoint)) {
      out.append(text, at, next.length);
      at += next.length;
    } else if (next.status == Utf8Char::Status::CutOff) {
      held_ = text.substr(at);
      break;
    } else {
      AppendCp437(out, text[at++]);
    }
  }
  return out;
}

std::string Cp437Typing::Flush() {
  std::string out;
  for (char c : held_) AppendCp437(out, c);
  held_.clear();
  return out;
}

}  // namespace vrx
