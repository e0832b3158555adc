#include "core/jpeg/lossless/JpegProgressiveScan.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "core/jpeg/lossless/JpegAcSkip.h"
#include "core/jpeg/lossless/JpegEntropyBits.h"
#include "core/jpeg/lossless/JpegMcuCoding.h"

namespace glintmend {

namespace {

constexpr std::uint8_t kMarkerDht = 0xC4, kMarkerDri = 0xDD, kMarkerDqt = 0xDB;

// Coefficients a refinement may leave, as libjpeg keeps them.
constexpr int kMaxBits = 14;

// The scan's state between blocks: DC predictors and the end-of-band run.
struct TScanState {
  std::array<int, 4> predictors{};
  unsigned endOfBandRun = 0;
};

// Bits k to 63.
inline std::uint64_t From(int k) { return k >= 64 ? 0 : ~std::uint64_t(0) << k; }

// Set bits, without the library call a plain build makes of the builtin.
inline int CountBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return int((x * 0x0101010101010101ull) >> 56);
}

// One block as a scan reads it: its DC, the mask of its AC coefficients
// already nonzero (zigzag order, bit k for coefficient k), and its 64
// coefficients when kept (null otherwise: the scan is then read past it,
// keeping the DC and the mask up to date).
struct TScanBlock {
  JCOEF* coefficients;
  std::uint64_t& nonzero;
  JCOEF& dc;
};

// Reads one kind of scan block by block. A refinement finds its zero runs
// and reads its correction bits through the nonzero mask, a stretch at a
// time.
template <bool kDc, bool kRefinement>
class TScanDecoder {
 public:
  TScanDecoder(const TScanHeader& header, std::vector<const THuffmanCode*> dc, const THuffmanCode* ac)
      : header_(header), dc_(std::move(dc)), ac_(ac) {
    if constexpr (!kDc && kRefinement) MakePairs();
  }
  const TScanHeader& Header() const { return header_; }

  // One block of scan component `index`, adding to what the scans before left.
  [[gnu::always_inline]] bool Block(TBitReader& reader, TScanState& state, std::size_t index,
                                    const TScanBlock& block) const {
    if constexpr (kDc) return kRefinement ? DcRefine(reader, block) : DcFirst(reader, state, index, block);
    else return kRefinement ? AcRefine(reader, state, block) : AcFirst(reader, state, block);
  }

 private:
  static std::uint32_t Bits(TBitReader& reader, int count) {
    if (count == 0) return 0;
    const std::uint32_t value = reader.Peek() >> (32 - count);
    reader.Skip(count);
    return value;
  }

  [[gnu::always_inline]] bool DcFirst(TBitReader& reader, TScanState& state, std::size_t index,
                                      const TScanBlock& block) const {
    const THuffmanCode::TDecoded d = dc_[index]->Decode(reader.Peek());
    if (!d.length || d.symbol > 11) return false;
    reader.Skip(d.length);
    int& predictor = state.predictors[index];
    if (d.symbol) predictor += ExtendValue(Bits(reader, d.symbol), d.symbol);
    const int value = predictor * (1 << header_.Al);
    if (value > (1 << kMaxBits) || value < -(1 << kMaxBits)) return false;
    block.dc = JCOEF(value);
    if (block.coefficients) block.coefficients[0] = JCOEF(value);
    return true;
  }

  [[gnu::always_inline]] bool DcRefine(TBitReader& reader, const TScanBlock& block) const {
    block.dc = JCOEF(block.dc | int(Bits(reader, 1)) << header_.Al);
    if (block.coefficients) block.coefficients[0] = block.dc;
    return true;
  }

  [[gnu::always_inline]] bool AcFirst(TBitReader& reader, TScanState& state, const TScanBlock& block) const {
    if (state.endOfBandRun) {
      --state.endOfBandRun;
      return true;
    }
    const THuffmanCode& ac = *ac_;
    JCOEF* const coefficients = block.coefficients;
    std::uint64_t nonzero = block.nonzero;
    for (int k = header_.Ss; k <= header_.Se; ++k) {
      // A whole symbol with its value in the first bits, most of the time.
      if (const std::int32_t fast = ac.FastSymbol(reader.Peek())) {
        reader.Skip(fast & 0xFF);
        if (fast & (THuffmanCode::kEndOfBlock | THuffmanCode::kSixteenZeros)) {
          if (fast & THuffmanCode::kEndOfBlock) break;  // a run of one block
          k += 15;
          continue;
        }
        k += (fast >> 8) & 15;
        if (k > header_.Se) return false;
        if (coefficients) coefficients[kZigzagToNatural[std::size_t(k)]] = JCOEF((fast >> 16) * (1 << header_.Al));
        nonzero |= std::uint64_t(1) << k;
        continue;
      }
      const THuffmanCode::TDecoded d = ac.Decode(reader.Peek());
      if (!d.length) return false;
      reader.Skip(d.length);
      const int run = d.symbol >> 4, size = d.symbol & 15;
      if (size) {
        k += run;
        if (k > header_.Se || size > 10) return false;
        const int value = ExtendValue(Bits(reader, size), size) * (1 << header_.Al);
        if (coefficients) coefficients[kZigzagToNatural[std::size_t(k)]] = JCOEF(value);
        nonzero |= std::uint64_t(1) << k;
      } else if (run == 15) {
        k += 15;
      } else {
        state.endOfBandRun = (1u << run) + Bits(reader, run) - 1;
        break;
      }
    }
    block.nonzero = nonzero;
    return true;
  }

