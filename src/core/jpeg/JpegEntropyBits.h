#pragma once
// Entropy-coded data as bits: the bytes of one restart interval with the
// stuffing taken out, a reader over them, and a writer that stuffs what it
// writes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace glintmend {

// One interval's data bytes. 0xFF, any fill bytes 0xFF and 0x00 stand for
// one data byte 0xFF, as libjpeg reads them.
class TEntropyData {
 public:
  void Assign(std::span<const std::uint8_t> stuffed);
  const std::uint8_t* Bytes() const { return bytes_.get(); }
  std::size_t Size() const { return size_; }
  std::size_t Bits() const { return size_ * 8; }
  // Where data byte `index` starts in the stuffed bytes (index <= Size()).
  std::size_t StuffedOffset(std::size_t index) const;

  // Zero bytes kept after the data, so that reading ahead needs no check.
  static constexpr std::size_t kPadding = 16;

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;  // Size() data bytes, then kPadding zeros
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  // (first data byte after a stuffed 0xFF, stuffed bytes dropped up to it)
  std::vector<std::pair<std::size_t, std::size_t>> dropped_;
};

// Reads bits from a position on; past the data it reads zeros, and
// Position() tells how far it went.
class TBitReader {
 public:
  TBitReader(const TEntropyData& data, std::size_t position)
      : data_(data.Bytes()), next_(data_ + position / 8), limit_(data_ + data.Size() + TEntropyData::kPadding - 8) {
    Refill();
    Skip(int(position % 8));
  }

  // The next 32 bits, first bit highest.
  std::uint32_t Peek() const { return std::uint32_t(buffer_ >> 32); }
  // Up to 32 bits.
  void Skip(int bits) {
    buffer_ <<= bits;
    count_ -= bits;
    if (count_ < 32) Refill();
  }
  std::size_t Position() const { return std::size_t(next_ - data_) * 8 - std::size_t(count_) + overrun_; }

 private:
  // Tops the buffer up to 56 or more bits, whole bytes at a time.
  void Refill() {
    std::uint64_t word = 0;
    if (next_ <= limit_) {
      std::memcpy(&word, next_, 8);
      word = __builtin_bswap64(word);
    }
    buffer_ |= word >> count_;
    const int bytes = (63 - count_) >> 3;
    if (next_ <= limit_) next_ += bytes;
    else overrun_ += std::size_t(bytes) * 8;  // zeros read past the padding
    count_ += bytes * 8;
  }

  const std::uint8_t* data_;
  const std::uint8_t* next_;
  const std::uint8_t* limit_;
  std::uint64_t buffer_ = 0;
  int count_ = 0;  // valid bits at the top of buffer_
  std::size_t overrun_ = 0;
};

// Appends bits to a byte vector, stuffing a 0x00 after every 0xFF.
class TBitWriter {
 public:
  explicit TBitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  // Up to 24 bits, the last `count` bits of `bits`.
  void Put(std::uint32_t bits, int count) {
    buffer_ = (buffer_ << count) | (bits & ((1u << count) - 1));
    pending_ += count;
    while (pending_ >= 8) {
      pending_ -= 8;
      Emit(std::uint8_t(buffer_ >> pending_));
    }
    buffer_ &= (1u << pending_) - 1;
  }
  // Bits [from, to) of the data.
  void Copy(const TEntropyData& data, std::size_t from, std::size_t to);
  // Bits waiting for their byte to fill (0 to 7).
  int Pending() const { return pending_; }
  // Fills the last byte with 1 bits, as an interval ends.
  void PadWithOnes() {
    if (pending_) Put(0xFF, 8 - pending_);
  }

 private:
  void Emit(std::uint8_t byte) {
    out_.push_back(byte);
    if (byte == 0xFF) out_.push_back(0x00);
  }

  std::vector<std::uint8_t>& out_;
  std::uint32_t buffer_ = 0;
  int pending_ = 0;
};

}  // namespace glintmend
