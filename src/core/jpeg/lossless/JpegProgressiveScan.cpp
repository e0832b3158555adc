#include "core/jpeg/lossless/JpegProgressiveScan.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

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

class TScanDecoder {
 public:
  TScanDecoder(const TScanHeader& header, std::vector<const THuffmanCode*> dc, std::vector<const THuffmanCode*> ac)
      : header_(header), dc_(std::move(dc)), ac_(std::move(ac)) {}

  // One block of scan component `index`: `block` holds what the scans
  // before left, 64 coefficients in natural order.
  bool Block(TBitReader& reader, TScanState& state, std::size_t index, JCOEF* block) const {
    if (header_.IsDc()) return header_.IsRefinement() ? DcRefine(reader, block) : DcFirst(reader, state, index, block);
    return header_.IsRefinement() ? AcRefine(reader, state, block) : AcFirst(reader, state, block);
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

  bool AcFirst(TBitReader& reader, TScanState& state, JCOEF* block) const {
    if (state.endOfBandRun) {
      --state.endOfBandRun;
      return true;
    }
    const THuffmanCode& ac = *ac_[0];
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
  // takes a correction bit wherever the coding passes it. The coefficients
  // already nonzero are held as a mask in zigzag order, so that a zero run
  // is found, and its correction bits read, a stretch at a time.
  bool AcRefine(TBitReader& reader, TScanState& state, JCOEF* block) const {
    const int Ss = header_.Ss, Se = header_.Se;
    std::uint64_t history = 0;
    for (int k = Ss; k <= Se; ++k) history |= std::uint64_t(block[kZigzagToNatural[std::size_t(k)]] != 0) << k;
    const std::uint64_t band = From(Ss) & ~From(Se + 1);
    int k = Ss;
    if (state.endOfBandRun == 0) {
      const THuffmanCode& ac = *ac_[0];
      while (k <= Se) {
        const THuffmanCode::TDecoded d = ac.Decode(reader.Peek());
        if (!d.length) return false;
        reader.Skip(d.length);
        const int run = d.symbol >> 4, size = d.symbol & 15;
        bool negative = false;
        if (size) {
          if (size != 1) return false;
          negative = Bits(reader, 1) == 0;
        } else if (run != 15) {
          state.endOfBandRun = (1u << run) + Bits(reader, run);
          break;
        }
        // Past `run` zero coefficients, correcting the nonzero ones on the
        // way, to the zero one where the new one goes (or that ends a run
        // of sixteen).
        std::uint64_t zeros = ~history & band & From(k);
        for (int i = 0; i < run && zeros; ++i) zeros &= zeros - 1;
        const int p = zeros ? __builtin_ctzll(zeros) : Se + 1;
        Correct(reader, block, history & From(k) & ~From(p));
        if (size) {
          if (p > Se) return false;
          block[kZigzagToNatural[std::size_t(p)]] = JCOEF(negative ? -(1 << header_.Al) : 1 << header_.Al);
          history |= std::uint64_t(1) << p;
        }
        k = p + 1;
      }
    }
    if (state.endOfBandRun) {
      Correct(reader, block, history & band & From(k));
      --state.endOfBandRun;
    }
    return true;
  }

  // Bits k to 63.
  static std::uint64_t From(int k) { return k >= 64 ? 0 : ~std::uint64_t(0) << k; }

  // A correction bit for each coefficient of `nonzero` (zigzag positions),
  // in order, read up to 24 at a time.
  void Correct(TBitReader& reader, JCOEF* block, std::uint64_t nonzero) const {
    const int plus = 1 << header_.Al;
    while (nonzero) {
      const int n = std::min(__builtin_popcountll(nonzero), 24);
      std::uint32_t bits = reader.Peek();
      reader.Skip(n);
      for (int i = 0; i < n; ++i, bits <<= 1) {
        const int k = __builtin_ctzll(nonzero);
        nonzero &= nonzero - 1;
        if (bits & 0x80000000u) {
          JCOEF& coefficient = block[kZigzagToNatural[std::size_t(k)]];
          if ((coefficient & plus) == 0) coefficient = JCOEF(coefficient + (coefficient >= 0 ? plus : -plus));
        }
      }
    }
  }

  const TScanHeader& header_;
  std::vector<const THuffmanCode*> dc_, ac_;
};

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
                           TCoefficientWindow& image, TScanPositions* positions,
                           const std::vector<bool>* intervalsToRead) {
  std::vector<const THuffmanCode*> dc, ac;
  for (std::size_t i = 0; i < header.components.size(); ++i) {
    if (header.IsDc() && !header.IsRefinement()) {
      dc.push_back(tables.Dc(header.dcTables[i]));
      if (!dc.back()) return false;
    }
    if (!header.IsDc()) {
      ac.push_back(tables.Ac(header.acTables[i]));
      if (!ac.back()) return false;
    }
  }
  const TMcuLayout layout = MakeMcuLayout(frame, header.components);
  const std::size_t intervals = restartInterval ? (layout.Count() + restartInterval - 1) / restartInterval : 1;
  if (scan.intervals.size() != intervals) return false;
  const TScanDecoder decoder(header, std::move(dc), std::move(ac));
  if (positions) {
    *positions = {};
    positions->starts.reserve(layout.Count());
    positions->fresh.reserve(layout.Count());
  }
  JCOEF padding[64];  // blocks of an MCU past the picture's edge
  std::size_t mcu = 0;
  for (std::size_t interval = 0; interval < scan.intervals.size(); ++interval) {
    const std::size_t end = restartInterval ? std::min(mcu + restartInterval, layout.Count()) : layout.Count();
    if (intervalsToRead && !(*intervalsToRead)[interval]) {
      if (positions) {
        positions->starts.resize(end, 0);
        positions->fresh.resize(end, false);
        positions->ends.push_back(0);
      }
      mcu = end;
      continue;
    }
    const TJpegInterval& span = scan.intervals[interval];
    const TEntropyData data(file.subspan(span.begin, span.end - span.begin));
    // Positions are kept in 32 bits.
    if (positions && data.Bits() >= (std::size_t(1) << 32) - 64) return false;
    TBitReader reader(data, 0);
    TScanState state;
    for (; mcu < end; ++mcu) {
      if (positions) {
        positions->starts.push_back(std::uint32_t(reader.Position()));
        positions->fresh.push_back(state.endOfBandRun == 0);
      }
      for (const TMcuLayout::TSlot& slot : layout.slots) {
        int row, column;
        layout.BlockOf(mcu, slot, row, column);
        TBlockGrid& grid = image.components[std::size_t(slot.component)];
        JCOEF* block = grid.Contains(row, column) ? grid.Block(row, column) : padding;
        if (block == padding) std::fill_n(padding, 64, JCOEF(0));
        if (!decoder.Block(reader, state, std::size_t(slot.scanIndex), block)) return false;
      }
    }
    if (reader.Position() > data.Bits()) return false;
    if (positions) positions->ends.push_back(std::uint32_t(reader.Position()));
  }
  return true;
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
    if (!DecodeProgressiveScan(file, where, scan.header, *tables, frame, restartInterval, image, &scan.positions,
                               some ? &toRead : nullptr))
      return false;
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