  // libjpeg's reading of a refinement: each coefficient already nonzero
  // takes a correction bit wherever the coding passes it.
  [[gnu::always_inline]] bool AcRefine(TBitReader& reader, TScanState& state, const TScanBlock& block) const {
    const int Ss = header_.Ss, Se = header_.Se;
    const std::uint64_t band = From(Ss) & ~From(Se + 1);
    JCOEF* const coefficients = block.coefficients;
    std::uint64_t nonzero = block.nonzero;
    int k = Ss;
    if (state.endOfBandRun == 0) {
      const THuffmanCode& ac = *ac_;
      while (k <= Se) {
        if (!coefficients) {
          // Read past, a new coefficient with its sign and the correction
          // bits before it at once; two of them when the first one comes
          // right after `run` zeros, with no correction bit between.
          if (const std::uint32_t pair = pairs_[reader.Peek() >> (32 - kPairBits)]) {
            std::uint64_t zeros = ~nonzero & band & From(k);
            int run = pair >> 4 & 15, bits = pair & 15;
            const std::uint64_t first = ((std::uint64_t(2) << run) - 1) << k;
            if ((pair & kPairOfTwo) && k + run < Se && (zeros & first) == first) {
              k += run;
              nonzero |= std::uint64_t(1) << k;
              zeros &= From(++k);
              run = pair >> 12 & 15;
              bits = pair >> 8 & 15;
            }
            for (int i = run; i > 0 && zeros; --i) zeros &= zeros - 1;
            if (!zeros) return false;
            // Between k and the new one, `run` zeros passed and the rest corrected.
            const int p = __builtin_ctzll(zeros);
            bits += p - k - run;
            if (bits > 32) reader.Skip(32);
            reader.Skip(bits > 32 ? bits - 32 : bits);
            nonzero |= std::uint64_t(1) << p;
            k = p + 1;
            continue;
          }
        }
        const std::int32_t fast = ac.FastSymbol(reader.Peek());
        int run, size;
        bool negative = false;
        // A new coefficient with its sign in one look, most of the time.
        if (fast && !(fast & (THuffmanCode::kEndOfBlock | THuffmanCode::kSixteenZeros))) {
          reader.Skip(fast & 0xFF);
          const int value = fast >> 16;
          if (value != 1 && value != -1) return false;
          run = (fast >> 8) & 15;
          size = 1;
          negative = value < 0;
        } else {
          const THuffmanCode::TDecoded d = ac.Decode(reader.Peek());
          if (!d.length) return false;
          reader.Skip(d.length);
          run = d.symbol >> 4;
          size = d.symbol & 15;
          if (size) {
            if (size != 1) return false;
            negative = Bits(reader, 1) == 0;
          } else if (run != 15) {
            state.endOfBandRun = (1u << run) + Bits(reader, run);
            break;
          }
        }
        // Past `run` zero coefficients, correcting the nonzero ones on the
        // way, to the zero one where the new one goes (or that ends a run
        // of sixteen).
        std::uint64_t zeros = ~nonzero & band & From(k);
        for (int i = 0; i < run && zeros; ++i) zeros &= zeros - 1;
        const int p = zeros ? __builtin_ctzll(zeros) : Se + 1;
        Correct(reader, coefficients, nonzero & From(k) & ~From(p));
        if (size) {
          if (p > Se) return false;
          if (coefficients)
            coefficients[kZigzagToNatural[std::size_t(p)]] = JCOEF(negative ? -(1 << header_.Al) : 1 << header_.Al);
          nonzero |= std::uint64_t(1) << p;
        }
        k = p + 1;
      }
    }
    if (state.endOfBandRun) {
      Correct(reader, coefficients, nonzero & band & From(k));
      --state.endOfBandRun;
    }
    block.nonzero = nonzero;
    return true;
  }

  // A correction bit for each coefficient of `corrected` (zigzag
  // positions), in order: read past, or, in a kept block, a set bit adds
  // 1 << Al to the magnitude (when that bit is clear, as libjpeg checks),
  // without a branch on the bit.
  [[gnu::always_inline]] void Correct(TBitReader& reader, JCOEF* coefficients, std::uint64_t corrected) const {
    if (!corrected) return;
    if (!coefficients) {
      const int n = CountBits(corrected);
      if (n > 32) reader.Skip(32);
      reader.Skip(n > 32 ? n - 32 : n);
      return;
    }
    const int Al = header_.Al;
    std::uint32_t bits = reader.Peek();
    int used = 0;
    for (; corrected; corrected &= corrected - 1, bits <<= 1, ++used) {
      if (used == 24) {
        reader.Skip(24);
        bits = reader.Peek();
        used = 0;
      }
      JCOEF& coefficient = coefficients[kZigzagToNatural[std::size_t(__builtin_ctzll(corrected))]];
      const int value = coefficient, sign = value >> 31;
      const int add = int(bits >> 31 & ~unsigned(value >> Al) & 1) << Al;
      coefficient = JCOEF(value + ((add ^ sign) - sign));
    }
    reader.Skip(used);
  }

  // For reading past a refinement: what the first kPairBits bits hold
  // when they start with a new coefficient and its sign (a symbol of size
  // 1): its bits (bits 0 to 3) and run of zeros (4 to 7); kPairOfTwo when a
  // second one follows in them, with the two's bits (8 to 11) and its run
  // (12 to 15). 0 otherwise.
  static constexpr int kPairBits = 12;
  static constexpr std::uint32_t kPairOfTwo = 1u << 16;
  void MakePairs() {
    pairs_.assign(std::size_t(1) << kPairBits, 0);
    // A new coefficient's symbol and sign at the start of `bits`: its length, its run.
    auto single = [&](std::uint32_t bits, int& length, int& run) {
      const std::int32_t fast = ac_->FastSymbol(bits);
      if (!fast || (fast & (THuffmanCode::kEndOfBlock | THuffmanCode::kSixteenZeros)) || ((fast >> 16) + 1) & ~2)
        return false;
      length = fast & 0xFF;
      run = (fast >> 8) & 15;
      return true;
    };
    for (std::uint32_t prefix = 0; prefix < pairs_.size(); ++prefix) {
      const std::uint32_t bits = prefix << (32 - kPairBits);
      int length, run, length2, run2;
      if (!single(bits, length, run) || length > kPairBits) continue;
      pairs_[prefix] = std::uint32_t(run << 4 | length);
      if (single(bits << length, length2, run2) && length + length2 <= kPairBits)
        pairs_[prefix] |= kPairOfTwo | std::uint32_t(run2 << 12 | (length + length2) << 8);
    }
  }

