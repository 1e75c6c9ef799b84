// UTF-8, the one decoder and encoder of the program, its tests and its tools. The
// decoder is strict (no overlong forms, no surrogates, nothing past U+10FFFF) and
// constexpr, so that screen tables are checked at compile time with it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vrx {

// One character read from a UTF-8 text.
struct Utf8Char {
  enum class Status : std::uint8_t {
    Whole,      // codePoint holds the character
    Malformed,  // the bytes up to the first that cannot go on with it are no character
    CutOff,     // the text ends inside the character
  };
  Status status = Status::Malformed;
  char32_t codePoint = 0;
  std::size_t length = 1;  // the bytes taken: at least 1, never past the end of the text

  constexpr bool Whole() const { return status == Status::Whole; }
};

// The character that starts at text[at]; at must be inside the text.
constexpr Utf8Char DecodeUtf8(std::string_view text, std::size_t at) {
  using Status = Utf8Char::Status;
  auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {Status::Whole, lead, 1};
  std::size_t need = 0;
  char32_t codePoint = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the next continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2, codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3, codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4, codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return {Status::Malformed, 0, 1};
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (at + k >= text.size()) return {Status::CutOff, 0, k};
    auto next = static_cast<unsigned char>(text[at + k]);
    if (next < low || next > high) return {Status::Malformed, 0, k};
    low = 0x80, high = 0xBF;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  return {Status::Whole, codePoint, need};
}

// Appends the UTF-8 form of codePoint to out.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace vrx
