#pragma once
// The MCUs of a sequential Huffman scan: which blocks each one holds, and
// decoding, skipping and encoding them with the scan's own tables.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/jpeg/lossless/JpegEntropyBits.h"
#include "core/jpeg/lossless/JpegFrame.h"
#include "core/jpeg/lossless/JpegHuffmanCode.h"

namespace glintmend {

// Zigzag position to natural (row by row) position.
inline constexpr std::array<int, 64> kZigzagToNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The value of `bits` additional bits of size `size` (JPEG's sign rule),
// and back: the size of a value and its bits.
inline int ExtendValue(std::uint32_t bits, int size) {
  return bits < (1u << (size - 1)) ? int(bits) - (1 << size) + 1 : int(bits);
}
inline int BitLength(int value) {
  const unsigned magnitude = unsigned(value < 0 ? -value : value);
  return magnitude ? 32 - __builtin_clz(magnitude) : 0;
}
inline std::uint32_t ValueBits(int value, int size) {
  return std::uint32_t(value < 0 ? value - 1 : value) & ((1u << size) - 1);
}

// Where the blocks of a scan's MCUs lie.
struct TMcuLayout {
  struct TSlot {
    int component = 0;   // frame index
    int scanIndex = 0;   // index among the scan's components: its DC predictor
    int dx = 0, dy = 0;  // block offset within the MCU
    int h = 1, v = 1;    // the component's blocks across and down an MCU
  };
  bool interleaved = false;
  int columns = 0, rows = 0;  // MCUs across and down
  std::vector<TSlot> slots;   // in coding order

  std::size_t Count() const { return std::size_t(columns) * std::size_t(rows); }
  // The MCU holding block (row, column) of a component, and the block of a slot.
  std::size_t McuOf(int component, int row, int column) const;
  void BlockOf(std::size_t mcu, const TSlot& slot, int& row, int& column) const;
};

// The layout of a scan of the given components (frame indexes, scan order).
TMcuLayout MakeMcuLayout(const TJpegFrame& frame, const std::vector<int>& scanComponents);

// Decodes and encodes MCUs with one DC and one AC table per scan component.
class TMcuCoder {
 public:
  TMcuCoder(const TMcuLayout& layout, std::vector<const THuffmanCode*> dc, std::vector<const THuffmanCode*> ac)
      : layout_(layout), dc_(std::move(dc)), ac_(std::move(ac)) {}

  using TPredictors = std::array<int, 4>;

  // Symbols whose codes decoding notes, by scan index: DC, then AC. It
  // sees only codes longer than THuffmanCode::kFastBits.
  using TWatched = std::vector<std::array<std::array<bool, 256>, 2>>;
  // A code of a watched symbol: the bit position just after it, and which
  // symbol it codes.
  struct TFoundCode {
    std::size_t end = 0;
    int scanIndex = 0;
    bool ac = false;
    std::uint8_t symbol = 0;
  };

  // One MCU: its blocks' coefficients (64 each, natural order) into
  // `blocks`. False for a code the tables lack or a block that baseline
  // coding cannot hold; the caller then leaves the file to libjpeg. Given
  // `watched`, appends the codes of those symbols to `found`.
  bool Decode(TBitReader& reader, TPredictors& predictors, JCOEF* blocks, const TWatched* watched = nullptr,
              std::vector<TFoundCode>* found = nullptr) const {
    return watched ? DecodeMcu<true>(reader, predictors, blocks, watched, found)
                   : DecodeMcu<false>(reader, predictors, blocks, nullptr, nullptr);
  }
  // Reads past `count` MCUs, as Decode without their coefficients. False
  // as Decode, and when the reading goes past bit `limit` (the data ran
  // out) before the MCUs end.
  bool Skip(TBitReader& reader, TPredictors& predictors, std::size_t count, std::size_t limit,
            const TWatched* watched = nullptr, std::vector<TFoundCode>* found = nullptr) const {
    return watched ? SkipMcus<true>(reader, predictors, count, limit, watched, found)
                   : SkipMcus<false>(reader, predictors, count, limit, nullptr, nullptr);
  }
  // One MCU coded again. False when a symbol it needs has no code.
  bool Encode(TBitWriter& writer, TPredictors& predictors, const JCOEF* blocks) const;

  // The symbols that code one MCU, in order, each given to
  // `sink(ac, scanIndex, symbol, valueBits, valueSize)`, which returns
  // false to stop. False when stopped, or for a block that baseline coding
  // cannot hold.
  template <class TSink>
  bool Symbols(TPredictors& predictors, const JCOEF* blocks, TSink&& sink) const;

  // Baseline limits: DC differences of up to 11 bits, AC values of up to
  // 10; decoded DC values stay far inside what a JCOEF holds.
  static constexpr int kMaxDcBits = 11, kMaxAcBits = 10, kMaxDc = 2047;

 private:
  template <bool kWatch>
  bool DecodeMcu(TBitReader& reader, TPredictors& predictors, JCOEF* blocks, const TWatched* watched,
                 std::vector<TFoundCode>* found) const;
  template <bool kWatch>
  bool SkipMcus(TBitReader& reader, TPredictors& predictors, std::size_t count, std::size_t limit,
                const TWatched* watched, std::vector<TFoundCode>* found) const;

  const TMcuLayout& layout_;
  std::vector<const THuffmanCode*> dc_, ac_;  // by scan index
};

template <class TSink>
bool TMcuCoder::Symbols(TPredictors& predictors, const JCOEF* blocks, TSink&& sink) const {
  for (std::size_t b = 0; b < layout_.slots.size(); ++b) {
    const int scanIndex = layout_.slots[b].scanIndex;
    const JCOEF* block = blocks + b * 64;
    int& predictor = predictors[std::size_t(scanIndex)];
    const int difference = block[0] - predictor;
    predictor = block[0];
    const int dcBits = BitLength(difference);
    if (dcBits > kMaxDcBits || !sink(false, scanIndex, std::uint8_t(dcBits), ValueBits(difference, dcBits), dcBits))
      return false;

    int run = 0;
    for (int k = 1; k < 64; ++k) {
      const int value = block[kZigzagToNatural[std::size_t(k)]];
      if (!value) {
        ++run;
        continue;
      }
      for (; run > 15; run -= 16)
        if (!sink(true, scanIndex, std::uint8_t(0xF0), 0u, 0)) return false;
      const int size = BitLength(value);
      if (size > kMaxAcBits || !sink(true, scanIndex, std::uint8_t(run << 4 | size), ValueBits(value, size), size))
        return false;
      run = 0;
    }
    if (run && !sink(true, scanIndex, std::uint8_t(0x00), 0u, 0)) return false;
  }
  return true;
}

}  // namespace glintmend
