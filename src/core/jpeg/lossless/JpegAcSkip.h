#pragma once
// Reading past the blocks of a progressive AC scan that the repair does not
// keep: each block's mask of nonzero coefficients brought up to date and
// its data bits counted, nothing else. The data are read with their
// stuffing taken out, at any bit position, so that a symbol costs one
// table look and a few operations on the mask.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/jpeg/lossless/JpegEntropyBits.h"
#include "core/jpeg/lossless/JpegHuffmanCode.h"

namespace glintmend {

// An interval's data bytes, stuffing and fill bytes taken out as
// TEntropyData reads them, with zeros after them for reading a block past
// the end (the caller stops at the first block that ends there).
class TUnstuffedData {
 public:
  explicit TUnstuffedData(const TEntropyData& data);
  const std::uint8_t* Bytes() const { return bytes_.get(); }
  std::size_t Bits() const { return bits_; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t bits_ = 0;
};

// What the first kBits bits of the data say for one AC table, read past:
// bits to drop (the code with the value bits that follow it, save an
// end-of-band run's), the run of zeros, the kind of symbol.
class TAcSkipTable {
 public:
  static constexpr int kBits = 12;
  enum TKind : std::uint16_t { kLong = 0, kCoefficient = 1, kSixteenZeros = 2, kEndOfBand = 3 };
  // `refinement`: a coefficient symbol is taken only of size 1 (with its
  // sign bit); any other is left to the long way, which refuses it.
  TAcSkipTable(const THuffmanCode& code, bool refinement);

  std::uint16_t operator[](std::uint64_t bits) const { return entries_[bits >> (64 - kBits)]; }
  static int Length(std::uint16_t e) { return e & 31; }
  static int Run(std::uint16_t e) { return e >> 5 & 15; }
  static TKind Kind(std::uint16_t e) { return TKind(e >> 9); }
  const THuffmanCode& Code() const { return code_; }

 private:
  const THuffmanCode& code_;
  std::array<std::uint16_t, 1 << kBits> entries_{};
};

// Where the reading is: a data bit and the end-of-band run going on.
struct TAcSkipCursor {
  std::size_t position = 0;
  unsigned endOfBandRun = 0;
};

struct TAcSkipBand {
  int Ss = 1, Se = 63;
};

// One stretch of a component's blocks in a row: nonzero[i] for block i,
// kept[i] nonzero for a block the caller reads itself. starts/fresh, when
// given, take each block's start and whether the coding starts afresh there.
struct TAcSkipBlocks {
  std::uint64_t* nonzero = nullptr;
  const std::uint32_t* kept = nullptr;
  std::size_t count = 0;
  std::uint32_t* starts = nullptr;
  std::uint8_t* fresh = nullptr;
};

// Reads past the blocks from `cursor` on. Returns the blocks read, stopping
// before the first kept one or after a block that reads past the data's end
// (cursor.position then beyond data.Bits()); -1 where the data do not
// decode as libjpeg reads them.
std::ptrdiff_t SkipAcFirstBlocks(const TAcSkipTable& table, TAcSkipBand band, const TUnstuffedData& data,
                                 const TAcSkipBlocks& blocks, TAcSkipCursor& cursor);
std::ptrdiff_t SkipAcRefinementBlocks(const TAcSkipTable& table, TAcSkipBand band, const TUnstuffedData& data,
                                      const TAcSkipBlocks& blocks, TAcSkipCursor& cursor);

// The same in plain code, as on a processor without BMI2 and POPCNT (the
// two above use them where it has them), for comparing the two ways.
std::ptrdiff_t SkipAcFirstBlocksPlain(const TAcSkipTable& table, TAcSkipBand band, const TUnstuffedData& data,
                                      const TAcSkipBlocks& blocks, TAcSkipCursor& cursor);
std::ptrdiff_t SkipAcRefinementBlocksPlain(const TAcSkipTable& table, TAcSkipBand band, const TUnstuffedData& data,
                                           const TAcSkipBlocks& blocks, TAcSkipCursor& cursor);

}  // namespace glintmend
