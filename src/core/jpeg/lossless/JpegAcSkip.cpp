#include "core/jpeg/lossless/JpegAcSkip.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace glintmend {

namespace {

// A block read past its end goes no further than this into the zeros
// after the data: at most 64 symbols of 16 code bits and 10 value bits.
constexpr std::size_t kPadding = 256;

// The next 57 bits or more from data bit `position` on, first bit highest.
inline std::uint64_t Peek(const std::uint8_t* bytes, std::size_t position) {
  std::uint64_t word;
  std::memcpy(&word, bytes + (position >> 3), 8);
  return __builtin_bswap64(word) << (position & 7);
}

// The data bits from `position` on, at least 40 of them in `buffer` at
// each look: a symbol's code with its value bits takes at most 30, and a
// drop past the buffer's bits (correction bits) makes the next look load
// it again from the data.
struct TBitCursor {
  const std::uint8_t* bytes;
  std::size_t position;
  std::uint64_t buffer = 0;
  int available = 0;

  std::uint64_t Look() {
    if (available < 40) {
      buffer = Peek(bytes, position);
      available = 57;
    }
    return buffer;
  }
  // Up to 63 bits.
  void Drop(int n) {
    buffer <<= n;
    available -= n;
    position += std::size_t(n);
  }
};

// Bits k to 63.
inline std::uint64_t From(int k) { return k >= 64 ? 0 : ~std::uint64_t(0) << k; }

// The two operations on masks the loops need, in plain code...
struct TPlainOps {
  static int Count(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((x * 0x0101010101010101ull) >> 56);
  }
  // The (n + 1)-th lowest set bit of x alone, 0 when x has fewer.
  static std::uint64_t Nth(std::uint64_t x, int n) {
    for (; n > 0 && x; --n) x &= x - 1;
    return x & (~x + 1);
  }
};

#if defined(__x86_64__)
// ...and in one instruction each where the processor has them.
struct TBmi2Ops {
  [[gnu::target("popcnt")]] static int Count(std::uint64_t x) { return __builtin_popcountll(x); }
  [[gnu::target("bmi2")]] static std::uint64_t Nth(std::uint64_t x, int n) {
    return _pdep_u64(std::uint64_t(1) << n, x);
  }
};
#endif

// A symbol the table leaves to the long way, as a table entry would give
// it. False for bits that start no code, or a symbol the scan cannot send.
bool LongSymbol(const TAcSkipTable& table, std::uint64_t bits, bool refinement, int& kind, int& length, int& run) {
  const THuffmanCode::TDecoded d = table.Code().Decode(std::uint32_t(bits >> 32));
  if (!d.length) return false;
  run = d.symbol >> 4;
  const int size = d.symbol & 15;
  length = d.length;
  if (size == 0) {
    kind = run == 15 ? TAcSkipTable::kSixteenZeros : TAcSkipTable::kEndOfBand;
    return true;
  }
  if (refinement ? size != 1 : size > 10) return false;
  kind = TAcSkipTable::kCoefficient;
  length += size;
  return true;
}

template <class TOps>
inline std::ptrdiff_t AcFirstLoop(const TAcSkipTable& table, TAcSkipBand band, const TUnstuffedData& data,
                                  const TAcSkipBlocks& blocks, TAcSkipCursor& cursor) {
  const auto [nonzero, kept, count, starts, fresh] = blocks;
  const std::size_t limit = data.Bits();
  TBitCursor bits{data.Bytes(), cursor.position};
  unsigned endOfBandRun = cursor.endOfBandRun;
  std::size_t i = 0;
  while (i < count && !kept[i]) {
    if (starts) {
      starts[i] = std::uint32_t(bits.position);
      fresh[i] = endOfBandRun == 0;
    }
    if (endOfBandRun) {
      --endOfBandRun;
      ++i;
      continue;
    }
    std::uint64_t nz = nonzero[i];
    int k = band.Ss;
    do {
      const std::uint64_t look = bits.Look();
      const std::uint16_t e = table[look];
      int kind = TAcSkipTable::Kind(e), length = TAcSkipTable::Length(e), run = TAcSkipTable::Run(e);
      if (kind == TAcSkipTable::kLong && !LongSymbol(table, look, false, kind, length, run)) [[unlikely]]
        return -1;
      bits.Drop(length);
      if (kind == TAcSkipTable::kCoefficient) {
        k += run;
        if (k > band.Se) return -1;
        nz |= std::uint64_t(1) << k;
        ++k;
      } else if (kind == TAcSkipTable::kSixteenZeros) {
        k += 16;
      } else {
        const unsigned extra = run ? unsigned(bits.buffer >> (64 - run)) : 0;
        bits.Drop(run);
        endOfBandRun = (1u << run) + extra - 1;
        break;
      }
    } while (k <= band.Se);
    nonzero[i++] = nz;
    if (bits.position > limit) break;
  }
  cursor = {bits.position, endOfBandRun};
  return std::ptrdiff_t(i);
}

// libjpeg's reading of a refinement, counting bits: a symbol passes `run`
// zero coefficients to the one it makes nonzero (or past sixteen), and
// every coefficient already nonzero that it passes sends a correction bit.
template <class TOps>
inline std::ptrdiff_t AcRefinementLoop(const TAcSkipTable& table, TAcSkipBand band, const TUnstuffedData& data,
                                       const TAcSkipBlocks& blocks, TAcSkipCursor& cursor) {
  const auto [nonzero, kept, count, starts, fresh] = blocks;
  const std::size_t limit = data.Bits();
  const std::uint64_t inBand = From(band.Ss) & ~From(band.Se + 1);
  TBitCursor bits{data.Bytes(), cursor.position};
  unsigned endOfBandRun = cursor.endOfBandRun;
  std::size_t i = 0;
  while (i < count && !kept[i]) {
    if (starts) {
      starts[i] = std::uint32_t(bits.position);
      fresh[i] = endOfBandRun == 0;
    }
    std::uint64_t nz = nonzero[i];
    if (endOfBandRun) {
      bits.Drop(TOps::Count(nz & inBand));  // within a run only correction bits
      --endOfBandRun;
      ++i;
      if (bits.position > limit) break;
      continue;
    }
    std::uint64_t rest = inBand;  // the band's coefficients not passed yet
    do {
      const std::uint64_t look = bits.Look();
      const std::uint16_t e = table[look];
      int kind = TAcSkipTable::Kind(e), length = TAcSkipTable::Length(e), run = TAcSkipTable::Run(e);
      if (kind == TAcSkipTable::kLong && !LongSymbol(table, look, true, kind, length, run)) [[unlikely]]
        return -1;
      bits.Drop(length);
      if (kind == TAcSkipTable::kEndOfBand) {
        const unsigned extra = run ? unsigned(bits.buffer >> (64 - run)) : 0;
        bits.Drop(run);
        bits.Drop(TOps::Count(nz & rest));
        endOfBandRun = (1u << run) + extra - 1;
        break;
      }
      // The zero where the symbol stops: the new coefficient's place, or
      // the sixteenth zero (none: past the band).
      const std::uint64_t stop = TOps::Nth(rest & ~nz, kind == TAcSkipTable::kCoefficient ? run : 15);
      const std::uint64_t passed = stop ? (stop << 1) - 1 : ~std::uint64_t(0);
      bits.Drop(TOps::Count(nz & rest & passed));
      rest &= ~passed;
      if (kind == TAcSkipTable::kCoefficient) {
        if (!stop) return -1;
        nz |= stop;
      }
    } while (rest);
    nonzero[i++] = nz;
    if (bits.position > limit) break;
  }
  cursor = {bits.position, endOfBandRun};
  return std::ptrdiff_t(i);
}

#if defined(__x86_64__)
[[gnu::target("bmi2,popcnt"), gnu::flatten]] std::ptrdiff_t AcFirstBmi2(
    const TAcSkipTable& table, TAcSkipBand band, const TUnstuffedData& data, const TAcSkipBlocks& blocks,
    TAcSkipCursor& cursor) {
  return AcFirstLoop<TBmi2Ops>(table, band, data, blocks, cursor);
}
[[gnu::target("bmi2,popcnt"), gnu::flatten]] std::ptrdiff_t AcRefinementBmi2(
    const TAcSkipTable& table, TAcSkipBand band, const TUnstuffedData& data, const TAcSkipBlocks& blocks,
    TAcSkipCursor& cursor) {
  return AcRefinementLoop<TBmi2Ops>(table, band, data, blocks, cursor);
}
bool HasBmi2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  }();
  return has;
}
#endif

}  // namespace

