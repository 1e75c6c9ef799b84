// The key decoder on any bytes: fed whole, one byte at a time, or in pieces of
// fuzzed sizes, it gives the same keys; never more keys than bytes; every key is
// one character (never the zero byte) or a zero byte and a scan code; nothing waits
// after a flush.
#include <string_view>
#include <vector>

#include "device/key_decoder.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

using vrx::Key;
using vrx::KeyDecoder;

constexpr char EraseBytes[] = {0x7F, 0x08, 0};

std::vector<Key> Decode(char erase, std::string_view bytes,
                        const std::vector<std::size_t>& pieces) {
  KeyDecoder decoder(erase);
  std::vector<Key> keys;
  std::size_t next = 0;
  for (std::size_t i = 0; next < bytes.size(); ++i) {
    std::size_t length = pieces.empty() ? bytes.size() : pieces[i % pieces.size()];
    decoder.Feed(bytes.substr(next, length), keys);
    next += length;
  }
  decoder.Flush(keys);
  FUZZ_CHECK(!decoder.PendingDeadline().has_value());
  return keys;
}

bool WellFormed(const Key& key) {
  return (key.size() == 1 && key[0] != '\0') || (key.size() == 2 && key[0] == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vrx::fuzz::FuzzInput input(data, size);
  char erase = EraseBytes[input.Byte() % std::size(EraseBytes)];
  std::vector<std::size_t> pieces = input.Pieces();
  std::string bytes = input.Rest();

  std::vector<Key> whole = Decode(erase, bytes, {});
  FUZZ_CHECK(whole.size() <= bytes.size());
  for (const Key& key : whole) FUZZ_CHECK(WellFormed(key));
  FUZZ_CHECK(Decode(erase, bytes, {1}) == whole);
  if (!pieces.empty()) FUZZ_CHECK(Decode(erase, bytes, pieces) == whole);
  return 0;
}
