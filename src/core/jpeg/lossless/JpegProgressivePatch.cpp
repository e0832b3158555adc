#include "core/jpeg/lossless/JpegProgressivePatch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <tuple>

#include "core/base/Errors.h"
#include "core/jpeg/JpegLibrary.h"
#include "core/jpeg/lossless/JpegFrame.h"
#include "core/jpeg/lossless/JpegMcuCoding.h"
#include "core/jpeg/lossless/JpegProgressiveScan.h"
#include "core/jpeg/lossless/JpegRepairPlan.h"
#include "core/jpeg/lossless/JpegTableSwap.h"
#include "core/jpeg/lossless/JpegWindowRepair.h"

namespace glintmend {

namespace {

// Units [begin, end) of one interval, coded anew.
struct TSegment {
  std::size_t begin = 0, end = 0;
};

// The picture with the blocks of the windows kept.
TProgressiveImage ImageKeeping(const TJpegFrame& frame, std::span<const TIMcuRect> windows) {
  TProgressiveImage image = MakeProgressiveImage(frame);
  for (const TIMcuRect& w : windows) {
    for (std::size_t c = 0; c < frame.components.size(); ++c) {
      const TJpegComponent& component = frame.components[c];
      for (int row = w.row * component.v; row < std::min(w.Bottom() * component.v, component.heightInBlocks); ++row)
        for (int column = w.column * component.h; column < std::min(w.Right() * component.h, component.widthInBlocks);
             ++column)
          image.components[c].Keep(row, column);
    }
  }
  return image;
}

// A block as a scan codes it: the kept block, or for a DC scan one that
// holds its DC alone.
const JCOEF* CodedBlock(const TProgressiveImage& image, int component, int row, int column,
                        std::array<JCOEF, 64>& scratch) {
  const TProgressiveComponent& c = image.components[std::size_t(component)];
  if (c.Kept(row, column)) return c.Block(row, column);
  scratch.fill(0);
  scratch[0] = c.dc[c.Index(row, column)];
  return scratch.data();
}

// A changed block: where it is and what it held.
struct TOldBlock {
  int component = 0, row = 0, column = 0;
  std::array<JCOEF, 64> before{};
};

// The units of a scan whose coding of a changed block changes.
std::vector<std::size_t> ChangedUnits(const TProgressiveScan& scan, const TProgressiveImage& image,
                                      const std::vector<TOldBlock>& changed) {
  std::vector<std::size_t> units;
  const TScanHeader& h = scan.header;
  for (const TOldBlock& b : changed) {
    if (std::find(h.components.begin(), h.components.end(), b.component) == h.components.end()) continue;
    const JCOEF* now = image.components[std::size_t(b.component)].Block(b.row, b.column);
    bool differs = false;
    for (int k = h.Ss; k <= h.Se && !differs; ++k) {
      const std::size_t n = std::size_t(kZigzagToNatural[std::size_t(k)]);
      differs = ScanView(h, k, now[n]) != ScanView(h, k, b.before[n]);
    }
    if (differs) units.push_back(scan.layout.McuOf(b.component, b.row, b.column));
  }
  std::sort(units.begin(), units.end());
  units.erase(std::unique(units.begin(), units.end()), units.end());
  return units;
}

// The stretches to code anew: from where the coding starts afresh at or
// before each changed unit to where it does after it (for a DC first scan,
// the unit after it too, whose difference changes), merged, each within
// its interval.
std::vector<TSegment> Segments(const TProgressiveScan& scan, const std::vector<std::size_t>& units) {
  std::vector<TSegment> segments;
  const TZeroedArray<std::uint8_t>& fresh = scan.positions.fresh;
  const bool dcFirst = scan.header.IsDc() && !scan.header.IsRefinement();
  for (std::size_t u : units) {
    const std::size_t end = scan.EndOf(scan.IntervalOf(u));
    std::size_t begin = u;
    while (!fresh[begin]) --begin;  // the interval's first unit is fresh
    std::size_t stop = std::min(u + (dcFirst ? 2 : 1), end);
    while (stop < end && !fresh[stop]) ++stop;
    if (!segments.empty() && begin <= segments.back().end && scan.IntervalOf(segments.back().begin) == scan.IntervalOf(u))
      segments.back().end = std::max(segments.back().end, stop);
    else
      segments.push_back({begin, stop});
  }
  return segments;
}

// The DC each scan component's last block before `unit` sent, 0 at the
// start of an interval.
std::array<int, 4> PredictorsBefore(const TProgressiveScan& scan, const TProgressiveImage& image, std::size_t unit) {
  std::array<int, 4> predictors{};
  if (unit == scan.FirstOf(scan.IntervalOf(unit))) return predictors;
  for (const TMcuLayout::TSlot& slot : scan.layout.slots) {
    int row, column;
    scan.layout.BlockOf(unit - 1, slot, row, column);
    const TProgressiveComponent& c = image.components[std::size_t(slot.component)];
    predictors[std::size_t(slot.scanIndex)] = ScanView(scan.header, 0, c.dc[c.Index(row, column)]);
  }
  return predictors;
}

enum class TWritten { kDone, kLacksSymbol, kNeedsEnd };

// One interval written again after `out`: its bytes up to the first
// segment as they are, the segments coded anew, the bits between and after
// them copied. kNeedsEnd where the scan was not read through and where its
// data end must be known: the rest of them shifted by a few bits, the
// source's last byte ending in ones that may be padding and would then
// spill into a byte of their own. Then `zeroRuns`, when given, says how
// many symbols of sixteen zeros (TProgressiveEncoder::PutZeroRuns) would
// shift the rest clear of that doubt, 0 when none would.
TWritten WriteInterval(std::span<const std::uint8_t> file, const TJpegInterval& span, std::size_t interval,
                       const TProgressiveScan& scan, std::span<const TSegment> segments,
                       const TProgressiveImage& image, std::vector<std::uint8_t>& out, int putZeroRuns = 0,
                       int* zeroRuns = nullptr) {
  const TEntropyData bits(file.subspan(span.begin, span.end - span.begin));
  const TZeroedArray<std::uint32_t>& starts = scan.positions.starts;
  std::size_t position = starts[segments.front().begin];
  TBitWriter writer(out);
  writer.Begin(bits, position);

  const TScanHeader& h = scan.header;
  std::vector<const THuffmanCode*> dc, ac;
  for (std::size_t i = 0; i < h.components.size(); ++i) {
    dc.push_back(h.IsDc() && !h.IsRefinement() ? scan.tables->Dc(h.dcTables[i]) : nullptr);
    ac.push_back(h.IsDc() ? nullptr : scan.tables->Ac(h.acTables[i]));
  }
  TProgressiveEncoder encoder(h, dc, ac, writer);
  encoder.PutZeroRuns(putZeroRuns);
  const std::size_t end = scan.EndOf(interval);
  std::array<JCOEF, 64> scratch;
  for (const TSegment& segment : segments) {
    writer.Copy(bits, position, starts[segment.begin]);
    encoder.Start(PredictorsBefore(scan, image, segment.begin));
    for (std::size_t u = segment.begin; u < segment.end; ++u)
      for (const TMcuLayout::TSlot& slot : scan.layout.slots) {
        int row, column;
        scan.layout.BlockOf(u, slot, row, column);
        if (!encoder.Block(std::size_t(slot.scanIndex), CodedBlock(image, slot.component, row, column, scratch)))
          return TWritten::kLacksSymbol;
      }
    if (!encoder.Finish()) return TWritten::kLacksSymbol;
    position = segment.end < end ? starts[segment.end] : scan.positions.ends[interval];
  }
  if (segments.back().end == end) {
    writer.PadWithOnes();
    return TWritten::kDone;
  }
  if (writer.FinishInStep(bits, position)) return TWritten::kDone;
  std::size_t dataEnd = bits.Bits();
  if (scan.readTo >= end) {
    dataEnd = scan.positions.ends[interval];
  } else {
    // The bits of the last byte the copy would end in: data where one of
    // them is 0 (padding is ones), else perhaps padding alone.
    auto inDoubt = [&](int spill) {
      const unsigned ones = (1u << spill) - 1;
      return spill && (bits.Byte(bits.Size() - 1) & ones) == ones;
    };
    const int spill = int((std::size_t(writer.Pending()) + dataEnd - position) % 8);
    if (inDoubt(spill)) {
      if (zeroRuns) {
        *zeroRuns = 0;
        const THuffmanCode* code = ac.empty() ? nullptr : ac[0];
        const int length = code && code->Has(0xF0) ? code->Size(0xF0) : 0;
        for (int n = 1; n <= std::min(7, encoder.ZeroRunPlaces()) && length && !*zeroRuns; ++n)
          if (!inDoubt((spill + n * length) % 8)) *zeroRuns = n;
      }
      return TWritten::kNeedsEnd;
    }
  }
  writer.Copy(bits, position, dataEnd);
  writer.PadWithOnes();
  return TWritten::kDone;
}

// A scan whose tables lack a symbol its new coding needs, coded again
// whole with tables of its own: a DHT with them just before its SOS, the
// scan's data coded anew, and a DHT with the tables it replaced after it,
// so that the scans after it decode as before. Appends the file from
// `copied` on to the end of the scan's data and moves `copied` there.
// False when the scan was not read whole.
bool RecodeWholeScan(std::span<const std::uint8_t> file, const TJpegStructure& structure, std::size_t s,
                     const TProgressiveScan& scan, const TProgressiveImage& image, std::vector<std::uint8_t>& out,
                     std::size_t& copied) {
  if (!scan.whole) return false;
  const TScanHeader& h = scan.header;
  // The tables the scan uses, by class and number.
  std::vector<std::pair<int, int>> slots;
  for (std::size_t i = 0; i < h.components.size(); ++i) {
    if (h.IsDc() && !h.IsRefinement()) slots.push_back({0, h.dcTables[i]});
    if (!h.IsDc()) slots.push_back({1, h.acTables[i]});
  }
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  auto code = [&](int tableClass, int number) {
    return tableClass == 0 ? scan.tables->Dc(number) : scan.tables->Ac(number);
  };
  auto codesOf = [&](auto&& find) {
    std::vector<const THuffmanCode*> dc, ac;
    for (std::size_t i = 0; i < h.components.size(); ++i) {
      dc.push_back(h.IsDc() && !h.IsRefinement() ? find(0, h.dcTables[i]) : nullptr);
      ac.push_back(h.IsDc() ? nullptr : find(1, h.acTables[i]));
    }
    return std::make_pair(dc, ac);
  };
  auto forEachInterval = [&](auto&& each) {
    for (std::size_t k = 0; k < structure.scans[s].intervals.size(); ++k) each(k, scan.FirstOf(k), scan.EndOf(k));
  };

  // How often the scan now sends each symbol.
  TProgressiveEncoder::TSymbolCounts counts;
  {
    std::vector<std::uint8_t> unused;
    TBitWriter writer(unused);
    auto [dc, ac] = codesOf(code);
    TProgressiveEncoder counter(h, dc, ac, writer);
    counter.CountInto(counts);
    forEachInterval([&](std::size_t, std::size_t first, std::size_t end) {
      counter.Start({});
      for (std::size_t u = first; u < end; ++u)
        for (const TMcuLayout::TSlot& slot : scan.layout.slots) {
          int row, column;
          scan.layout.BlockOf(u, slot, row, column);
          counter.Block(std::size_t(slot.scanIndex), image.components[std::size_t(slot.component)].Block(row, column));
        }
      counter.Finish();
    });
  }
  std::map<std::pair<int, int>, THuffmanCode> made;
  std::vector<std::vector<std::uint8_t>> ours, theirs;
  for (const auto& [tableClass, number] : slots) {
    const JHUFF_TBL table = OptimalHuffmanTable(counts[code(tableClass, number)]);
    if (!made[{tableClass, number}].Assign(table)) return false;
    ours.push_back(Definition(tableClass, number, table));
    const std::span<const std::uint8_t> original = scan.tables->Definition(tableClass, number);
    theirs.emplace_back(original.begin(), original.end());
  }

  const std::size_t sos = structure.segments[structure.scans[s].header].offset;
  out.insert(out.end(), file.begin() + std::ptrdiff_t(copied), file.begin() + std::ptrdiff_t(sos));
  const std::vector<std::uint8_t> before = DhtSegment(ours);
  out.insert(out.end(), before.begin(), before.end());
  copied = sos;
  bool coded = true;
  const auto ownCodes = codesOf([&](int tableClass, int number) { return &made[{tableClass, number}]; });
  forEachInterval([&](std::size_t k, std::size_t first, std::size_t end) {
    const TJpegInterval& span = structure.scans[s].intervals[k];
    out.insert(out.end(), file.begin() + std::ptrdiff_t(copied), file.begin() + std::ptrdiff_t(span.begin));
    TBitWriter writer(out);
    TProgressiveEncoder encoder(h, ownCodes.first, ownCodes.second, writer);
    encoder.Start({});
    for (std::size_t u = first; u < end; ++u)
      for (const TMcuLayout::TSlot& slot : scan.layout.slots) {
        int row, column;
        scan.layout.BlockOf(u, slot, row, column);
        coded = encoder.Block(std::size_t(slot.scanIndex), image.components[std::size_t(slot.component)].Block(row, column)) && coded;
      }
    coded = encoder.Finish() && coded;
    writer.PadWithOnes();
    copied = span.end;
  });
  const std::vector<std::uint8_t> after = DhtSegment(theirs);
  out.insert(out.end(), after.begin(), after.end());
  return coded;
}

enum class TPatched { kDone, kFallBack, kReadAll };

// The repair, reading what the windows need (everything when none given).
TPatched Patch(std::span<const std::uint8_t> file, const TJpegStructure& structure, const TJpegFrame& frame,
               const std::vector<TRepairGroup>& groups, std::span<const TIMcuRect> windows,
               std::vector<std::uint8_t>& out, std::size_t* changedBlocks) {
  // The windows' blocks kept, or every block where a scan must be coded again whole.
  TProgressiveImage image = ImageKeeping(frame, windows);
  const bool keptAll = windows.empty();
  if (keptAll) KeepAll(image);
  std::vector<TProgressiveScan> scans;
  if (!ReadProgressiveScans(file, structure, frame, image, scans, windows)) return TPatched::kFallBack;

  // Repair the windows, and put the changed blocks back, keeping what they held.
  std::vector<TOldBlock> changed;
  for (const TRepairGroup& group : groups) {
    TCoefficientWindow window = MakeCoefficientWindow(frame, group.window);
    for (std::size_t c = 0; c < window.components.size(); ++c) {
      TBlockGrid& grid = window.components[c];
      for (int row = grid.row0; row < grid.row0 + grid.rows; ++row)
        for (int column = grid.column0; column < grid.column0 + grid.columns; ++column)
          std::copy_n(image.components[c].Block(row, column), 64, grid.Block(row, column));
    }
    for (const TChangedBlock& b : RepairInWindow(frame, group, window)) {
      TOldBlock old{b.component, b.row, b.column, {}};
      TProgressiveComponent& component = image.components[std::size_t(b.component)];
      JCOEF* block = component.Block(b.row, b.column);
      std::copy_n(block, 64, old.before.begin());
      std::copy_n(window.components[std::size_t(b.component)].Block(b.row, b.column), 64, block);
      component.dc[component.Index(b.row, b.column)] = block[0];
      changed.push_back(old);
    }
  }
  if (changedBlocks) *changedBlocks = changed.size();
  if (changed.empty()) {
    out.assign(file.begin(), file.end());
    return TPatched::kDone;
  }

  // The stretches to code anew, and the blocks they need besides the windows'.
  std::vector<std::vector<TSegment>> segmentsOf;
  std::vector<TBlockPlace> needed;
  for (const TProgressiveScan& scan : scans) {
    segmentsOf.push_back(Segments(scan, ChangedUnits(scan, image, changed)));
    if (scan.header.IsDc()) continue;  // the DC of every block is known
    const TProgressiveComponent& c = image.components[std::size_t(scan.header.components[0])];
    for (const TSegment& segment : segmentsOf.back())
      for (std::size_t u = segment.begin; u < segment.end; ++u) {
        const int row = int(u / std::size_t(scan.layout.columns)), column = int(u % std::size_t(scan.layout.columns));
        if (!c.Kept(row, column)) needed.push_back({scan.header.components[0], row, column});
      }
  }
  if (!KeepBlocks(file, structure, scans, image, needed)) return TPatched::kFallBack;

  // The file again: intervals holding changed units written again, the rest copied.
  out.clear();
  out.reserve(file.size() + file.size() / 64 + 1024);
  std::size_t copied = 0;
  for (std::size_t s = 0; s < scans.size(); ++s) {
    TProgressiveScan& scan = scans[s];
    std::vector<TSegment>& segments = segmentsOf[s];
    const std::size_t outBefore = out.size(), copiedBefore = copied;
    for (std::size_t first = 0; first < segments.size();) {
      const std::size_t interval = scan.IntervalOf(segments[first].begin);
      std::size_t last = first;
      while (last < segments.size() && scan.IntervalOf(segments[last].begin) == interval) ++last;
      const TJpegInterval& span = structure.scans[s].intervals[interval];
      const std::size_t outAt = out.size();
      const std::span<const TSegment> these = std::span(segments).subspan(first, last - first);
      int zeroRuns = 0;
      // The bytes before the interval and the interval, written afresh.
      const auto write = [&](int putZeroRuns) {
        out.resize(outAt);
        out.insert(out.end(), file.begin() + std::ptrdiff_t(copied), file.begin() + std::ptrdiff_t(span.begin));
        return WriteInterval(file, span, interval, scan, these, image, out, putZeroRuns, &zeroRuns);
      };
      TWritten written = write(0);
      // Reading a refinement through costs reading the scans before it
      // through: first more blocks coded anew, for more places to put
      // symbols of sixteen zeros in.
      const THuffmanCode* ac = scan.header.IsDc() ? nullptr : scan.tables->Ac(scan.header.acTables[0]);
      for (std::size_t more = 64; written == TWritten::kNeedsEnd && !zeroRuns && scan.header.IsRefinement() && ac &&
                                  ac->Has(0xF0) && more <= 1024 && segments.back().end < scan.layout.Count();
           more *= 4) {
        TSegment& tail = segments.back();
        if (!ReadScanFurther(file, structure, scans, s, image, tail.end + more)) return TPatched::kFallBack;
        std::size_t stop = std::min(tail.end + more, scan.layout.Count());
        while (stop < scan.layout.Count() && !scan.positions.fresh[stop]) ++stop;
        std::vector<TBlockPlace> blocks;
        for (std::size_t u = tail.end; u < stop; ++u)
          blocks.push_back({scan.header.components[0], int(u / std::size_t(scan.layout.columns)),
                            int(u % std::size_t(scan.layout.columns))});
        if (!KeepBlocks(file, structure, scans, image, blocks)) return TPatched::kFallBack;
        tail.end = stop;
        written = write(0);
      }
      if (written == TWritten::kNeedsEnd && zeroRuns) {
        // The coding lengthened to bring its end clear of doubt.
        written = write(zeroRuns);
      }
      if (written == TWritten::kNeedsEnd) {
        // Read through to where its data end, and write it again.
        out.resize(outAt);
        if (scan.readTo >= scan.layout.Count() ||
            !ReadScanFurther(file, structure, scans, s, image, scan.layout.Count()))
          return TPatched::kFallBack;
        continue;
      }
      if (written == TWritten::kLacksSymbol) {
        // A table lacks a symbol: the whole scan with tables of its own.
        out.resize(outBefore);
        copied = copiedBefore;
        if (!keptAll) return TPatched::kReadAll;
        if (!RecodeWholeScan(file, structure, s, scan, image, out, copied)) return TPatched::kFallBack;
        break;
      }
      copied = span.end;
      first = last;
    }
  }
  out.insert(out.end(), file.begin() + std::ptrdiff_t(copied), file.end());
  return TPatched::kDone;
}

}  // namespace

bool PatchProgressiveScans(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                           std::span<const TSpot> spots, std::vector<std::uint8_t>& out, std::size_t* changedBlocks) {
  TJpegDecompressor d;
  j_decompress_ptr cinfo = &d.cinfo;
  ReadJpegHeaderFrom(d, file);
  if (!cinfo->progressive_mode || cinfo->arith_code || cinfo->data_precision != 8) return false;
  const TJpegFrame frame = ReadJpegFrame(*cinfo);
  const std::vector<TRepairGroup> groups = PlanRepairGroups(frame, spots);
  std::vector<TIMcuRect> windows;
  for (const TRepairGroup& group : groups) windows.push_back(group.window);
  if (windows.empty()) {
    if (changedBlocks) *changedBlocks = 0;
    out.assign(file.begin(), file.end());
    return true;
  }
  // The intervals the windows need first; all of them when a scan must be
  // coded again whole.
  TPatched patched = Patch(file, structure, frame, groups, windows, out, changedBlocks);
  if (patched == TPatched::kReadAll) patched = Patch(file, structure, frame, groups, {}, out, changedBlocks);
  return patched == TPatched::kDone;
}

}  // namespace glintmend