TUnstuffedData::TUnstuffedData(const TEntropyData& data)
    : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(data.Size() + kPadding)), bits_(data.Size() * 8) {
  const std::span<const std::uint8_t> stuffed = data.Stuffed();
  std::uint8_t* out = bytes_.get();
  for (std::size_t in = 0; in < stuffed.size();) {
    const void* found = std::memchr(stuffed.data() + in, 0xFF, stuffed.size() - in);
    const std::size_t ff = found ? std::size_t(static_cast<const std::uint8_t*>(found) - stuffed.data()) : stuffed.size();
    std::memcpy(out, stuffed.data() + in, ff - in);
    out += ff - in;
    if (!found) break;
    *out++ = 0xFF;
    in = ff + 1;
    while (in < stuffed.size() && stuffed[in] == 0xFF) ++in;  // fill bytes
    if (in < stuffed.size() && stuffed[in] == 0x00) ++in;
  }
  std::memset(out, 0, kPadding);
}

TAcSkipTable::TAcSkipTable(const THuffmanCode& code, bool refinement) : code_(code) {
  for (std::uint32_t prefix = 0; prefix < entries_.size(); ++prefix) {
    const THuffmanCode::TDecoded d = code.Decode(prefix << (32 - kBits));
    if (!d.length || d.length > kBits) continue;
    const int run = d.symbol >> 4, size = d.symbol & 15;
    TKind kind = kCoefficient;
    int length = d.length;
    if (size == 0) {
      kind = run == 15 ? kSixteenZeros : kEndOfBand;
    } else {
      if (refinement ? size != 1 : size > 10) continue;  // refused the long way
      length += size;
    }
    entries_[prefix] = std::uint16_t(kind << 9 | run << 5 | length);
  }
}