  const TScanHeader& header_;
  std::vector<const THuffmanCode*> dc_;
  const THuffmanCode* ac_;
  std::vector<std::uint32_t> pairs_;
};

// Where the blocks of each unit of a scan lie in the picture: unit by unit
// along the rows of MCUs without a division per block.
class TUnitWalk {
 public:
  TUnitWalk(const TMcuLayout& layout, TProgressiveImage& image) : layout_(layout) {
    for (const TMcuLayout::TSlot& slot : layout.slots)
      slots_.push_back({&image.components[std::size_t(slot.component)], slot.scanIndex, slot.dx, slot.dy, slot.h, slot.v});
  }
  void Seek(std::size_t unit) {
    column_ = int(unit % std::size_t(layout_.columns));
    row_ = int(unit / std::size_t(layout_.columns));
  }
  void Next() {
    if (++column_ == layout_.columns) {
      column_ = 0;
      ++row_;
    }
  }
  // Each block of the unit with its scan component index.
  template <class TEach>
  [[gnu::always_inline]] bool ForEachBlock(TEach&& each) {
    for (const TSlot& s : slots_) {
      const int row = row_ * s.v + s.dy, column = column_ * s.h + s.dx;
      TProgressiveComponent& c = *s.component;
      const std::size_t index = c.Index(row, column);
      const std::uint32_t kept = c.kept[index];
      if (!each(std::size_t(s.scanIndex),
                TScanBlock{kept ? &c.blocks[std::size_t(kept - 1) * 64] : nullptr, c.nonzero[index], c.dc[index]}))
        return false;
    }
    return true;
  }

