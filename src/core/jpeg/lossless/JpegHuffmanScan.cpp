#include "core/jpeg/lossless/JpegHuffmanScan.h"

#include <algorithm>
#include <cerrno>

#include "core/base/Errors.h"
#include "core/jpeg/JpegLibrary.h"
#include "core/jpeg/lossless/JpegMcuCoding.h"
#include "core/jpeg/lossless/JpegRepairPlan.h"
#include "core/jpeg/lossless/JpegWindowRepair.h"
#include "core/jpeg/lossless/JpegZeroedArray.h"

namespace glintmend {

namespace {

using TPredictors = TMcuCoder::TPredictors;

// An MCU the repair reads: where it lies in its interval's data, and the
// DC predictors around it.
struct TReadMcu {
  std::size_t index = 0;
  std::size_t begin = 0, end = 0;  // bit positions
  TPredictors before{}, after{};
  bool changed = false, recoded = false;
};

// The scan's MCUs that the windows hold, and the one after each window row
// (the first MCU after a changed one may need its DC difference again); of
// a window over the whole picture, those holding covered blocks and the
// one after each.
std::vector<std::size_t> McusToRead(const TJpegFrame& frame, const TMcuLayout& layout,
                                    const std::vector<TRepairGroup>& groups) {
  std::vector<std::size_t> mcus;
  const TJpegComponent& single = frame.components[std::size_t(layout.slots[0].component)];
  for (const TRepairGroup& g : groups) {
    if (CoversPicture(frame, g.window)) {
      // Repaired in the picture decoded from the file: the MCUs under the squares.
      const int w = layout.interleaved ? frame.IMcuWidth() : 8 * single.pixelsPerColumn;
      const int h = layout.interleaved ? frame.IMcuHeight() : 8 * single.pixelsPerRow;
      for (const TSpotRect& s : g.squares)
        for (int row = s.top / h; !s.Empty() && row <= (s.bottom - 1) / h; ++row)
          for (int column = s.left / w; column <= (s.right - 1) / w; ++column) {
            const std::size_t mcu = std::size_t(row) * std::size_t(layout.columns) + std::size_t(column);
            mcus.push_back(mcu);
            if (mcu + 1 < layout.Count()) mcus.push_back(mcu + 1);
          }
      continue;
    }
    int left = g.window.column, top = g.window.row, right = g.window.Right(), bottom = g.window.Bottom();
    if (!layout.interleaved) {
      left *= single.h;
      top *= single.v;
      right = std::min(right * single.h, layout.columns);
      bottom = std::min(bottom * single.v, layout.rows);
    }
    for (int row = top; row < bottom; ++row) {
      const std::size_t first = std::size_t(row) * std::size_t(layout.columns);
      for (int column = left; column <= right && first + std::size_t(column) < layout.Count(); ++column)
        mcus.push_back(first + std::size_t(column));
    }
  }
  std::sort(mcus.begin(), mcus.end());
  mcus.erase(std::unique(mcus.begin(), mcus.end()), mcus.end());
  return mcus;
}

// The restart marker after interval i is RSTn with n = i mod 8.
bool RestartMarkersInOrder(std::span<const std::uint8_t> file, const TJpegScan& scan) {
  for (std::size_t i = 0; i + 1 < scan.intervals.size(); ++i) {
    std::size_t p = scan.intervals[i].end;
    while (p < file.size() && file[p] == 0xFF) ++p;
    if (p >= file.size() || file[p] != 0xD0 + (i & 7)) return false;
  }
  return true;
}

// The scan as far as the repair reads it: the MCUs it needs, decoded, with
// where each lies in its interval's data.
struct TScanReading {
  const TMcuLayout& layout;
  const TMcuCoder& coder;
  std::size_t restart = 0;  // MCUs per interval; 0: one interval
  std::size_t blockValues = 0;
  std::vector<std::size_t> wanted;  // MCU numbers, in order
  std::vector<TReadMcu> read;       // one for each wanted MCU
  TZeroedArray<JCOEF> coefficients;  // blockValues for each wanted MCU
  std::vector<TEntropyData> data;   // by interval, those read

  std::size_t IntervalOf(std::size_t mcu) const { return restart ? mcu / restart : 0; }
  std::size_t FirstOf(std::size_t interval) const { return interval * restart; }
  std::size_t LastOf(std::size_t interval) const {
    return restart ? std::min((interval + 1) * restart, layout.Count()) - 1 : layout.Count() - 1;
  }
  std::size_t Slot(std::size_t mcu) const {
    return std::size_t(std::lower_bound(wanted.begin(), wanted.end(), mcu) - wanted.begin());
  }
  JCOEF* Block(int component, int row, int column) {
    const std::size_t k = Slot(layout.McuOf(component, row, column));
    for (std::size_t s = 0; s < layout.slots.size(); ++s) {
      const TMcuLayout::TSlot& slot = layout.slots[s];
      if (slot.component == component &&
          (!layout.interleaved || (slot.dx == column % slot.h && slot.dy == row % slot.v)))
        return &coefficients[k * blockValues + s * 64];
    }
    return nullptr;
  }

