// Reads fuzz bytes as a stream of small decisions. Past the end every read gives 0,
// so a target never needs to check the length before it asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vrx::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return position_ >= size_; }
  std::size_t Left() const { return Empty() ? 0 : size_ - position_; }

  std::uint8_t Byte() { return Empty() ? 0 : data_[position_++]; }
  // A value in [low, low + span), from one byte.
  int Within(int low, int span) { return low + Byte() % span; }
  // Up to `most` bytes, the count taken from the stream first.
  std::string Text(std::size_t most) {
    std::size_t length = Byte() % (most + 1);
    std::string text;
    while (length-- > 0 && !Empty()) text += static_cast<char>(Byte());
    return text;
  }
  // Up to seven piece lengths of 1 to 16 bytes, the count taken from the stream first:
  // where a reader splits what it is fed.
  std::vector<std::size_t> Pieces() {
    std::vector<std::size_t> pieces;
    for (int i = Byte() % 8; i > 0; --i) pieces.push_back(1 + Byte() % 16);
    return pieces;
  }
  // All that is left of the stream.
  std::string Rest() {
    std::string rest;
    while (!Empty()) rest += static_cast<char>(Byte());
    return rest;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace vrx::fuzz
