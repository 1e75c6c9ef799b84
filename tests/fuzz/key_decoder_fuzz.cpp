// Fuzzes the key decoder: any bytes, split anywhere, give well-formed keys, never more
// keys than bytes, and the same keys as when read at once.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"

namespace {

std::vector<vrx::Key> DecodeInPieces(std::string_view bytes, std::size_t piece) {
  vrx::KeyDecoder decoder;
  std::vector<vrx::Key> keys;
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    decoder.Feed(bytes.substr(at, piece), keys);
  decoder.Flush(keys);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the size of the reads; the rest is what the terminal sent.
  std::size_t piece = 1 + data[0] % 8;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<vrx::Key> whole = DecodeInPieces(bytes, bytes.size() + 1);
  if (whole.size() > bytes.size()) std::abort();
  for (const vrx::Key& key : whole) {
    bool wellFormed = (key.size() == 1 && key[0] != '\0') || (key.size() == 2 && key[0] == '\0');
    if (!wellFormed) std::abort();
  }
  if (DecodeInPieces(bytes, piece) != whole) std::abort();
  return 0;
}