  // Our own Huffman pass, interval by interval, up to the last MCU wanted.
  // False where the data do not decode or hold fill bytes.
  bool Read(std::span<const std::uint8_t> file, const TJpegScan& scan) {
    read.assign(wanted.size(), {});
    coefficients = TZeroedArray<JCOEF>(wanted.size() * blockValues);
    data.resize(scan.intervals.size());
    for (std::size_t k = 0; k < wanted.size();) {
      const std::size_t interval = IntervalOf(wanted[k]);
      const TJpegInterval& span = scan.intervals[interval];
      data[interval] = TEntropyData(file.subspan(span.begin, span.end - span.begin));
      if (data[interval].HasFillBytes()) return false;
      TBitReader reader(data[interval], 0);
      TPredictors predictors{};
      for (std::size_t m = FirstOf(interval); k < wanted.size() && IntervalOf(wanted[k]) == interval; ++m) {
        const bool keep = wanted[k] == m;
        if (keep) {
          read[k].index = m;
          read[k].begin = reader.Position();
          read[k].before = predictors;
        }
        if (!coder.Decode(reader, predictors, keep ? &coefficients[k * blockValues] : nullptr)) return false;
        if (reader.Position() > data[interval].Bits()) return false;
        if (keep) {
          read[k].end = reader.Position();
          read[k].after = predictors;
          ++k;
        }
      }
    }
    return true;
  }

  // The read MCUs of one interval, [k, next), written again after `out`:
  // the bytes up to the first MCU to code anew as they are, each run of
  // such MCUs coded anew, the bits between and after the runs copied.
  // False when a table lacks a symbol or the end does not decode.
  bool WriteInterval(std::size_t k, std::size_t next, std::vector<std::uint8_t>& out) const {
    const std::size_t interval = IntervalOf(read[k].index);
    const TEntropyData& bits = data[interval];
    while (!read[k].recoded) ++k;
    std::size_t position = read[k].begin;
    TBitWriter writer(out);
    writer.Begin(bits, position);
    std::size_t lastRecoded = 0;
    while (k < next) {
      if (!read[k].recoded) {
        ++k;
        continue;
      }
      writer.Copy(bits, position, read[k].begin);
      TPredictors predictors = read[k].before;
      do {
        if (!coder.Encode(writer, predictors, &coefficients[k * blockValues])) return false;
        position = read[k].end;
        lastRecoded = read[k].index;
        ++k;
      } while (k < next && read[k].recoded && read[k].index == lastRecoded + 1);
    }

    if (lastRecoded == LastOf(interval)) {
      writer.PadWithOnes();  // what followed in the source was padding only
      return true;
    }
    if (writer.FinishInStep(bits, position)) return true;
    // Shifted by a few bits. The source's last byte may end in padding ones
    // that would now spill into a byte of their own: then find where the
    // interval's last MCU really ends.
    std::size_t end = bits.Bits();
    const int spill = int((std::size_t(writer.Pending()) + end - position) % 8);
    const unsigned mask = (1u << spill) - 1;
    if (spill && bits.Size() && (bits.Byte(bits.Size() - 1) & mask) == mask) {
      const TReadMcu& last = read[next - 1];
      TBitReader reader(bits, last.end);
      TPredictors predictors = last.after;
      for (std::size_t m = last.index + 1; m <= LastOf(interval); ++m)
        if (!coder.Decode(reader, predictors, nullptr)) return false;
      if (reader.Position() > end) return false;
      end = reader.Position();
    }
    writer.Copy(bits, position, end);
    writer.PadWithOnes();
    return true;
  }
};

}  // namespace

bool ReadScanTables(const jpeg_decompress_struct& cinfo, TScanTables& tables) {
  const std::size_t count = std::size_t(std::max(cinfo.comps_in_scan, 0));
  tables.components.clear();
  tables.codes.assign(2 * count, THuffmanCode());
  tables.dc.clear();
  tables.ac.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const jpeg_component_info* c = cinfo.cur_comp_info[i];
    tables.components.push_back(c->component_index);
    const JHUFF_TBL* dcTable =
        c->dc_tbl_no >= 0 && c->dc_tbl_no < NUM_HUFF_TBLS ? cinfo.dc_huff_tbl_ptrs[c->dc_tbl_no] : nullptr;
    const JHUFF_TBL* acTable =
        c->ac_tbl_no >= 0 && c->ac_tbl_no < NUM_HUFF_TBLS ? cinfo.ac_huff_tbl_ptrs[c->ac_tbl_no] : nullptr;
    THuffmanCode& dcCode = tables.codes[2 * i];
    THuffmanCode& acCode = tables.codes[2 * i + 1];
    if (!dcTable || !acTable || !dcCode.Assign(*dcTable) || !acCode.Assign(*acTable)) return false;
    tables.dc.push_back(&dcCode);
    tables.ac.push_back(&acCode);
  }
  return true;
}

