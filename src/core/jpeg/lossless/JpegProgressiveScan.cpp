#include "core/jpeg/lossless/JpegProgressiveScan.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ctime>
#include <cstdio>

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

// Reads one kind of scan block by block. Each block comes with the mask of
// its AC coefficients already nonzero, in zigzag order (bit k for
// coefficient k), which AC scans keep up to date: a refinement finds its
// zero runs and reads its correction bits through it, a stretch at a time.
template <bool kDc, bool kRefinement>
class TScanDecoder {
 public:
  TScanDecoder(const TScanHeader& header, std::vector<const THuffmanCode*> dc, const THuffmanCode* ac)
      : header_(header), dc_(std::move(dc)), ac_(ac) {}

  // One block of scan component `index`: `block` holds what the scans
  // before left, 64 coefficients in natural order.
  bool Block(TBitReader& reader, TScanState& state, std::size_t index, JCOEF* block, std::uint64_t& nonzero) const {
    if constexpr (kDc) return kRefinement ? DcRefine(reader, block) : DcFirst(reader, state, index, block);
    else return kRefinement ? AcRefine(reader, state, block, nonzero) : AcFirst(reader, state, block, nonzero);
  }

 private:
  static std::uint32_t Bits(TBitReader& reader, int count) {
    if (count == 0) return 0;
    const std::uint32_t value = reader.Peek() >> (32 - count);
    reader.Skip(count);
    return value;
  }

  bool DcFirst(TBitReader& reader, TScanState& state, std::size_t index, JCOEF* block) const {
    const THuffmanCode::TDecoded d = dc_[index]->Decode(reader.Peek());
    if (!d.length || d.symbol > 11) return false;
    reader.Skip(d.length);
    int& predictor = state.predictors[index];
    if (d.symbol) predictor += ExtendValue(Bits(reader, d.symbol), d.symbol);
    const int value = predictor * (1 << header_.Al);
    if (value > (1 << kMaxBits) || value < -(1 << kMaxBits)) return false;
    block[0] = JCOEF(value);
    return true;
  }

  bool DcRefine(TBitReader& reader, JCOEF* block) const {
    if (Bits(reader, 1)) block[0] = JCOEF(block[0] | (1 << header_.Al));
    return true;
  }

  bool AcFirst(TBitReader& reader, TScanState& state, JCOEF* block, std::uint64_t& nonzero) const {
    if (state.endOfBandRun) {
      --state.endOfBandRun;
      return true;
    }
    const THuffmanCode& ac = *ac_;
    for (int k = header_.Ss; k <= header_.Se; ++k) {
      // A whole symbol with its value in the first bits, most of the time.
      if (const std::int32_t fast = ac.FastSymbol(reader.Peek())) {
        reader.Skip(fast & 0xFF);
        if (fast & THuffmanCode::kEndOfBlock) break;  // a run of one block
        if (fast & THuffmanCode::kSixteenZeros) {
          k += 15;
          continue;
        }
        k += (fast >> 8) & 15;
        if (k > header_.Se) return false;
        block[kZigzagToNatural[std::size_t(k)]] = JCOEF((fast >> 16) * (1 << header_.Al));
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
        block[kZigzagToNatural[std::size_t(k)]] = JCOEF(ExtendValue(Bits(reader, size), size) * (1 << header_.Al));
        nonzero |= std::uint64_t(1) << k;
      } else if (run == 15) {
        k += 15;
      } else {
        state.endOfBandRun = (1u << run) + Bits(reader, run) - 1;
        break;
      }
    }
    return true;
  }

  // libjpeg's reading of a refinement: each coefficient already nonzero
  // takes a correction bit wherever the coding passes it.
  bool AcRefine(TBitReader& reader, TScanState& state, JCOEF* block, std::uint64_t& nonzero) const {
    const int Ss = header_.Ss, Se = header_.Se;
    const std::uint64_t band = From(Ss) & ~From(Se + 1);
    int k = Ss;
    if (state.endOfBandRun == 0) {
      const THuffmanCode& ac = *ac_;
      while (k <= Se) {
        int run, size;
        bool negative = false;
        // A new coefficient with its sign in one look, most of the time.
        const std::int32_t fast = ac.FastSymbol(reader.Peek());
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
        Correct(reader, block, nonzero & From(k) & ~From(p));
        if (size) {
          if (p > Se) return false;
          block[kZigzagToNatural[std::size_t(p)]] = JCOEF(negative ? -(1 << header_.Al) : 1 << header_.Al);
          nonzero |= std::uint64_t(1) << p;
        }
        k = p + 1;
      }
    }
    if (state.endOfBandRun) {
      Correct(reader, block, nonzero & band & From(k));
      --state.endOfBandRun;
    }
    return true;
  }

