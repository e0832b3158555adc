#pragma once
// One Huffman table of a scan, ready for decoding and for encoding, built
// and checked as libjpeg builds its own.
#include <array>
#include <cstdint>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

namespace glintmend {

class THuffmanCode {
 public:
  // False when the table is no code libjpeg would take (too many symbols,
  // a length overflowing, a code of all ones). SkipSymbols then sends every
  // code the long way until PrepareReadingPast.
  bool Assign(const JHUFF_TBL& table);
  // The table SkipSymbols looks in, for an AC table whose blocks are read
  // past; the others never need it.
  void PrepareReadingPast();

  struct TDecoded {
    std::uint8_t symbol = 0;
    std::uint8_t length = 0;  // 0: the bits start no code
  };
  // The symbol whose code starts `bits` (the next 32 bits, first bit highest).
  TDecoded Decode(std::uint32_t bits) const {
    const std::uint16_t fast = lookup_[bits >> (32 - kLookBits)];
    if (fast) return {std::uint8_t(fast), std::uint8_t(fast >> 8)};
    return DecodeLong(bits);
  }

  // The symbol whose code of up to kLookBits starts `bits` (the next 64
  // bits, first bit highest); a length of 0 when the code is longer or none.
  TDecoded Lookup(std::uint64_t bits) const {
    const std::uint16_t fast = lookup_[bits >> (64 - kLookBits)];
    return {std::uint8_t(fast), std::uint8_t(fast >> 8)};
  }

  // For AC tables, what the first kFastBits of `bits` hold when a whole
  // symbol with its value bits fits in them: bits used in the low byte,
  // then the run of zeros before the value (bits 8 to 11), kEndOfBlock or
  // kSixteenZeros for those two symbols, and the value itself from bit 16.
  // 0 when it does not fit.
  static constexpr int kFastBits = 10;
  static constexpr std::int32_t kEndOfBlock = 0x1000, kSixteenZeros = 0x2000;
  std::int32_t FastSymbol(std::uint32_t bits) const { return fast_[bits >> (32 - kFastBits)]; }

  // For AC tables, when reading past a block without its values: the
  // symbols whose codes are no longer than kFastBits read in one look at
  // `bits` (the next 64 bits, first bit highest), as bits used with their
  // value bits (bits 0 to 5), coefficient positions advanced (bits 8 to
  // 14) and kSkipEnd when the last of them ends the block. The first may
  // have value bits past the kSkipBits looked at; the others lie wholly
  // within them. They belong to the block only while the advance keeps
  // within its 64 positions (an end of block counts one position). When the
  // first symbol has a longer code, or one that is no baseline AC symbol,
  // the advance is kSkipNone, more than a block holds.
  static constexpr int kSkipBits = 13;
  static constexpr std::uint16_t kSkipEnd = 0x8000, kSkipNone = 0x7F;
  std::uint16_t SkipSymbols(std::uint64_t bits) const { return skip_[bits >> (64 - kSkipBits)]; }

  bool Has(std::uint8_t symbol) const { return sizes_[symbol] != 0; }
  std::uint16_t Code(std::uint8_t symbol) const { return codes_[symbol]; }
  int Size(std::uint8_t symbol) const { return sizes_[symbol]; }

 private:
  static constexpr int kLookBits = 9;
  static constexpr int kBaselineAcBits = 10;  // value bits of an AC symbol
  TDecoded DecodeLong(std::uint32_t bits) const;

  std::array<std::uint16_t, 1 << kLookBits> lookup_{};  // (length << 8) | symbol; 0: a longer code
  std::array<std::int32_t, 17> maxCode_{};              // per length; -1: none
  std::array<std::int32_t, 17> valueOffset_{};
  std::array<std::uint8_t, 256> values_{};
  std::array<std::uint16_t, 256> codes_{};
  std::array<std::uint8_t, 256> sizes_{};  // 0: the symbol has no code
  std::array<std::int32_t, 1 << kFastBits> fast_{};
  std::array<std::uint16_t, 1 << kSkipBits> skip_{};
};

// The table libjpeg would make for these counts of symbols (the last
// entry, 256, unused): codes of up to 16 bits, none of all ones, a code for
// every symbol counted.
JHUFF_TBL OptimalHuffmanTable(const std::array<long, 257>& counts);

}  // namespace glintmend