 private:
  struct TSlot {
    TProgressiveComponent* component;
    int scanIndex, dx, dy, h, v;
  };
  const TMcuLayout& layout_;
  std::vector<TSlot> slots_;
  int column_ = 0, row_ = 0;
};

// Units [from, to) of an AC scan (one component's blocks) of an interval
// ending at unit `end`, from `cursor` on: the blocks not kept read past row
// by row, the kept ones decoded. Where it stops short of the end, the
// place it stopped at is noted as a unit's start. False as
// DecodeProgressiveScan.
template <bool kRefinement>
bool ReadAcUnits(const TScanDecoder<false, kRefinement>& decoder, const TAcSkipTable& skip, const TEntropyData& data,
                 const TUnstuffedData& bytes, const TMcuLayout& layout, TProgressiveImage& image, std::size_t from,
                 std::size_t to, std::size_t end, TScanPositions* positions, TAcSkipCursor& cursor) {
  const TScanHeader& h = decoder.Header();
  TProgressiveComponent& c = image.components[std::size_t(layout.slots[0].component)];
  const std::size_t columns = std::size_t(layout.columns);
  for (std::size_t u = from; u < to;) {
    const int row = int(u / columns), column = int(u % columns);
    const std::size_t rowEnd = std::min(to, (std::size_t(row) + 1) * columns);
    const std::size_t index = c.Index(row, column);
    std::uint32_t* starts = positions ? &positions->starts[u] : nullptr;
    std::uint8_t* fresh = positions ? &positions->fresh[u] : nullptr;
    const TAcSkipBlocks blocks{&c.nonzero[index], &c.kept[index], rowEnd - u, starts, fresh};
    const std::ptrdiff_t read = kRefinement ? SkipAcRefinementBlocks(skip, {h.Ss, h.Se}, bytes, blocks, cursor)
                                            : SkipAcFirstBlocks(skip, {h.Ss, h.Se}, bytes, blocks, cursor);
    // Past the data it reads zeros: a header claiming a large picture
    // over a few bytes is refused here, not after every unit.
    if (read < 0 || cursor.position > data.Bits()) return false;
    u += std::size_t(read);
    if (u == rowEnd) continue;
    // A kept block.
    if (positions) {
      positions->starts[u] = std::uint32_t(cursor.position);
      positions->fresh[u] = cursor.endOfBandRun == 0;
    }
    TBitReader reader(data, cursor.position);
    TScanState state;
    state.endOfBandRun = cursor.endOfBandRun;
    const std::size_t at = index + std::size_t(read);
    const TScanBlock block{&c.blocks[std::size_t(c.kept[at] - 1) * 64], c.nonzero[at], c.dc[at]};
    if (!decoder.Block(reader, state, 0, block) || reader.Position() > data.Bits()) return false;
    cursor = {reader.Position(), state.endOfBandRun};
    ++u;
  }
  if (to < end) {
    if (positions) {
      positions->starts[to] = std::uint32_t(cursor.position);
      positions->fresh[to] = cursor.endOfBandRun == 0;
    }
    return true;
  }
  // Whole bytes left over that libjpeg would warn of.
  if (data.Size() > (cursor.position + 7) / 8) return false;
  if (positions) positions->ends.push_back(std::uint32_t(cursor.position));
  return true;
}

// Units [from, to) of a DC scan of an interval ending at unit `end`, from
// `state` and data bit `position` on, as ReadAcUnits.
template <bool kRefinement>
bool ReadDcUnits(const TScanDecoder<true, kRefinement>& decoder, const TEntropyData& data, const TMcuLayout& layout,
                 TProgressiveImage& image, std::size_t from, std::size_t to, std::size_t end,
                 TScanPositions* positions, TScanState& state, std::size_t& position) {
  TBitReader reader(data, position);
  TUnitWalk walk(layout, image);
  walk.Seek(from);
  for (std::size_t mcu = from; mcu < to; ++mcu, walk.Next()) {
    if (positions) {
      positions->starts[mcu] = std::uint32_t(reader.Position());
      positions->fresh[mcu] = 1;
    }
    const bool read = walk.ForEachBlock(
        [&](std::size_t index, const TScanBlock& block) { return decoder.Block(reader, state, index, block); });
    // Past the data it reads zeros: a header claiming a large picture
    // over a few bytes is refused here, not after every unit.
    if (!read || reader.Position() > data.Bits()) return false;
  }
  position = reader.Position();
  if (to < end) {
    if (positions) {
      positions->starts[to] = std::uint32_t(position);
      positions->fresh[to] = 1;
    }
    return true;
  }
  // Whole bytes left over that libjpeg would warn of.
  if (data.Size() > (position + 7) / 8) return false;
  if (positions) positions->ends.push_back(std::uint32_t(position));
  return true;
}

// DecodeProgressiveScan for one kind of scan.
template <bool kDc, bool kRefinement>
bool DecodeScanOfKind(std::span<const std::uint8_t> file, const TJpegScan& scan, const TScanHeader& header,
                      std::vector<const THuffmanCode*> dc, const THuffmanCode* ac, const TMcuLayout& layout,
                      unsigned restartInterval, TProgressiveImage& image, TScanPositions* positions,
                      const std::vector<bool>* intervalsToRead) {
  const TScanDecoder<kDc, kRefinement> decoder(header, std::move(dc), ac);
  if (positions) {
    *positions = {};
    positions->starts = TZeroedArray<std::uint32_t>(layout.Count());
    positions->fresh = TZeroedArray<std::uint8_t>(layout.Count());
    positions->ends.reserve(scan.intervals.size());
  }
  std::optional<TAcSkipTable> skip;
  if constexpr (!kDc) skip.emplace(*ac, kRefinement);
  std::size_t mcu = 0;
  for (std::size_t interval = 0; interval < scan.intervals.size(); ++interval) {
    const std::size_t end = restartInterval ? std::min(mcu + restartInterval, layout.Count()) : layout.Count();
    if (intervalsToRead && !(*intervalsToRead)[interval]) {
      if (positions) positions->ends.push_back(0);
      mcu = end;
      continue;
    }
    const TJpegInterval& span = scan.intervals[interval];
    const TEntropyData data(file.subspan(span.begin, span.end - span.begin));
    // Positions are kept in 32 bits.
    if (positions && data.Bits() >= (std::size_t(1) << 32) - 64) return false;
    if constexpr (!kDc) {
      TAcSkipCursor cursor;
      if (!ReadAcUnits(decoder, *skip, data, TUnstuffedData(data), layout, image, mcu, end, end, positions, cursor))
        return false;
      mcu = end;
      continue;
    }
    if constexpr (kDc) {
      TScanState state;
      std::size_t position = 0;
      if (!ReadDcUnits(decoder, data, layout, image, mcu, end, end, positions, state, position)) return false;
      mcu = end;
    }
  }
  return true;
}

// The scan script as libjpeg holds it: a refinement follows the scan it
// refines by one bit, an AC scan comes after its component's DC, and every
// coefficient ends refined to its last bit (else libjpeg smooths the
// blocks, which the repair does not do).
class TProgression {
 public:
  explicit TProgression(std::size_t components) : bits_(components) {
    for (auto& c : bits_) c.fill(-1);
  }
  bool Take(const TScanHeader& h) {
    for (int c : h.components) {
      std::array<int, 64>& bits = bits_[std::size_t(c)];
      if (h.Ss > 0 && bits[0] < 0) return false;
      for (int k = h.Ss; k <= h.Se; ++k) {
        const int had = bits[std::size_t(k)];
        if (h.IsRefinement() ? (had != h.Ah || h.Al != h.Ah - 1) : had >= 0) return false;
        bits[std::size_t(k)] = h.Al;
      }
    }
    return true;
  }
  bool Finished() const {
    for (const auto& c : bits_)
      for (int b : c)
        if (b != 0) return false;
    return true;
  }

