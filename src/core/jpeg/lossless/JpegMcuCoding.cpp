#include "core/jpeg/lossless/JpegMcuCoding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace glintmend {

namespace {

constexpr const std::array<int, 64>& kNatural = kZigzagToNatural;

}  // namespace

TMcuLayout MakeMcuLayout(const TJpegFrame& frame, const std::vector<int>& scanComponents) {
  TMcuLayout layout;
  layout.interleaved = scanComponents.size() > 1;
  if (layout.interleaved) {
    layout.columns = frame.IMcuColumns();
    layout.rows = frame.IMcuRows();
    for (std::size_t i = 0; i < scanComponents.size(); ++i) {
      const TJpegComponent& c = frame.components[std::size_t(scanComponents[i])];
      for (int dy = 0; dy < c.v; ++dy)
        for (int dx = 0; dx < c.h; ++dx) layout.slots.push_back({scanComponents[i], int(i), dx, dy, c.h, c.v});
    }
  } else {
    const TJpegComponent& c = frame.components[std::size_t(scanComponents[0])];
    layout.columns = c.widthInBlocks;
    layout.rows = c.heightInBlocks;
    layout.slots.push_back({scanComponents[0], 0, 0, 0, 1, 1});
  }
  return layout;
}

std::size_t TMcuLayout::McuOf(int component, int row, int column) const {
  if (!interleaved) return std::size_t(row) * std::size_t(columns) + std::size_t(column);
  for (const TSlot& s : slots)
    if (s.component == component)
      return std::size_t(row / s.v) * std::size_t(columns) + std::size_t(column / s.h);
  return 0;
}

void TMcuLayout::BlockOf(std::size_t mcu, const TSlot& slot, int& row, int& column) const {
  const int mx = int(mcu % std::size_t(columns)), my = int(mcu / std::size_t(columns));
  row = my * slot.v + slot.dy;
  column = mx * slot.h + slot.dx;
}