bool PatchHuffmanScan(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                      std::span<const TSpot> spots, std::vector<std::uint8_t>& out, std::size_t* changedBlocks) {
  if (structure.scans.size() != 1) return false;
  TJpegDecompressor d;
  j_decompress_ptr cinfo = &d.cinfo;
  ReadJpegHeaderFrom(d, file);
  if (cinfo->progressive_mode || cinfo->arith_code || cinfo->data_precision != 8 ||
      cinfo->comps_in_scan != cinfo->num_components || cinfo->Ss != 0 || cinfo->Se != 63 || cinfo->Ah || cinfo->Al)
    return false;
  const TJpegFrame frame = ReadJpegFrame(*cinfo);

  TScanTables tables;
  if (!ReadScanTables(*cinfo, tables)) return false;
  const TMcuLayout layout = MakeMcuLayout(frame, tables.components);
  const TMcuCoder coder(layout, tables.dc, tables.ac);
  TScanReading scan{layout, coder, cinfo->restart_interval, layout.slots.size() * 64, {}, {}, {}, {}};
  const std::size_t intervals = scan.restart ? (layout.Count() + scan.restart - 1) / scan.restart : 1;
  if (structure.scans[0].intervals.size() != intervals || !RestartMarkersInOrder(file, structure.scans[0]))
    return false;

  const std::vector<TRepairGroup> groups = PlanRepairGroups(frame, spots);
  scan.wanted = McusToRead(frame, layout, groups);
  if (scan.wanted.size() > std::size_t(kLosslessMemoryLimit) / (scan.blockValues * sizeof(JCOEF)))
    throw EOSError(ENOMEM);
  if (!scan.Read(file, structure.scans[0])) return false;

  // Repair the windows, and put the changed blocks back into their MCUs.
  std::size_t changed = 0;
  for (const TRepairGroup& group : groups) {
    std::vector<TChangedBlock> blocks;
    if (CoversPicture(frame, group.window)) {
      // The file holds the scan's coefficients as they were read.
      blocks = RepairInPicture(frame, group, file, [&scan](int c, int row, int column) {
        return scan.Block(c, row, column);
      });
    } else {
      TCoefficientWindow window = MakeCoefficientWindow(frame, group.window);
      for (std::size_t c = 0; c < window.components.size(); ++c) {
        TBlockGrid& grid = window.components[c];
        for (int row = grid.row0; row < grid.row0 + grid.rows; ++row)
          for (int column = grid.column0; column < grid.column0 + grid.columns; ++column)
            std::copy_n(scan.Block(int(c), row, column), 64, grid.Block(row, column));
      }
      blocks = RepairInWindow(frame, group, window);
      for (const TChangedBlock& b : blocks)
        std::copy_n(window.components[std::size_t(b.component)].Block(b.row, b.column), 64,
                    scan.Block(b.component, b.row, b.column));
    }
    for (const TChangedBlock& b : blocks)
      scan.read[scan.Slot(layout.McuOf(b.component, b.row, b.column))].changed = true;
    changed += blocks.size();
  }
  if (changedBlocks) *changedBlocks = changed;
  if (changed == 0) {
    out.assign(file.begin(), file.end());
    return true;
  }
  std::vector<TReadMcu>& read = scan.read;
  for (std::size_t k = 0; k < read.size(); ++k) {
    if (!read[k].changed) continue;
    read[k].recoded = true;
    // The next MCU codes its DC against this one's, unless a restart comes between.
    const std::size_t next = read[k].index + 1;
    if (next >= layout.Count() || scan.IntervalOf(next) != scan.IntervalOf(read[k].index)) continue;
    if (k + 1 >= read.size() || read[k + 1].index != next) return false;  // cannot happen
    read[k + 1].recoded = true;
  }

  // The file again: intervals with MCUs coded anew written again, the rest copied.
  out.clear();
  out.reserve(file.size() + file.size() / 64 + 1024);
  std::size_t copied = 0;
  for (std::size_t k = 0; k < read.size();) {
    const std::size_t interval = scan.IntervalOf(read[k].index);
    std::size_t next = k;
    bool recoded = false;
    for (; next < read.size() && scan.IntervalOf(read[next].index) == interval; ++next)
      recoded = recoded || read[next].recoded;
    if (recoded) {
      const TJpegInterval& span = structure.scans[0].intervals[interval];
      out.insert(out.end(), file.begin() + std::ptrdiff_t(copied), file.begin() + std::ptrdiff_t(span.begin));
      if (!scan.WriteInterval(k, next, out)) return false;
      copied = span.end;
    }
    k = next;
  }
  out.insert(out.end(), file.begin() + std::ptrdiff_t(copied), file.end());
  return true;
}

}  // namespace glintmend