 private:
  std::vector<std::array<int, 64>> bits_;
};

// A DC scan without restart markers read on from where it stopped to unit `to`.
bool ReadDcScanTo(std::span<const std::uint8_t> file, const TJpegStructure& structure, TProgressiveScan& scan,
                  std::size_t s, TProgressiveImage& image, std::size_t to) {
  if (scan.readTo >= to) return true;
  const TScanHeader& h = scan.header;
  const TJpegInterval& span = structure.scans[s].intervals[0];
  const TEntropyData data(file.subspan(span.begin, span.end - span.begin));
  TScanState state;
  state.predictors = scan.predictors;
  bool read;
  if (h.IsRefinement()) {
    const TScanDecoder<true, true> decoder(h, {}, nullptr);
    read = ReadDcUnits(decoder, data, scan.layout, image, scan.readTo, to, scan.layout.Count(), &scan.positions, state,
                       scan.resume.position);
  } else {
    std::vector<const THuffmanCode*> dc;
    for (int number : h.dcTables)
      if (!dc.emplace_back(scan.tables->Dc(number))) return false;
    const TScanDecoder<true, false> decoder(h, std::move(dc), nullptr);
    read = ReadDcUnits(decoder, data, scan.layout, image, scan.readTo, to, scan.layout.Count(), &scan.positions, state,
                       scan.resume.position);
  }
  if (!read) return false;
  scan.predictors = state.predictors;
  scan.readTo = to;
  scan.whole = to == scan.layout.Count();
  return true;
}

// The units of a scan of one component up to the windows' last block.
std::size_t WindowsEnd(const TJpegFrame& frame, int component, std::span<const TIMcuRect> windows) {
  const TJpegComponent& c = frame.components[std::size_t(component)];
  std::size_t end = 0;
  for (const TIMcuRect& w : windows) {
    const int bottom = std::min(w.Bottom() * c.v, c.heightInBlocks), right = std::min(w.Right() * c.h, c.widthInBlocks);
    if (bottom > w.row * c.v && right > w.column * c.h)
      end = std::max(end, std::size_t(bottom - 1) * std::size_t(c.widthInBlocks) + std::size_t(right));
  }
  return end;
}

// The intervals of a scan that hold a block of the windows.
std::vector<bool> IntervalsHolding(const TProgressiveScan& scan, const TJpegFrame& frame,
                                   std::span<const TIMcuRect> windows) {
  const TMcuLayout& layout = scan.layout;
  const std::size_t restart = scan.restartInterval;
  if (restart == 0) return {true};
  std::vector<bool> holding((layout.Count() + restart - 1) / restart, false);
  const TJpegComponent& single = frame.components[std::size_t(layout.slots[0].component)];
  for (const TIMcuRect& w : windows) {
    int left = w.column, top = w.row, right = w.Right(), bottom = w.Bottom();
    if (!layout.interleaved) {
      left *= single.h;
      top *= single.v;
      right = std::min(right * single.h, layout.columns);
      bottom = std::min(bottom * single.v, layout.rows);
    }
    for (int row = top; row < bottom && left < right; ++row) {
      const std::size_t first = std::size_t(row) * std::size_t(layout.columns);
      for (std::size_t i = (first + std::size_t(left)) / restart; i <= (first + std::size_t(right) - 1) / restart; ++i)
        holding[i] = true;
    }
  }
  return holding;
}

}  // namespace

bool ReadScanHeader(std::span<const std::uint8_t> sos, const TJpegFrame& frame, TScanHeader& header) {
  header = {};
  if (sos.size() < 5) return false;
  const std::size_t count = sos[4];
  if (count == 0 || count > 4 || sos.size() < 5 + 2 * count + 3) return false;
  for (std::size_t i = 0; i < count; ++i) {
    int index = -1;
    for (std::size_t c = 0; c < frame.components.size(); ++c)
      if (frame.components[c].id == sos[5 + 2 * i]) index = int(c);
    if (index < 0 || std::find(header.components.begin(), header.components.end(), index) != header.components.end())
      return false;
    header.components.push_back(index);
    header.dcTables.push_back(sos[6 + 2 * i] >> 4);
    header.acTables.push_back(sos[6 + 2 * i] & 15);
  }
  const std::size_t p = 5 + 2 * count;
  header.Ss = sos[p];
  header.Se = sos[p + 1];
  header.Ah = sos[p + 2] >> 4;
  header.Al = sos[p + 2] & 15;
  // The rules libjpeg holds a progressive scan to.
  if (header.Al > 13 || header.Ah > 13) return false;
  if (header.IsDc()) return header.Se == 0;
  return header.Se >= header.Ss && header.Se <= 63 && count == 1;
}

bool THuffmanTables::Define(std::span<const std::uint8_t> payload) {
  for (std::size_t p = 0; p < payload.size();) {
    if (payload.size() - p < 17) return false;
    const int tableClass = payload[p] >> 4, number = payload[p] & 15;
    if (tableClass > 1 || number > 3) return false;
    JHUFF_TBL table{};
    std::size_t count = 0;
    for (int length = 1; length <= 16; ++length) {
      table.bits[length] = payload[p + std::size_t(length)];
      count += table.bits[length];
    }
    p += 17;
    if (count > 256 || payload.size() - p < count) return false;
    std::copy_n(payload.begin() + std::ptrdiff_t(p), count, table.huffval);
    p += count;
    const std::size_t slot = std::size_t(tableClass * 4 + number);
    defined_[slot] = codes_[slot].Assign(table);
    definitions_[slot].assign(payload.begin() + std::ptrdiff_t(p - 17 - count), payload.begin() + std::ptrdiff_t(p));
  }
  return true;
}

bool DecodeProgressiveScan(std::span<const std::uint8_t> file, const TJpegScan& scan, const TScanHeader& header,
                           const THuffmanTables& tables, const TJpegFrame& frame, unsigned restartInterval,
                           TProgressiveImage& image, TScanPositions* positions,
                           const std::vector<bool>* intervalsToRead) {
  std::vector<const THuffmanCode*> dc;
  const THuffmanCode* ac = nullptr;
  for (std::size_t i = 0; i < header.components.size(); ++i) {
    if (header.IsDc() && !header.IsRefinement()) {
      dc.push_back(tables.Dc(header.dcTables[i]));
      if (!dc.back()) return false;
    }
    if (!header.IsDc() && !(ac = tables.Ac(header.acTables[i]))) return false;
  }
  const TMcuLayout layout = MakeMcuLayout(frame, header.components);
  const std::size_t intervals = restartInterval ? (layout.Count() + restartInterval - 1) / restartInterval : 1;
  if (scan.intervals.size() != intervals) return false;
  auto decode = [&](auto dcScan, auto refinement) {
    return DecodeScanOfKind<decltype(dcScan)::value, decltype(refinement)::value>(
        file, scan, header, dc, ac, layout, restartInterval, image, positions, intervalsToRead);
  };
  using Yes = std::true_type;
  using No = std::false_type;
  if (header.IsDc()) return header.IsRefinement() ? decode(Yes(), Yes()) : decode(Yes(), No());
  return header.IsRefinement() ? decode(No(), Yes()) : decode(No(), No());
}

