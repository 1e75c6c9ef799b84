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

// Every glyph is in the Basic Multilingual Plane: 16 bits each.
// clang-format off
inline constexpr std::array<char16_t, 256> Cp437Glyphs = {
  u' ',    u'☺', u'☻', u'♥', u'♦', u'♣', u'♠', u'•', u'◘', u'○', u'◙', u'♂', u'♀', u'♪', u'♫', u'☼',  // 0x00
  u'►',    u'◄', u'↕', u'‼', u'¶', u'§', u'▬', u'↨', u'↑', u'↓', u'→', u'←', u'∟', u'↔', u'▲', u'▼',  // 0x10
  u' ',    u'!', u'"', u'#', u'$', u'%', u'&', u'\'',u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',  // 0x20
  u'0',    u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',  // 0x30
  u'@',    u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',  // 0x40
  u'P',    u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'[', u'\\',u']', u'^', u'_',  // 0x50
  u'`',    u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',  // 0x60
  u'p',    u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'{', u'|', u'}', u'~', u'⌂',  // 0x70
  u'Ç',    u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',  // 0x80
  u'É',    u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ',  // 0x90
  u'á',    u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»',  // 0xA0
  u'░',    u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',  // 0xB0
  u'└',    u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',  // 0xC0
  u'╨',    u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',  // 0xD0
  u'α',    u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩',  // 0xE0
  u'≡',    u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00A0', // 0xF0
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
