/*
 * Codes a baseline scan again with new Huffman tables. Walk steps through each restart interval
 * MCU by MCU, and WalkMcu reads one MCU's DC and AC symbols with the file's tables, handing each
 * one to a sink. Count's sink tallies symbol frequencies, and Write's sink packs each symbol with
 * its new code into the output. A recoded MCU is still read through a skipping sink, so the reader
 * and the DC predictors stay in step with the data. Its symbols then come from TMcuCoder::Symbols
 * applied to its new coefficients.
 */
#include "core/jpeg/lossless/JpegScanTranscode.h"

#include <algorithm>
#include <optional>

#include "core/jpeg/lossless/JpegBitPacker.h"

namespace glintmend {

namespace {

using TPredictors = TMcuCoder::TPredictors;

// Reads past an MCU's symbols.
struct TSkip {
  // Accepts every symbol and records nothing; used only to advance past an MCU.
  bool Symbol(bool, int, std::uint8_t, std::uint32_t, int) { return true; }
};

}  // namespace

// One MCU's symbols as the data hold them, each given to the sink with its
// value bits. False where libjpeg's judgement is needed, as TMcuCoder::Decode.
template <class TSink>
bool TScanTranscoder::WalkMcu(TBitReader& reader, TPredictors& predictors, TSink& sink) const {
  for (const TMcuLayout::TSlot& slot : layout_.slots) {
    const int scanIndex = slot.scanIndex;
    // The next stream bits sit at the top of `bits`, as the shifts below assume.
    std::uint32_t bits = reader.Peek();
    const THuffmanCode::TDecoded dc = dc_[std::size_t(scanIndex)]->Decode(bits);
    if (!dc.length || dc.symbol > TMcuCoder::kMaxDcBits) return false;
    std::uint32_t value = 0;
    if (dc.symbol) {
      // Drops the code and keeps the next dc.symbol bits. With a 3-bit code and size 4, shifting
      // left by 3 and then right by 28 leaves the 4 value bits.
      value = (bits << dc.length) >> (32 - dc.symbol);
      int& predictor = predictors[std::size_t(scanIndex)];
      predictor += ExtendValue(value, dc.symbol);
      if (predictor > TMcuCoder::kMaxDc || predictor < -TMcuCoder::kMaxDc) return false;
    }
    // The sink gets the raw value bits, not the extended difference, so Write can copy them
    // unchanged.
    if (!sink.Symbol(false, scanIndex, dc.symbol, value, dc.symbol)) return false;
    reader.Skip(dc.length + dc.symbol);

    const THuffmanCode& ac = *ac_[std::size_t(scanIndex)];
    for (int position = 1; position < 64;) {
      bits = reader.Peek();
      const THuffmanCode::TDecoded d = ac.Decode(bits);
      if (!d.length) return false;
      // An AC symbol holds a zero run in its high nibble and a size in its low nibble: 0x32 means
      // 3 zeros, then a 2-bit value.
      const int run = d.symbol >> 4, size = d.symbol & 15;
      if (size) {
        position += run;
        if (position > 63 || size > TMcuCoder::kMaxAcBits) return false;
        if (!sink.Symbol(true, scanIndex, d.symbol, (bits << d.length) >> (32 - size), size)) return false;
        reader.Skip(d.length + size);
        ++position;
      } else {
        if (!sink.Symbol(true, scanIndex, d.symbol, 0, 0)) return false;
        reader.Skip(d.length);
        // Only 0xF0 (a run of 16 zeros) continues the block. Any other zero-size symbol ends it,
        // as end of block does.
        if (run != 15) break;  // end of block
        position += 16;
      }
    }
  }
  return true;
}

// Every interval, MCU by MCU: the sink gets the symbols of the MCUs as
// they stand (Symbol), each recoded MCU with the DC predictors its coding
// starts from (Recoded), and each interval's start and end.
template <class TSink>
bool TScanTranscoder::Walk(TSink& sink) const {
  // Index into recoded_, which is in MCU order, so it carries across intervals.
  std::size_t r = 0;
  TSkip skip;
  for (std::size_t interval = 0; interval < scan_.intervals.size(); ++interval) {
    const TJpegInterval& span = scan_.intervals[interval];
    const TEntropyData data(file_.subspan(span.begin, span.end - span.begin));
    if (data.HasFillBytes()) return false;
    sink.Begin(interval);
    TBitReader reader(data, 0);
    // Both predictor sets restart at zero in each interval. `read` follows the data, and `coded`
    // feeds the recoding.
    TPredictors read{}, coded{};
    // First MCU of the interval. With restart 10, interval 2 covers MCUs 20 to 29, capped at the
    // layout's count. Restart 0 makes one interval of every MCU.
    const std::size_t first = interval * restart_;
    const std::size_t end = restart_ ? std::min(first + restart_, layout_.Count()) : layout_.Count();
    bool runGoesOn = false;
    for (std::size_t m = first; m < end; ++m) {
      if (r < recoded_.size() && recoded_[r].index == m) {
        // `coded` is taken from the data's predictors when a run of recoded MCUs begins, then
        // carried through the run by Recoded.
        if (!runGoesOn) coded = read;
        if (!WalkMcu(reader, read, skip) || !sink.Recoded(recoded_[r++].blocks, coded)) return false;
        runGoesOn = true;
      } else {
        if (!WalkMcu(reader, read, sink)) return false;
        runGoesOn = false;
      }
    }
    // Bytes left over after the last MCU are data libjpeg warns of.
    const std::size_t used = reader.Position();
    // Fails if more bits were read than the data hold, or if whole bytes are left over: 790 bits
    // used of 100 bytes reaches only byte 99.
    if (used > data.Bits() || (used + 7) / 8 < data.Size()) return false;
    sink.End(interval);
  }
  // Every recoded MCU must have been met in some interval.
  return r == recoded_.size();
}

bool TScanTranscoder::Count(TScanSymbolCounts& counts) const {
  struct TCounter {
    const TMcuCoder coder;
    TScanSymbolCounts& counts;
    bool Symbol(bool ac, int scanIndex, std::uint8_t symbol, std::uint32_t, int) {
      ++counts[std::size_t(scanIndex)][ac][symbol];
      return true;
    }
    bool Recoded(const JCOEF* blocks, TPredictors& predictors) {
      return coder.Symbols(predictors, blocks, [this](bool ac, int scanIndex, std::uint8_t symbol, std::uint32_t, int) {
        return Symbol(ac, scanIndex, symbol, 0, 0);
      });
    }
    void Begin(std::size_t) {}
    void End(std::size_t) {}
  };
  // One DC and one AC count table per scan component, all zero.
  counts.assign(dc_.size(), {});
  // The counting coder uses the file's tables; only its symbols are used, not their codes.
  TCounter counter{TMcuCoder(layout_, dc_, ac_), counts};
  return Walk(counter);
}

bool TScanTranscoder::Write(const std::vector<const THuffmanCode*>& dc, const std::vector<const THuffmanCode*>& ac,
                            std::vector<std::uint8_t>& out) const {
  // The new code of each symbol by scan component, class and symbol:
  // (code << 8) | length, 0 for none.
  std::vector<std::array<std::array<std::uint32_t, 256>, 2>> codes(dc.size());
  for (std::size_t i = 0; i < dc.size(); ++i)
    for (int symbol = 0; symbol < 256; ++symbol) {
      const std::uint8_t s = std::uint8_t(symbol);
      // A code is packed as (code << 8) | length: code 0b101 of length 3 gives 0x503. Length is at
      // least 1, so 0 can mean no code.
      if (dc[i]->Has(s)) codes[i][0][s] = std::uint32_t(dc[i]->Code(s)) << 8 | std::uint32_t(dc[i]->Size(s));
      if (ac[i]->Has(s)) codes[i][1][s] = std::uint32_t(ac[i]->Code(s)) << 8 | std::uint32_t(ac[i]->Size(s));
    }
  struct TWriter {
    const TScanTranscoder& scan;
    const TMcuCoder coder;
    const std::vector<std::array<std::array<std::uint32_t, 256>, 2>>& codes;
    std::vector<std::uint8_t>& out;
    std::optional<TBitPacker> packer;
    bool Symbol(bool ac, int scanIndex, std::uint8_t symbol, std::uint32_t bits, int size) {
      const std::uint32_t code = codes[std::size_t(scanIndex)][ac][symbol];
      if (!code) return false;
      // Code and value bits go out in one Put. Code 0b10 (2 bits) with value 0b011 (3 bits) gives
      // 0b10011 over 5 bits.
      packer->Put((code >> 8) << size | bits, int(code & 0xFF) + size);
      return true;
    }
    bool Recoded(const JCOEF* blocks, TPredictors& predictors) {
      return coder.Symbols(predictors, blocks, [this](bool ac, int scanIndex, std::uint8_t symbol, std::uint32_t bits,
                                                      int size) { return Symbol(ac, scanIndex, symbol, bits, size); });
    }
    void Begin(std::size_t interval) {
      // The marker after the interval before, as it is.
      const std::vector<TJpegInterval>& spans = scan.scan_.intervals;
      // The bytes between the previous interval's end and this one's start are copied unchanged.
      if (interval)
        out.insert(out.end(), scan.file_.begin() + std::ptrdiff_t(spans[interval - 1].end),
                   scan.file_.begin() + std::ptrdiff_t(spans[interval].begin));
      const std::size_t bytes = spans[interval].end - spans[interval].begin;
      // A fresh packer for each interval, sized from the old length plus an eighth.
      packer.emplace(out, bytes + bytes / 8);
    }
    void End(std::size_t) {
      // Finishes the interval's bits before the next marker is copied.
      packer->Finish();
      packer.reset();
    }
  };
  // The recoding coder here uses the new tables.
  TWriter writer{*this, TMcuCoder(layout_, dc, ac), codes, out, {}};
  return Walk(writer);
}

}  // namespace glintmend