int ScanView(const TScanHeader& header, int k, int value) {
  if (k == 0) return header.IsRefinement() ? (value >> header.Al) & 1 : value >> header.Al;
  const int magnitude = std::abs(value) >> header.Al;
  return value < 0 ? -magnitude : magnitude;
}

bool TProgressiveEncoder::Symbol(const THuffmanCode* code, int symbol) {
  if (counts_) {
    ++(*counts_)[code][std::size_t(symbol)];
    return true;
  }
  if (!code->Has(std::uint8_t(symbol))) return false;
  writer_.Put(code->Code(std::uint8_t(symbol)), code->Size(std::uint8_t(symbol)));
  return true;
}

// The end-of-band run waiting, then the correction bits of its blocks.
bool TProgressiveEncoder::FlushRun() {
  if (endOfBandRun_ == 0) return true;
  const int bits = 31 - __builtin_clz(endOfBandRun_);
  if (!Symbol(ac_[0], bits << 4)) return false;
  if (bits) writer_.Put(endOfBandRun_ & ((1u << bits) - 1), bits);
  endOfBandRun_ = 0;
  for (std::uint8_t bit : runBits_) writer_.Put(bit, 1);
  runBits_.clear();
  return true;
}

bool TProgressiveEncoder::Block(std::size_t index, const JCOEF* block) {
  if (!header_.IsDc()) return header_.IsRefinement() ? AcRefine(block) : AcFirst(block);
  if (header_.IsRefinement()) {
    writer_.Put(std::uint32_t(ScanView(header_, 0, block[0])), 1);
    return true;
  }
  const int value = ScanView(header_, 0, block[0]);
  const int difference = value - predictors_[index];
  predictors_[index] = value;
  const int size = BitLength(difference);
  if (size > 11 || !Symbol(dc_[index], size)) return false;
  if (size) writer_.Put(ValueBits(difference, size), size);
  return true;
}

bool TProgressiveEncoder::AcFirst(const JCOEF* block) {
  int run = 0;
  bool sent = false;
  for (int k = header_.Ss; k <= header_.Se; ++k) {
    const int value = ScanView(header_, k, block[kZigzagToNatural[std::size_t(k)]]);
    if (value == 0) {
      ++run;
      continue;
    }
    sent = true;
    if (!FlushRun()) return false;
    for (; run > 15; run -= 16)
      if (!Symbol(ac_[0], 0xF0)) return false;
    const int size = BitLength(value);
    if (size > 10 || !Symbol(ac_[0], run << 4 | size)) return false;
    writer_.Put(ValueBits(value, size), size);
    run = 0;
  }
  if (sent && run > 16) {
    ++zeroRunPlaces_;
    if (zeroRunsToPut_ > 0) {
      --zeroRunsToPut_;
      if (!Symbol(ac_[0], 0xF0)) return false;
    }
  }
  if (run > 0 && ++endOfBandRun_ == 0x7FFF) return FlushRun();
  return true;
}

// As libjpeg codes a refinement: correction bits of coefficients already
// nonzero wait until the next symbol (or the end-of-band run) is sent.
bool TProgressiveEncoder::AcRefine(const JCOEF* block) {
  std::array<int, 64> magnitude{};
  int lastNew = -1;  // the last coefficient that becomes nonzero here
  for (int k = header_.Ss; k <= header_.Se; ++k) {
    magnitude[std::size_t(k)] = std::abs(int(block[kZigzagToNatural[std::size_t(k)]])) >> header_.Al;
    if (magnitude[std::size_t(k)] == 1) lastNew = k;
  }
  std::vector<std::uint8_t> pending;  // this block's correction bits
  int run = 0;
  for (int k = header_.Ss; k <= header_.Se; ++k) {
    const int m = magnitude[std::size_t(k)];
    if (m == 0) {
      ++run;
      continue;
    }
    for (; run > 15 && k <= lastNew; run -= 16) {
      if (!FlushRun() || !Symbol(ac_[0], 0xF0)) return false;
      for (std::uint8_t bit : pending) writer_.Put(bit, 1);
      pending.clear();
    }
    if (m > 1) {
      pending.push_back(std::uint8_t(m & 1));
      continue;
    }
    if (!FlushRun() || !Symbol(ac_[0], run << 4 | 1)) return false;
    writer_.Put(block[kZigzagToNatural[std::size_t(k)]] < 0 ? 0 : 1, 1);
    for (std::uint8_t bit : pending) writer_.Put(bit, 1);
    pending.clear();
    run = 0;
  }
  if (lastNew >= 0 && run > 16) {
    ++zeroRunPlaces_;
    if (zeroRunsToPut_ > 0) {
      --zeroRunsToPut_;
      // Past sixteen zeros, with the correction bits of the coefficients between.
      if (!Symbol(ac_[0], 0xF0)) return false;
      std::size_t passed = 0;
      for (int k = lastNew + 1, zeros = 0; zeros < 16; ++k) {
        if (magnitude[std::size_t(k)] == 0) ++zeros;
        else ++passed;
      }
      for (std::size_t i = 0; i < passed; ++i) writer_.Put(pending[i], 1);
      pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(passed));
    }
  }
  if (run > 0 || !pending.empty()) {
    ++endOfBandRun_;
    runBits_.insert(runBits_.end(), pending.begin(), pending.end());
    // libjpeg's limits: a run symbol's range, and its buffer of correction bits.
    if (endOfBandRun_ == 0x7FFF || runBits_.size() > 1000 - 64 + 1) return FlushRun();
  }
  return true;
}

