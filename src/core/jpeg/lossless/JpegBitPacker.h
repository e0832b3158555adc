#pragma once
// Entropy-coded data written 32 bits at a time, for coding whole intervals
// again: a 64-bit buffer, four bytes stored at once where none is 0xFF,
// else byte by byte with a 0x00 stuffed after each 0xFF.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace glintmend {

class TBitPacker {
 public:
  // Appends to `out`, which is longer than what was written until Finish.
  // `expected`: about how many bytes will come.
  TBitPacker(std::vector<std::uint8_t>& out, std::size_t expected) : out_(out), size_(out.size()) {
    out_.resize(size_ + expected + 16);
  }

  // Up to 32 bits, `bits` holding no more than `count` of them.
  void Put(std::uint32_t bits, int count) {
    buffer_ = (buffer_ << count) | bits;
    pending_ += count;
    if (pending_ >= 32) {
      pending_ -= 32;
      Store(std::uint32_t(buffer_ >> pending_));
    }
  }

  // Fills the last byte with 1 bits, as an interval ends, and cuts `out`
  // to what was written.
  void Finish() {
    if (pending_ % 8) Put(0xFFu >> (pending_ % 8), 8 - pending_ % 8);
    Room();
    for (; pending_ > 0; pending_ -= 8) StoreByte(std::uint8_t(buffer_ >> (pending_ - 8)));
    out_.resize(size_);
  }

 private:
  void Room() {
    if (out_.size() - size_ < 8) out_.resize(out_.size() + std::max<std::size_t>(out_.size() / 2, 4096));
  }
  void Store(std::uint32_t word) {
    Room();
    const std::uint32_t inverted = ~word;
    if (((inverted - 0x01010101u) & ~inverted & 0x80808080u) == 0) {  // no 0xFF among the four
      const std::uint32_t big = __builtin_bswap32(word);
      std::memcpy(out_.data() + size_, &big, 4);
      size_ += 4;
      return;
    }
    for (int shift = 24; shift >= 0; shift -= 8) StoreByte(std::uint8_t(word >> shift));
  }
  void StoreByte(std::uint8_t byte) {
    out_[size_++] = byte;
    if (byte == 0xFF) out_[size_++] = 0x00;
  }

  std::vector<std::uint8_t>& out_;
  std::size_t size_;  // bytes written
  std::uint64_t buffer_ = 0;
  int pending_ = 0;  // bits at the bottom of the buffer not yet stored
};

}  // namespace glintmend
