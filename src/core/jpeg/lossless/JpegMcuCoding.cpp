/*
 * Maps a sequential scan's blocks onto MCUs and codes them. MakeMcuLayout lists the slots of one
 * MCU in coding order, and McuOf and BlockOf convert between block coordinates and MCU numbers.
 * TMcuCoder walks those slots with one DC and one AC table per scan component: DecodeMcu fills
 * natural-order coefficients, SkipMcus advances past MCUs keeping only the DC predictors, and
 * Encode emits codes through Symbols. Both readers work on a copy of the reader state and hand it
 * back with Resume. The predictors array carries each component's running DC across calls.
 */
#include "core/jpeg/lossless/JpegMcuCoding.h"

#include <algorithm>
#include <cstdlib>

namespace glintmend {

namespace {

// Short name for the zigzag-to-natural table used when placing AC values.
constexpr const std::array<int, 64>& kNatural = kZigzagToNatural;

}  // namespace

TMcuLayout MakeMcuLayout(const TJpegFrame& frame, const std::vector<int>& scanComponents) {
  TMcuLayout layout;
  // A scan of one component is not interleaved: its MCU is a single block.
  layout.interleaved = scanComponents.size() > 1;
  if (layout.interleaved) {
    layout.columns = frame.IMcuColumns();
    layout.rows = frame.IMcuRows();
    for (std::size_t i = 0; i < scanComponents.size(); ++i) {
      const TJpegComponent& c = frame.components[std::size_t(scanComponents[i])];
      // Each component adds h×v slots with dx varying fastest; a 2×2 luma and two 1×1 chroma give
      // six slots: Y(0,0), Y(1,0), Y(0,1), Y(1,1), Cb, Cr.
      for (int dy = 0; dy < c.v; ++dy)
        for (int dx = 0; dx < c.h; ++dx) layout.slots.push_back({scanComponents[i], int(i), dx, dy, c.h, c.v});
    }
  } else {
    const TJpegComponent& c = frame.components[std::size_t(scanComponents[0])];
    // Uses the component's own block counts rather than the frame's iMCU grid times its sampling
    // factors.
    layout.columns = c.widthInBlocks;
    layout.rows = c.heightInBlocks;
    layout.slots.push_back({scanComponents[0], 0, 0, 0, 1, 1});
  }
  return layout;
}

std::size_t TMcuLayout::McuOf(int component, int row, int column) const {
  // One block per MCU, so the index is plain row-major.
  if (!interleaved) return std::size_t(row) * std::size_t(columns) + std::size_t(column);
  for (const TSlot& s : slots)
    if (s.component == component)
      return std::size_t(row / s.v) * std::size_t(columns) + std::size_t(column / s.h);
  // A component absent from the scan yields MCU 0.
  return 0;
}

void TMcuLayout::BlockOf(std::size_t mcu, const TSlot& slot, int& row, int& column) const {
  // Inverse of McuOf for one slot; MCU 7 with columns=3 is mx=1, my=2, and a slot with v=2, dy=1,
  // h=2, dx=0 gives block row 5, column 2.
  const int mx = int(mcu % std::size_t(columns)), my = int(mcu / std::size_t(columns));
  row = my * slot.v + slot.dy;
  column = mx * slot.h + slot.dx;
}

template <bool kWatch>
bool TMcuCoder::DecodeMcu(TBitReader& reader, TPredictors& predictors, JCOEF* blocks, const TWatched* watched,
                          std::vector<TFoundCode>* found) const {
  // Works on a local copy of the state and writes it back only on success, so a failed MCU leaves
  // the reader where it was.
  TBitReader::TState s = reader.State();
  auto skip = [&](int bits) {
    s.Drop(bits);
    // Keeps at least 32 bits buffered so the next peek at the top 32 bits is complete.
    if (s.count < 32) s.Fill();
  };

  for (std::size_t b = 0; b < layout_.slots.size(); ++b) {
    const TMcuLayout::TSlot& slot = layout_.slots[b];
    JCOEF* block = blocks + b * 64;
    // Cleared first so that positions the run lengths skip read as zero.
    std::fill_n(block, 64, JCOEF(0));

    // The top half of the 64-bit buffer, with the next code starting at its highest bit.
    std::uint32_t bits = std::uint32_t(s.buffer >> 32);
    const THuffmanCode::TDecoded dc = dc_[std::size_t(slot.scanIndex)]->Decode(bits);
    // Zero length means no code matched; a DC size above kMaxDcBits is beyond baseline.
    if (!dc.length || dc.symbol > kMaxDcBits) return false;
    if constexpr (kWatch)
      if ((*watched)[std::size_t(slot.scanIndex)][0][dc.symbol])
        found->push_back({s.Position() + dc.length, slot.scanIndex, false, dc.symbol});
    int& predictor = predictors[std::size_t(slot.scanIndex)];
    // The value bits follow the code: shift the code out and keep the top `symbol` bits. Size 3
    // with bits 010 extends to 2-8+1 = -5.
    if (dc.symbol) predictor += ExtendValue((bits << dc.length) >> (32 - dc.symbol), dc.symbol);
    // The accumulated DC must stay within ±kMaxDc, or the MCU is refused.
    if (predictor > kMaxDc || predictor < -kMaxDc) return false;
    skip(dc.length + dc.symbol);
    block[0] = JCOEF(predictor);

    // The AC coefficients from position 1 on; `position` is where the next
    // one goes.
    const THuffmanCode& ac = *ac_[std::size_t(slot.scanIndex)];
    for (int position = 1; position < 64;) {
      bits = std::uint32_t(s.buffer >> 32);
      // A nonzero fast entry packs the bits to drop in its low byte, the zero run in bits 8–11,
      // the signed value from bit 16 up, and flags for end of block and sixteen zeros.
      if (const std::int32_t fast = ac.FastSymbol(bits)) {
        skip(fast & 0xFF);
        if (fast & (THuffmanCode::kEndOfBlock | THuffmanCode::kSixteenZeros)) {
          if (fast & THuffmanCode::kEndOfBlock) break;
          // No bound check here; the loop condition ends the block once position passes 63.
          position += 16;
          continue;
        }
        position += (fast >> 8) & 15;
        // A run reaching past the last coefficient makes the block invalid.
        if (position > 63) return false;
        block[kNatural[std::size_t(position)]] = JCOEF(fast >> 16);
        ++position;
        continue;
      }
      // Codes the fast table does not resolve; only these are noted for watched symbols.
      const THuffmanCode::TDecoded d = ac.Decode(bits);
      if (!d.length) return false;
      if constexpr (kWatch)
        if ((*watched)[std::size_t(slot.scanIndex)][1][d.symbol])
          found->push_back({s.Position() + d.length, slot.scanIndex, true, d.symbol});
      const int run = d.symbol >> 4, size = d.symbol & 15;
      if (size) {
        position += run;
        if (position > 63 || size > kMaxAcBits) return false;
        block[kNatural[std::size_t(position)]] = JCOEF(ExtendValue((bits << d.length) >> (32 - size), size));
        skip(d.length + size);
        ++position;
      } else {
        skip(d.length);
        // Size 0 with run 15 is sixteen zeros; any other run with size 0 ends the block.
        if (run != 15) break;  // end of block
        position += 16;
      }
    }
  }
  reader.Resume(s);
  return true;
}

template <bool kWatch>
bool TMcuCoder::SkipMcus(TBitReader& reader, TPredictors& predictors, std::size_t count, std::size_t limit,
                         const TWatched* watched, std::vector<TFoundCode>* found) const {
  // The tables and predictor of each block of an MCU, at hand.
  constexpr std::size_t kMaxBlocks = 10;
  const std::size_t blocks = layout_.slots.size();
  // More slots than the fixed arrays hold fails instead of overflowing them.
  if (blocks > kMaxBlocks) return false;
  // The tables are looked up once per call rather than per block.
  std::array<const THuffmanCode*, kMaxBlocks> dcOf{}, acOf{};
  std::array<int, kMaxBlocks> indexOf{};
  for (std::size_t b = 0; b < blocks; ++b) {
    indexOf[b] = layout_.slots[b].scanIndex;
    dcOf[b] = dc_[std::size_t(indexOf[b])];
    acOf[b] = ac_[std::size_t(indexOf[b])];
  }
  TBitReader::TState s = reader.State();
  // A short code with its value bits takes at most 20 bits (a DC code of 9
  // and 11 value bits, an AC code of 10 and 10): the buffer is topped up
  // only when it holds fewer. Longer codes top it up to 32 first.
  constexpr int kShortMost = 20;
  // Refills only when fewer than `least` bits remain, so most symbols cost no refill.
  auto fill = [&](int least) {
    if (s.count < least) s.Fill();
  };
  // Masks to 0..63 so a packed SkipSymbols result can be passed whole; its low six bits are the
  // count to drop.
  auto drop = [&](unsigned bits) { s.Drop(int(bits & 63)); };
  // Unlike DecodeMcu, a failed skip hands back the state as far as it got.
  auto fail = [&] {
    reader.Resume(s);
    return false;
  };

  for (std::size_t m = 0; m < count; ++m) {
    for (std::size_t b = 0; b < blocks; ++b) {
      const int scanIndex = indexOf[b];
      fill(kShortMost);
      // Lookup on the full buffer resolves short codes; zero length falls back to Decode on a
      // 32-bit peek, and only that path notes watched codes.
      THuffmanCode::TDecoded dc = dcOf[b]->Lookup(s.buffer);
      if (!dc.length) {
        fill(32);
        dc = dcOf[b]->Decode(std::uint32_t(s.buffer >> 32));
        if constexpr (kWatch)
          if ((*watched)[std::size_t(scanIndex)][0][dc.symbol])
            found->push_back({s.Position() + dc.length, scanIndex, false, dc.symbol});
      }
      if (!dc.length || dc.symbol > kMaxDcBits) return fail();
      int& predictor = predictors[std::size_t(scanIndex)];
      {
        // Without a branch on the size, which is 0 as often as not: its
        // value bits (none for 0) and JPEG's sign rule.
        const int size = dc.symbol;
        // Shifting by 1 and then by 63-size avoids a 64-bit shift when size is 0, which yields 0
        // value bits.
        const int bits = int(((s.buffer << dc.length) >> 1) >> (63 - size));
        // For size 0 the threshold is 0, so nothing is added; for size 3, bits 5 add 5 and bits 2
        // add 2-8+1 = -5.
        predictor += bits < ((1 << size) >> 1) ? bits - (1 << size) + 1 : bits;
      }
      if (predictor > kMaxDc || predictor < -kMaxDc) return fail();
      drop(unsigned(dc.length + dc.symbol));

      const THuffmanCode& ac = *acOf[b];
      for (int position = 1; position < 64;) {
        fill(kShortMost);
        // SkipSymbols consumes several short symbols at once: bits 8–14 give the positions they
        // cover, kSkipEnd marks an end of block among them.
        const unsigned symbols = ac.SkipSymbols(s.buffer);
        const int advanced = position + int((symbols >> 8) & 0x7F);
        // Position 64 means the symbols filled the block exactly.
        if (advanced <= 64) {  // the usual case: short codes, within the block
          drop(symbols);
          if (symbols & THuffmanCode::kSkipEnd) break;
          position = advanced;
          continue;
        }
        // A long code, or one that may reach past the block: one symbol.
        fill(32);
        const std::uint32_t bits = std::uint32_t(s.buffer >> 32);
        const THuffmanCode::TDecoded d = ac.Decode(bits);
        if (!d.length) return fail();
        if constexpr (kWatch)
          if (d.length > THuffmanCode::kFastBits && (*watched)[std::size_t(scanIndex)][1][d.symbol])
            found->push_back({s.Position() + d.length, scanIndex, true, d.symbol});
        const int run = d.symbol >> 4, size = d.symbol & 15;
        if (size) {
          position += run;
          if (position > 63 || size > kMaxAcBits) return fail();
          drop(unsigned(d.length + size));
          ++position;
        } else {
          drop(d.length);
          if (run != 15) break;  // end of block
          position += 16;
        }
      }
    }
    // Checked once per MCU, so reading may pass `limit` within the last MCU before failing.
    if (s.Position() > limit) return fail();
  }
  // Leaves the buffer at least 32 bits full before handing the state back.
  fill(32);  // as the reader keeps it
  reader.Resume(s);
  return true;
}

// Explicit instantiations of the templates called from the header's inline Decode and Skip.
template bool TMcuCoder::DecodeMcu<false>(TBitReader&, TPredictors&, JCOEF*, const TWatched*,
                                          std::vector<TFoundCode>*) const;
template bool TMcuCoder::DecodeMcu<true>(TBitReader&, TPredictors&, JCOEF*, const TWatched*,
                                         std::vector<TFoundCode>*) const;
template bool TMcuCoder::SkipMcus<false>(TBitReader&, TPredictors&, std::size_t, std::size_t, const TWatched*,
                                         std::vector<TFoundCode>*) const;
template bool TMcuCoder::SkipMcus<true>(TBitReader&, TPredictors&, std::size_t, std::size_t, const TWatched*,
                                        std::vector<TFoundCode>*) const;

// Each symbol's code is followed by its value bits; on a missing symbol the bits already put stay
// in the writer and the predictors are already advanced.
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