bool ReadProgressiveScans(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                          const TJpegFrame& frame, TProgressiveImage& image, std::vector<TProgressiveScan>& scans,
                          std::span<const TIMcuRect> windows) {
  // Only intervals that hold a block of the windows are read when the AC
  // scans of each component share one restart interval: a refinement then
  // finds the blocks of its intervals read by the scans before it (DC
  // refinements need nothing of them).
  bool someIntervals = !windows.empty();
  // A component whose AC scans all lack restart markers: each may stop
  // short, the refinements reading on after the scans they need.
  std::array<bool, 256> mayStop;
  mayStop.fill(true);
  bool dcMayStop = true;  // no DC scan has restart markers
  {
    unsigned interval = 0;
    std::array<unsigned, 256> acInterval{};  // by component id; 0: no AC scan yet
    for (const TJpegSegment& segment : structure.segments) {
      const std::span<const std::uint8_t> bytes = segment.Bytes(file);
      if (segment.marker == kMarkerDri && bytes.size() == 6) interval = unsigned(bytes[4]) << 8 | bytes[5];
      if (segment.marker != kMarkerSos || bytes.size() < 6) continue;
      const std::size_t count = bytes[4];
      if (bytes.size() < 5 + 2 * count + 3) continue;
      if (bytes[5 + 2 * count] == 0) {  // a DC scan
        dcMayStop = dcMayStop && interval == 0;
        continue;
      }
      for (std::size_t i = 0; i < count; ++i) {
        unsigned& shared = acInterval[bytes[5 + 2 * i]];
        someIntervals = someIntervals && interval != 0 && (shared == 0 || shared == interval);
        shared = interval;
        mayStop[bytes[5 + 2 * i]] = mayStop[bytes[5 + 2 * i]] && interval == 0;
      }
    }
  }
  auto tables = std::make_shared<THuffmanTables>();
  unsigned restartInterval = 0;
  TProgression progression(frame.components.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < structure.segments.size(); ++i) {
    const TJpegSegment& segment = structure.segments[i];
    const std::span<const std::uint8_t> bytes = segment.Bytes(file);
    if (bytes.size() < 4) continue;
    const std::span<const std::uint8_t> payload = bytes.subspan(4);
    if (segment.marker == kMarkerDqt && next > 0) return false;  // tables latched otherwise
    if (segment.marker == kMarkerDht) {
      auto changed = std::make_shared<THuffmanTables>(*tables);
      if (!changed->Define(payload)) return false;
      tables = std::move(changed);
    }
    if (segment.marker == kMarkerDri) {
      if (payload.size() != 2) return false;
      restartInterval = unsigned(payload[0]) << 8 | payload[1];
    }
    if (segment.marker != kMarkerSos) continue;
    if (next >= structure.scans.size() || structure.scans[next].header != i) return false;
    TProgressiveScan scan;
    if (!ReadScanHeader(bytes, frame, scan.header) || !progression.Take(scan.header)) return false;
    scan.tables = tables;
    scan.restartInterval = restartInterval;
    scan.layout = MakeMcuLayout(frame, scan.header.components);
    const TJpegScan& where = structure.scans[next];
    if (!windows.empty() && !scan.header.IsDc() && restartInterval == 0 &&
        mayStop[std::size_t(frame.components[std::size_t(scan.header.components[0])].id)]) {
      // Read past the windows only as far as the repair needs.
      const TJpegInterval& span = where.intervals[0];
      if (where.intervals.size() != 1 || !tables->Ac(scan.header.acTables[0]) ||
          span.end - span.begin >= (std::size_t(1) << 29) - 8)  // positions are kept in 32 bits
        return false;
      scan.whole = false;
      scan.positions.starts = TZeroedArray<std::uint32_t>(scan.layout.Count());
      scan.positions.fresh = TZeroedArray<std::uint8_t>(scan.layout.Count());
      const std::size_t to = WindowsEnd(frame, scan.header.components[0], windows);
      scans.push_back(std::move(scan));
      if (!ReadScanFurther(file, structure, scans, next, image, to)) return false;
      ++next;
      continue;
    }
    if (!windows.empty() && scan.header.IsDc() && restartInterval == 0 && dcMayStop) {
      // Read to the end of the iMCU row after the windows' last: every DC
      // scan as far, a refinement after the scan it refines.
      if (where.intervals.size() != 1 || where.intervals[0].end - where.intervals[0].begin >= (std::size_t(1) << 29) - 8)
        return false;
      scan.whole = false;
      scan.positions.starts = TZeroedArray<std::uint32_t>(scan.layout.Count());
      scan.positions.fresh = TZeroedArray<std::uint8_t>(scan.layout.Count());
      int rows = 0;
      for (const TIMcuRect& w : windows) rows = std::max(rows, std::min(w.Bottom() + 1, frame.IMcuRows()));
      const TJpegComponent& c = frame.components[std::size_t(scan.header.components[0])];
      const std::size_t to = std::size_t(scan.layout.interleaved ? rows : std::min(rows * c.v, c.heightInBlocks)) *
                             std::size_t(scan.layout.columns);
      scans.push_back(std::move(scan));
      if (!ReadDcScanTo(file, structure, scans[next], next, image, to)) return false;
      ++next;
      continue;
    }
    const bool some = someIntervals;
    scan.whole = !some;
    const std::vector<bool> toRead = some ? IntervalsHolding(scan, frame, windows) : std::vector<bool>();
    if (some && toRead.size() != where.intervals.size()) return false;
    if (!DecodeProgressiveScan(file, where, scan.header, *tables, frame, restartInterval, image, &scan.positions,
                               some ? &toRead : nullptr))
      return false;
    scan.readTo = scan.layout.Count();
    scans.push_back(std::move(scan));
    ++next;
  }
  return next == structure.scans.size() && progression.Finished();
}