std::ptrdiff_t SkipAcFirstBlocks(const TAcSkipTable& table, TAcSkipBand band, const TUnstuffedData& data,
                                 const TAcSkipBlocks& blocks, TAcSkipCursor& cursor) {
#if defined(__x86_64__)
  if (HasBmi2()) return AcFirstBmi2(table, band, data, blocks, cursor);
#endif
  return SkipAcFirstBlocksPlain(table, band, data, blocks, cursor);
}

std::ptrdiff_t SkipAcFirstBlocksPlain(const TAcSkipTable& table, TAcSkipBand band, const TUnstuffedData& data,
                                      const TAcSkipBlocks& blocks, TAcSkipCursor& cursor) {
  return AcFirstLoop<TPlainOps>(table, band, data, blocks, cursor);
}

std::ptrdiff_t SkipAcRefinementBlocks(const TAcSkipTable& table, TAcSkipBand band, const TUnstuffedData& data,
                                      const TAcSkipBlocks& blocks, TAcSkipCursor& cursor) {
#if defined(__x86_64__)
  if (HasBmi2()) return AcRefinementBmi2(table, band, data, blocks, cursor);
#endif
  return SkipAcRefinementBlocksPlain(table, band, data, blocks, cursor);
}

std::ptrdiff_t SkipAcRefinementBlocksPlain(const TAcSkipTable& table, TAcSkipBand band, const TUnstuffedData& data,
                                           const TAcSkipBlocks& blocks, TAcSkipCursor& cursor) {
  return AcRefinementLoop<TPlainOps>(table, band, data, blocks, cursor);
}

}  // namespace glintmend
