#pragma once
// Entropy-coded data as bits, read where they lie in the file: an
// interval's bytes with their stuffing found, a reader that reads past the
// stuffing, and a writer that stuffs what it writes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace glintmend {

// One restart interval's bytes. 0xFF, any fill bytes 0xFF and 0x00 stand
// for one data byte 0xFF, as libjpeg's careful decoder reads them.
class TEntropyData {
 public:
  TEntropyData() = default;
  explicit TEntropyData(std::span<const std::uint8_t> stuffed);

  std::span<const std::uint8_t> Stuffed() const { return stuffed_; }
  std::size_t Size() const { return size_; }  // data bytes
  std::size_t Bits() const { return size_ * 8; }
  // Where data byte `index` starts in the stuffed bytes (index <= Size()).
  std::size_t StuffedOffset(std::size_t index) const;
  std::uint8_t Byte(std::size_t index) const { return stuffed_[StuffedOffset(index)]; }
  // Fill bytes before a stuffed 0x00 (0xFF 0xFF 0x00). libjpeg-turbo's fast
  // decoder takes 0xFF 0xFF for a marker, decodes zero bits in its place and
  // leaves what they gave in the blocks when its careful decoder reads the
  // MCU again; which blocks keep it depends on its buffering. Only libjpeg
  // itself reads such data as libjpeg does.
  bool HasFillBytes() const { return hasFill_; }

 private:
  std::span<const std::uint8_t> stuffed_;
  std::size_t size_ = 0;
  bool hasFill_ = false;
  // (first data byte after a stuffed 0xFF, stuffed bytes dropped up to it)
  std::vector<std::pair<std::size_t, std::size_t>> dropped_;
};

// Reads data bits from a position on; past the data it reads zeros, and
// Position() tells how far it went.
class TBitReader {
 public:
  TBitReader(const TEntropyData& data, std::size_t position);

  // The next 32 bits, first bit highest.
  std::uint32_t Peek() const { return std::uint32_t(state_.buffer >> 32); }
  // Up to 32 bits.
  void Skip(int bits) {
    state_.Drop(bits);
    if (state_.count < 32) state_.Fill();
  }
  std::size_t Position() const { return state_.Position(); }

  // The reader as a value, for decoding loops that keep it in registers
  // (every symbol's length feeds the next symbol's lookup) and give it back
  // with at least 32 bits in the buffer.
  struct TState {
    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;
    std::uint64_t buffer = 0;  // count bits at the top; below them zeros or the bits that follow
    int count = 0;
    std::size_t loaded = 0;  // data bytes taken into the buffer, zeros past the end included

    std::size_t Position() const { return loaded * 8 - std::size_t(count); }
    void Drop(int bits) {
      buffer <<= bits;
      count -= bits;
    }
    // Tops the buffer up to 56 bits or more.
    void Fill() {
      if (end - next >= 8) {
        std::uint64_t word;
        std::memcpy(&word, next, 8);
        if (!HasFF(word)) {
          // The usual case: eight bytes, none of them 0xFF. Whole bytes are
          // taken; the bits of the next one that come along are the bits
          // it holds, and taking it adds them again.
          const int bytes = (63 - count) >> 3;
          buffer |= __builtin_bswap64(word) >> count;
          next += bytes;
          loaded += std::size_t(bytes);
          count |= 56;
          return;
        }
      }
      *this = FilledByBytes(*this);  // by value: the caller's copy stays in registers
    }
    static TState FilledByBytes(TState state);
  };
  const TState& State() const { return state_; }
  void Resume(const TState& state) { state_ = state; }

 private:
  friend class TBitWriter;

  // True when one of the eight bytes is 0xFF.
  static bool HasFF(std::uint64_t word) {
    const std::uint64_t inverted = ~word;
    return ((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) != 0;
  }

  TState state_;
};

// Appends bits to a byte vector, stuffing a 0x00 after every 0xFF. Whole
// bytes may wait in the writer: they are all in the vector after Copy,
// Begin, FinishInStep, PadWithOnes and Flush.
class TBitWriter {
 public:
  explicit TBitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  // Up to 24 bits, the last `count` bits of `bits`.
  void Put(std::uint32_t bits, int count) {
    buffer_ = (buffer_ << count) | (bits & ((1u << count) - 1));
    pending_ += count;
    if (pending_ >= 32) PutWord();
  }
  // Data bits [from, to).
  void Copy(const TEntropyData& data, std::size_t from, std::size_t to);
  // An interval written again from data bit `position` of `data` on: its
  // bytes before it as they are, the bits of its partial byte pending.
  // Nothing may be pending before.
  void Begin(const TEntropyData& data, std::size_t position);
  // Where the source's coding resumes at data bit `position`: when in step
  // with it (as many bits pending as `position` is into its byte), the rest
  // of its bytes as they are, and true; else nothing, and false.
  bool FinishInStep(const TEntropyData& data, std::size_t position);
  // Bits waiting for their byte to fill (0 to 7).
  int Pending() const { return pending_ % 8; }
  // Fills the last byte with 1 bits, as an interval ends.
  void PadWithOnes() {
    if (pending_ % 8) Put(0xFF, 8 - pending_ % 8);
    Flush();
  }
  // Every whole byte into the vector.
  void Flush() {
    for (; pending_ >= 8; pending_ -= 8) PutByte(std::uint8_t(buffer_ >> (pending_ - 8)));
    buffer_ &= (1u << pending_) - 1;
  }

 private:
  void PutByte(std::uint8_t byte) {
    out_.push_back(byte);
    if (byte == 0xFF) out_.push_back(0x00);
  }
  // The oldest 32 of 32 to 55 pending bits, four bytes at once.
  void PutWord();

  std::vector<std::uint8_t>& out_;
  std::uint64_t buffer_ = 0;  // pending_ bits at the bottom, zeros above
  int pending_ = 0;
};

}  // namespace glintmend