bool ReadScanFurther(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                     std::vector<TProgressiveScan>& scans, std::size_t s, TProgressiveImage& image, std::size_t to) {
  TProgressiveScan& scan = scans[s];
  const std::size_t count = scan.layout.Count();
  to = std::min(to, count);
  if (scan.readTo >= to) return true;
  if (scan.header.IsDc()) {
    for (std::size_t e = 0; e < scans.size(); ++e)
      if (scans[e].header.IsDc() && !ReadDcScanTo(file, structure, scans[e], e, image, scans[e].layout.Count()))
        return false;
    return true;
  }
  const TScanHeader& h = scan.header;
  const THuffmanCode* ac = scan.tables->Ac(h.acTables[0]);
  const TJpegInterval& span = structure.scans[s].intervals[0];
  const TEntropyData data(file.subspan(span.begin, span.end - span.begin));
  const TUnstuffedData bytes(data);
  const TAcSkipTable skip(*ac, h.IsRefinement());
  const TScanDecoder<false, false> first(h, {}, ac);
  std::optional<TScanDecoder<false, true>> refine;
  if (h.IsRefinement()) refine.emplace(h, std::vector<const THuffmanCode*>(), ac);
  while (scan.readTo < to) {
    if (h.IsRefinement())
      for (std::size_t e = 0; e < s; ++e)
        if (!scans[e].header.IsDc() && scans[e].header.components[0] == h.components[0] &&
            !ReadScanFurther(file, structure, scans, e, image, to))
          return false;
    if (!(refine ? ReadAcUnits(*refine, skip, data, bytes, scan.layout, image, scan.readTo, to, count,
                               &scan.positions, scan.resume)
                 : ReadAcUnits(first, skip, data, bytes, scan.layout, image, scan.readTo, to, count, &scan.positions,
                               scan.resume)))
      return false;
    scan.readTo = to;
    to = std::min(count, to + scan.resume.endOfBandRun);  // on through the run going on
  }
  scan.whole = scan.readTo == count;
  return true;
}

bool KeepBlocks(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                std::vector<TProgressiveScan>& scans, TProgressiveImage& image,
                std::span<const TBlockPlace> blocks) {
  // Scans stopped short of a block read on past it, while it is read past
  // (the DC scans too: Keep takes the block's DC as read).
  for (const TBlockPlace& b : blocks)
    for (std::size_t s = 0; s < scans.size(); ++s) {
      const TProgressiveScan& scan = scans[s];
      const std::vector<int>& components = scan.header.components;
      if (scan.header.IsDc() && std::find(components.begin(), components.end(), b.component) != components.end() &&
          scan.readTo < scan.layout.Count() &&
          (scan.layout.interleaved || (b.row < scan.layout.rows && b.column < scan.layout.columns)) &&
          scan.layout.McuOf(b.component, b.row, b.column) >= scan.readTo &&
          !ReadScanFurther(file, structure, scans, s, image, scan.layout.Count()))
        return false;
      if (scan.header.IsDc() || scan.header.components[0] != b.component || b.row >= scan.layout.rows ||
          b.column >= scan.layout.columns)
        continue;
      const std::size_t unit = std::size_t(b.row) * std::size_t(scan.layout.columns) + std::size_t(b.column);
      if (!ReadScanFurther(file, structure, scans, s, image, unit + 1)) return false;
    }
  std::vector<TBlockPlace> added;
  for (const TBlockPlace& b : blocks) {
    TProgressiveComponent& c = image.components[std::size_t(b.component)];
    if (c.Kept(b.row, b.column)) continue;
    c.Keep(b.row, b.column);
    added.push_back(b);
  }
  if (added.empty()) return true;
  // Scan after scan, as a refinement reads what the scans before left.
  for (std::size_t s = 0; s < scans.size(); ++s) {
    const TProgressiveScan& scan = scans[s];
    const TScanHeader& h = scan.header;
    if (h.IsDc()) continue;  // the DC came with Keep
    const int component = h.components[0];
    const THuffmanCode* ac = scan.tables->Ac(h.acTables[0]);
    const TScanDecoder<false, false> first(h, {}, ac);
    const TScanDecoder<false, true> refine(h, {}, ac);
    std::map<std::size_t, TEntropyData> data;  // by interval, made once
    for (const TBlockPlace& b : added) {
      if (b.component != component || b.row >= scan.layout.rows || b.column >= scan.layout.columns) continue;
      const std::size_t unit = std::size_t(b.row) * std::size_t(scan.layout.columns) + std::size_t(b.column);
      const std::size_t interval = scan.IntervalOf(unit);
      if (scan.restartInterval && scan.positions.ends[interval] == 0) return false;  // not read
      auto [found, made] = data.try_emplace(interval);
      if (made) {
        const TJpegInterval& span = structure.scans[s].intervals[interval];
        found->second = TEntropyData(file.subspan(span.begin, span.end - span.begin));
      }
      TBitReader reader(found->second, scan.positions.starts[unit]);
      // Within an end-of-band run, the block takes only its correction bits.
      TScanState state;
      state.endOfBandRun = scan.positions.fresh[unit] ? 0 : 1;
      JCOEF* coefficients = image.components[std::size_t(component)].Block(b.row, b.column);
      std::uint64_t nonzero = 0;
      for (int k = 1; k < 64; ++k) nonzero |= std::uint64_t(coefficients[kZigzagToNatural[std::size_t(k)]] != 0) << k;
      JCOEF dc = coefficients[0];
      const TScanBlock block{coefficients, nonzero, dc};
      if (!(h.IsRefinement() ? refine.Block(reader, state, 0, block) : first.Block(reader, state, 0, block))) return false;
    }
  }
  return true;
}

}  // namespace glintmend