template <bool kStore, bool kWatch>
bool TMcuCoder::DecodeMcu(TBitReader& reader, TPredictors& predictors, JCOEF* blocks, const TWatched* watched,
                          std::vector<TFoundCode>* found) const {
  // The reader's state in locals, which stay in registers: every symbol's
  // length feeds the next symbol's lookup.
  std::uint64_t buffer = reader.buffer_;
  int count = reader.count_;
  const std::uint8_t* next = reader.next_;
  const std::uint8_t* const end = reader.end_;
  std::size_t loaded = reader.loaded_;
  auto save = [&] {
    reader.buffer_ = buffer;
    reader.count_ = count;
    reader.next_ = next;
    reader.loaded_ = loaded;
  };
  auto skip = [&](int bits) {
    buffer <<= bits;
    count -= bits;
    if (count >= 32) return;
    if (end - next >= 8) {
      std::uint64_t word;
      std::memcpy(&word, next, 8);
      if (!TBitReader::HasFF(word)) {
        const int bytes = (63 - count) >> 3;
        buffer |= (__builtin_bswap64(word) & (~0ull << (64 - 8 * bytes))) >> count;
        next += bytes;
        loaded += std::size_t(bytes);
        count += 8 * bytes;
        return;
      }
    }
    save();
    reader.RefillByBytes();
    buffer = reader.buffer_;
    count = reader.count_;
    next = reader.next_;
    loaded = reader.loaded_;
  };

  for (std::size_t b = 0; b < layout_.slots.size(); ++b) {
    const TMcuLayout::TSlot& slot = layout_.slots[b];
    JCOEF* block = kStore ? blocks + b * 64 : nullptr;
    if constexpr (kStore) std::fill_n(block, 64, JCOEF(0));

    std::uint32_t bits = std::uint32_t(buffer >> 32);
    const THuffmanCode::TDecoded dc = dc_[std::size_t(slot.scanIndex)]->Decode(bits);
    if (!dc.length || dc.symbol > kMaxDcBits) return false;
    if constexpr (kWatch)
      if ((*watched)[std::size_t(slot.scanIndex)][0][dc.symbol])
        found->push_back({loaded * 8 - std::size_t(count) + dc.length, slot.scanIndex, false, dc.symbol});
    int& predictor = predictors[std::size_t(slot.scanIndex)];
    if (dc.symbol) predictor += ExtendValue((bits << dc.length) >> (32 - dc.symbol), dc.symbol);
    if (predictor > kMaxDc || predictor < -kMaxDc) return false;
    skip(dc.length + dc.symbol);
    if constexpr (kStore) block[0] = JCOEF(predictor);

    // The AC coefficients from position 1 on; `position` is where the next
    // one goes.
    const THuffmanCode& ac = *ac_[std::size_t(slot.scanIndex)];
    for (int position = 1; position < 64;) {
      bits = std::uint32_t(buffer >> 32);
      if constexpr (!kStore) {
        if (const std::uint16_t pair = ac.PairSymbols(bits)) {
          const int advance = (pair >> 4) & 63;
          if (position + advance <= 64) {
            skip(pair & 15);
            if (pair & THuffmanCode::kPairEnd) break;
            position += advance;
            continue;
          }
        }
      }
      if (const std::int32_t fast = ac.FastSymbol(bits)) {
        skip(fast & 0xFF);
        if (fast & (THuffmanCode::kEndOfBlock | THuffmanCode::kSixteenZeros)) {
          if (fast & THuffmanCode::kEndOfBlock) break;
          position += 16;
          continue;
        }
        position += (fast >> 8) & 15;
        if (position > 63) return false;
        if constexpr (kStore) block[kNatural[std::size_t(position)]] = JCOEF(fast >> 16);
        ++position;
        continue;
      }
      const THuffmanCode::TDecoded d = ac.Decode(bits);
      if (!d.length) return false;
      if constexpr (kWatch)
        if ((*watched)[std::size_t(slot.scanIndex)][1][d.symbol])
          found->push_back({loaded * 8 - std::size_t(count) + d.length, slot.scanIndex, true, d.symbol});
      const int run = d.symbol >> 4, size = d.symbol & 15;
      if (size) {
        position += run;
        if (position > 63 || size > kMaxAcBits) return false;
        if constexpr (kStore)
          block[kNatural[std::size_t(position)]] = JCOEF(ExtendValue((bits << d.length) >> (32 - size), size));
        skip(d.length + size);
        ++position;
      } else {
        skip(d.length);
        if (run != 15) break;  // end of block
        position += 16;
      }
    }
  }
  save();
  return true;
}

template bool TMcuCoder::DecodeMcu<true, false>(TBitReader&, TPredictors&, JCOEF*, const TWatched*,
                                                 std::vector<TFoundCode>*) const;
template bool TMcuCoder::DecodeMcu<false, false>(TBitReader&, TPredictors&, JCOEF*, const TWatched*,
                                                  std::vector<TFoundCode>*) const;
template bool TMcuCoder::DecodeMcu<true, true>(TBitReader&, TPredictors&, JCOEF*, const TWatched*,
                                                std::vector<TFoundCode>*) const;
template bool TMcuCoder::DecodeMcu<false, true>(TBitReader&, TPredictors&, JCOEF*, const TWatched*,
                                                 std::vector<TFoundCode>*) const;

bool TMcuCoder::Encode(TBitWriter& writer, TPredictors& predictors, const JCOEF* blocks) const {
  return Symbols(predictors, blocks, [&](bool ac, int scanIndex, std::uint8_t symbol, std::uint32_t bits, int size) {
    const THuffmanCode& table = ac ? *ac_[std::size_t(scanIndex)] : *dc_[std::size_t(scanIndex)];
    if (!table.Has(symbol)) return false;
    writer.Put(table.Code(symbol), table.Size(symbol));
    if (size) writer.Put(bits, size);
    return true;
  });
}

}  // namespace glintmend