  // A correction bit for each coefficient of `corrected` (zigzag
  // positions), in order, taken from the reader 24 at a time. A set bit
  // adds 1 << Al to the magnitude (when that bit is clear, as libjpeg
  // checks), without a branch on the bit.
  void Correct(TBitReader& reader, JCOEF* block, std::uint64_t corrected) const {
    if (!corrected) return;
    const int Al = header_.Al;
    std::uint32_t bits = reader.Peek();
    int used = 0;
    for (; corrected; corrected &= corrected - 1, bits <<= 1, ++used) {
      if (used == 24) {
        reader.Skip(24);
        bits = reader.Peek();
        used = 0;
      }
      JCOEF& coefficient = block[kZigzagToNatural[std::size_t(__builtin_ctzll(corrected))]];
      const int value = coefficient, sign = value >> 31;
      const int add = int(bits >> 31 & ~unsigned(value >> Al) & 1) << Al;
      coefficient = JCOEF(value + ((add ^ sign) - sign));
    }
    reader.Skip(used);
  }

  const TScanHeader& header_;
  std::vector<const THuffmanCode*> dc_;
  const THuffmanCode* ac_;
};

// Where the blocks of each unit of a scan lie in the window: unit by unit
// along the rows of MCUs without a division per block.
class TUnitWalk {
 public:
  TUnitWalk(const TMcuLayout& layout, TCoefficientWindow& image, TNonzeroMasks& masks) : layout_(layout) {
    for (const TMcuLayout::TSlot& slot : layout.slots) {
      TBlockGrid& grid = image.components[std::size_t(slot.component)];
      slots_.push_back({&grid, masks[std::size_t(slot.component)].data(), slot.scanIndex, slot.dx, slot.dy, slot.h, slot.v});
    }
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
  // Each block of the unit with its scan component index, its coefficients
  // and nonzero mask (zeros, thrown away, past the picture's edge).
  template <class TEach>
  bool ForEachBlock(TEach&& each) {
    for (const TSlot& s : slots_) {
      const int row = row_ * s.v + s.dy, column = column_ * s.h + s.dx;
      if (s.grid->Contains(row, column)) {
        const std::size_t index =
            std::size_t(row - s.grid->row0) * std::size_t(s.grid->columns) + std::size_t(column - s.grid->column0);
        if (!each(std::size_t(s.scanIndex), s.grid->coefficients.data() + index * 64, s.masks[index])) return false;
      } else {
        std::fill_n(padding_, 64, JCOEF(0));
        paddingMask_ = 0;
        if (!each(std::size_t(s.scanIndex), padding_, paddingMask_)) return false;
      }
    }
    return true;
  }

 private:
  struct TSlot {
    TBlockGrid* grid;
    std::uint64_t* masks;
    int scanIndex, dx, dy, h, v;
  };
  const TMcuLayout& layout_;
  std::vector<TSlot> slots_;
  int column_ = 0, row_ = 0;
  JCOEF padding_[64];
  std::uint64_t paddingMask_ = 0;
};

// DecodeProgressiveScan for one kind of scan.
template <bool kDc, bool kRefinement>
bool DecodeScanOfKind(std::span<const std::uint8_t> file, const TJpegScan& scan, const TScanHeader& header,
                      std::vector<const THuffmanCode*> dc, const THuffmanCode* ac, const TMcuLayout& layout,
                      unsigned restartInterval, TCoefficientWindow& image, TNonzeroMasks& masks,
                      TScanPositions* positions, const std::vector<bool>* intervalsToRead) {
  const TScanDecoder<kDc, kRefinement> decoder(header, std::move(dc), ac);
  if (positions) {
    *positions = {};
    positions->starts.assign(layout.Count(), 0);
    positions->fresh.assign(layout.Count(), false);
    positions->ends.reserve(scan.intervals.size());
  }
  TUnitWalk walk(layout, image, masks);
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
    TBitReader reader(data, 0);
    TScanState state;
    walk.Seek(mcu);
    for (; mcu < end; ++mcu, walk.Next()) {
      if (positions) {
        positions->starts[mcu] = std::uint32_t(reader.Position());
        positions->fresh[mcu] = state.endOfBandRun == 0;
      }
      const bool read = walk.ForEachBlock([&](std::size_t index, JCOEF* block, std::uint64_t& nonzero) {
        return decoder.Block(reader, state, index, block, nonzero);
      });
      if (!read) return false;
    }
    if (reader.Position() > data.Bits()) return false;
    if (positions) positions->ends.push_back(std::uint32_t(reader.Position()));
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
                           TCoefficientWindow& image, TNonzeroMasks& masks, TScanPositions* positions,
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
        file, scan, header, dc, ac, layout, restartInterval, image, masks, positions, intervalsToRead);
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
  for (int k = header_.Ss; k <= header_.Se; ++k) {
    const int value = ScanView(header_, k, block[kZigzagToNatural[std::size_t(k)]]);
    if (value == 0) {
      ++run;
      continue;
    }
    if (!FlushRun()) return false;
    for (; run > 15; run -= 16)
      if (!Symbol(ac_[0], 0xF0)) return false;
    const int size = BitLength(value);
    if (size > 10 || !Symbol(ac_[0], run << 4 | size)) return false;
    writer_.Put(ValueBits(value, size), size);
    run = 0;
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
  if (run > 0 || !pending.empty()) {
    ++endOfBandRun_;
    runBits_.insert(runBits_.end(), pending.begin(), pending.end());
    // libjpeg's limits: a run symbol's range, and its buffer of correction bits.
    if (endOfBandRun_ == 0x7FFF || runBits_.size() > 1000 - 64 + 1) return FlushRun();
  }
  return true;
}

bool ReadProgressiveScans(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                          const TJpegFrame& frame, TCoefficientWindow& image, std::vector<TProgressiveScan>& scans,
                          std::span<const TIMcuRect> windows) {
  // Only intervals that hold a block of the windows are read when the AC
  // scans of each component share one restart interval: a refinement then
  // finds the blocks of its intervals read by the scans before it (DC
  // refinements need nothing of them).
  bool someIntervals = !windows.empty();
  {
    unsigned interval = 0;
    std::array<unsigned, 256> acInterval{};  // by component id; 0: no AC scan yet
    for (const TJpegSegment& segment : structure.segments) {
      const std::span<const std::uint8_t> bytes = segment.Bytes(file);
      if (segment.marker == kMarkerDri && bytes.size() == 6) interval = unsigned(bytes[4]) << 8 | bytes[5];
      if (segment.marker != kMarkerSos || bytes.size() < 6) continue;
      const std::size_t count = bytes[4];
      if (bytes.size() < 5 + 2 * count + 3 || bytes[5 + 2 * count] == 0) continue;  // a DC scan
      for (std::size_t i = 0; i < count; ++i) {
        unsigned& shared = acInterval[bytes[5 + 2 * i]];
        someIntervals = someIntervals && interval != 0 && (shared == 0 || shared == interval);
        shared = interval;
      }
    }
  }
  TNonzeroMasks masks;
  for (const TBlockGrid& grid : image.components) masks.emplace_back(std::size_t(grid.columns) * std::size_t(grid.rows), 0);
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
    const bool some = someIntervals;
    scan.whole = !some;
    const std::vector<bool> toRead = some ? IntervalsHolding(scan, frame, windows) : std::vector<bool>();
    if (some && toRead.size() != where.intervals.size()) return false;
    timespec ta, tb; clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ta);
    if (!DecodeProgressiveScan(file, where, scan.header, *tables, frame, restartInterval, image, masks, &scan.positions,
                               some ? &toRead : nullptr))
      return false;
    if (getenv("I24P")) fprintf(stderr, "scan %zu Ss %d Se %d Ah %d Al %d: %.1f ms\n", next, scan.header.Ss, scan.header.Se, scan.header.Ah, scan.header.Al, (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &tb), (tb.tv_sec - ta.tv_sec) * 1e3 + (tb.tv_nsec - ta.tv_nsec) / 1e6));
    // Whole bytes left over in an interval are data libjpeg would warn of.
    for (std::size_t k = 0; k < where.intervals.size(); ++k) {
      if (some && !toRead[k]) continue;
      const TJpegInterval& span = where.intervals[k];
      if (TEntropyData(file.subspan(span.begin, span.end - span.begin)).Size() > (scan.positions.ends[k] + 7) / 8)
        return false;
    }
    scans.push_back(std::move(scan));
    ++next;
  }
  return next == structure.scans.size() && progression.Finished();
}

}  // namespace glintmend
