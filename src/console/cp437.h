// Code page 437: the byte each screen cell and every answer holds, and the Unicode
// glyph a terminal shows for it. Texts inside the program are CP437 byte strings;
// UTF-8 appears only at the edges (screen tables in the source, the terminal).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/utf8.h"

namespace vrx {

// clang-format off
inline constexpr std::array<char32_t, 256> Cp437Glyphs = {
  U' ',    U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',  // 0x00
  U'►',    U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',  // 0x10
  U' ',    U'!', U'"', U'#', U'$', U'%', U'&', U'\'',U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',  // 0x20
  U'0',    U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',  // 0x30
  U'@',    U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',  // 0x40
  U'P',    U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\',U']', U'^', U'_',  // 0x50
  U'`',    U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',  // 0x60
  U'p',    U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',  // 0x70
  U'Ç',    U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',  // 0x80
  U'É',    U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',  // 0x90
  U'á',    U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',  // 0xA0
  U'░',    U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',  // 0xB0
  U'└',    U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',  // 0xC0
  U'╨',    U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',  // 0xD0
  U'α',    U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',  // 0xE0
  U'≡',    U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0', // 0xF0
};
// clang-format on

// The glyph a terminal shows for a CP437 byte.
constexpr char32_t GlyphOf(std::uint8_t byte) {
  return Cp437Glyphs[byte];
}

// The CP437 byte whose glyph is codePoint. Byte 0 (shown blank) is never the answer,
// so a typed space is 32; code points below 32 map to themselves.
constexpr std::optional<std::uint8_t> Cp437FromCodePoint(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<std::uint8_t>(codePoint);
  for (std::size_t byte = 0x80; byte < 0x100; ++byte) {
    if (Cp437Glyphs[byte] == codePoint) return static_cast<std::uint8_t>(byte);
  }
  if (codePoint == U'⌂') return 0x7F;
  return std::nullopt;
}

// The UTF-8 text a terminal shows for a CP437 byte string.
std::string Cp437ToUtf8(std::string_view cp437);

// A UTF-8 text converted to CP437 at compile time. A character that has no CP437
// form, or malformed UTF-8, stops the build: screen tables cannot show garbage.
class Cp437Text {
 public:
  static constexpr std::size_t Capacity = 80;

  consteval Cp437Text(const char* utf8) {  // NOLINT: implicit on purpose, for tables
    std::string_view text(utf8);
    for (std::size_t in = 0; in < text.size();) {
      Utf8Char next = DecodeUtf8(text, in);
      if (!next.Whole()) throw "malformed UTF-8 in a screen text";
      in += next.length;
      std::optional<std::uint8_t> byte = Cp437FromCodePoint(next.codePoint);
      if (!byte || *byte < 0x20) throw "screen text holds a character with no code page 437 form";
      if (size_ == Capacity) throw "screen text longer than a screen row";
      bytes_[size_++] = static_cast<char>(*byte);
    }
  }

  constexpr std::string_view View() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, Capacity> bytes_{};
  std::size_t size_ = 0;
};

}  // namespace vrx
