#include "core/jpeg/JpegHuffmanScan.h"

#include <algorithm>
#include <cerrno>

#include "core/Errors.h"
#include "core/jpeg/JpegLibrary.h"
#include "core/jpeg/JpegMcuCoding.h"
#include "core/jpeg/JpegRepairPlan.h"
#include "core/jpeg/JpegWindowRepair.h"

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
// (the first MCU after a changed one may need its DC difference again).
std::vector<std::size_t> McusToRead(const TJpegFrame& frame, const TMcuLayout& layout,
                                    const std::vector<TRepairGroup>& groups) {
  std::vector<std::size_t> mcus;
  const TJpegComponent& single = frame.components[std::size_t(layout.slots[0].component)];
  for (const TRepairGroup& g : groups) {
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

}  // namespace

bool PatchHuffmanScan(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                      std::span<const TSpot> spots, std::vector<std::uint8_t>& out, std::size_t* changedBlocks) {
  if (structure.scans.size() != 1) return false;
  TJpegDecompressor d;
  j_decompress_ptr cinfo = &d.cinfo;
  const std::uint8_t* bytes = file.data();
  const unsigned long size = static_cast<unsigned long>(file.size());
  d.Run([cinfo, bytes, size] {
    jpeg_mem_src(cinfo, bytes, size);
    jpeg_read_header(cinfo, TRUE);
  });
  if (cinfo->progressive_mode || cinfo->arith_code || cinfo->data_precision != 8 ||
      cinfo->comps_in_scan != cinfo->num_components || cinfo->Ss != 0 || cinfo->Se != 63 || cinfo->Ah || cinfo->Al)
    return false;
  const TJpegFrame frame = ReadJpegFrame(*cinfo);

  // The scan's tables, in scan order.
  std::vector<int> scanComponents;
  std::vector<THuffmanCode> codes(2 * std::size_t(cinfo->comps_in_scan));
  std::vector<const THuffmanCode*> dc, ac;
  for (int i = 0; i < cinfo->comps_in_scan; ++i) {
    const jpeg_component_info* c = cinfo->cur_comp_info[i];
    scanComponents.push_back(c->component_index);
    const JHUFF_TBL* dcTable = c->dc_tbl_no >= 0 && c->dc_tbl_no < NUM_HUFF_TBLS ? cinfo->dc_huff_tbl_ptrs[c->dc_tbl_no] : nullptr;
    const JHUFF_TBL* acTable = c->ac_tbl_no >= 0 && c->ac_tbl_no < NUM_HUFF_TBLS ? cinfo->ac_huff_tbl_ptrs[c->ac_tbl_no] : nullptr;
    THuffmanCode& dcCode = codes[2 * std::size_t(i)];
    THuffmanCode& acCode = codes[2 * std::size_t(i) + 1];
    if (!dcTable || !acTable || !dcCode.Assign(*dcTable) || !acCode.Assign(*acTable)) return false;
    dc.push_back(&dcCode);
    ac.push_back(&acCode);
  }
  const TMcuLayout layout = MakeMcuLayout(frame, scanComponents);
  const TMcuCoder coder(layout, dc, ac);
  const std::size_t blockValues = layout.slots.size() * 64;

  const TJpegScan& scan = structure.scans[0];
  const std::size_t total = layout.Count(), restart = cinfo->restart_interval;
  const std::size_t intervals = restart ? (total + restart - 1) / restart : 1;
  if (scan.intervals.size() != intervals || !RestartMarkersInOrder(file, scan)) return false;
  auto intervalOf = [restart](std::size_t mcu) { return restart ? mcu / restart : 0; };
  auto firstOf = [restart](std::size_t interval) { return interval * restart; };
  auto lastOf = [restart, total](std::size_t interval) {
    return restart ? std::min((interval + 1) * restart, total) - 1 : total - 1;
  };

  const std::vector<TRepairGroup> groups = PlanRepairGroups(frame, spots);
  std::vector<TCoefficientWindow> windows;
  for (const TRepairGroup& g : groups) windows.push_back(MakeCoefficientWindow(frame, g.window));
  const std::vector<std::size_t> wanted = McusToRead(frame, layout, groups);
  if (wanted.size() > std::size_t(kLosslessMemoryLimit) / (blockValues * sizeof(JCOEF))) throw EOSError(ENOMEM);

  // Our own Huffman pass, interval by interval, up to the last MCU needed.
  std::vector<TReadMcu> read(wanted.size());
  std::vector<JCOEF> coefficients(wanted.size() * blockValues);
  std::vector<TEntropyData> data(intervals);
  for (std::size_t k = 0; k < wanted.size();) {
    const std::size_t interval = intervalOf(wanted[k]);
    const TJpegInterval& span = scan.intervals[interval];
    data[interval] = TEntropyData(file.subspan(span.begin, span.end - span.begin));
    TBitReader reader(data[interval], 0);
    TPredictors predictors{};
    for (std::size_t m = firstOf(interval); k < wanted.size() && intervalOf(wanted[k]) == interval; ++m) {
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
  auto blockAt = [&](int component, int row, int column) -> JCOEF* {
    const std::size_t mcu = layout.McuOf(component, row, column);
    const std::size_t k = std::size_t(std::lower_bound(wanted.begin(), wanted.end(), mcu) - wanted.begin());
    for (std::size_t s = 0; s < layout.slots.size(); ++s) {
      const TMcuLayout::TSlot& slot = layout.slots[s];
      if (slot.component == component && (!layout.interleaved || (slot.dx == column % slot.h && slot.dy == row % slot.v)))
        return &coefficients[k * blockValues + s * 64];
    }
    return nullptr;
  };

  // Repair the windows, and put the changed blocks back into their MCUs.
  std::size_t changed = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t c = 0; c < windows[g].components.size(); ++c) {
      TBlockGrid& grid = windows[g].components[c];
      for (int row = grid.row0; row < grid.row0 + grid.rows; ++row)
        for (int column = grid.column0; column < grid.column0 + grid.columns; ++column)
          std::copy_n(blockAt(int(c), row, column), 64, grid.Block(row, column));
    }
    for (const TChangedBlock& b : RepairInWindow(frame, groups[g], windows[g])) {
      std::copy_n(windows[g].components[std::size_t(b.component)].Block(b.row, b.column), 64,
                  blockAt(b.component, b.row, b.column));
      const std::size_t mcu = layout.McuOf(b.component, b.row, b.column);
      read[std::size_t(std::lower_bound(wanted.begin(), wanted.end(), mcu) - wanted.begin())].changed = true;
      ++changed;
    }
  }
  if (changedBlocks) *changedBlocks = changed;
  if (changed == 0) {
    out.assign(file.begin(), file.end());
    return true;
  }
  for (std::size_t k = 0; k < read.size(); ++k) {
    if (!read[k].changed) continue;
    read[k].recoded = true;
    // The next MCU codes its DC against this one's, unless a restart comes between.
    const std::size_t next = read[k].index + 1;
    if (next >= total || intervalOf(next) != intervalOf(read[k].index)) continue;
    if (k + 1 >= read.size() || read[k + 1].index != next) return false;  // cannot happen
    read[k + 1].recoded = true;
  }

  // The file again: the changed runs coded anew, the rest copied.
  out.clear();
  out.reserve(file.size() + file.size() / 64 + 1024);
  std::size_t copied = 0;
  for (std::size_t k = 0; k < read.size();) {
    // The MCUs read in this interval: [k, next).
    const std::size_t interval = intervalOf(read[k].index);
    std::size_t next = k;
    bool any = false;
    for (; next < read.size() && intervalOf(read[next].index) == interval; ++next) any = any || read[next].recoded;
    if (!any) {
      k = next;
      continue;
    }
    const TJpegInterval& span = scan.intervals[interval];
    const TEntropyData& bits = data[interval];
    while (!read[k].recoded) ++k;
    out.insert(out.end(), file.begin() + std::ptrdiff_t(copied), file.begin() + std::ptrdiff_t(span.begin));
    // Up to the first changed MCU the bytes stay as they are.
    std::size_t position = read[k].begin;
    out.insert(out.end(), file.begin() + std::ptrdiff_t(span.begin),
               file.begin() + std::ptrdiff_t(span.begin + bits.StuffedOffset(position / 8)));
    TBitWriter writer(out);
    if (position % 8) writer.Put(bits.Byte(position / 8) >> (8 - position % 8), int(position % 8));
    std::size_t lastRecoded = 0;
    while (k < next) {
      if (!read[k].recoded) {
        ++k;
        continue;
      }
      // A run of MCUs coded anew, after the bits since the last run.
      writer.Copy(bits, position, read[k].begin);
      TPredictors predictors = read[k].before;
      do {
        if (!coder.Encode(writer, predictors, &coefficients[k * blockValues])) return false;
        position = read[k].end;
        lastRecoded = read[k].index;
        ++k;
      } while (k < next && read[k].recoded && read[k].index == lastRecoded + 1);
    }
    const std::size_t lastRead = next - 1;
    if (lastRecoded == lastOf(interval)) {
      writer.PadWithOnes();  // what followed in the source was padding only
    } else if (writer.Pending() == int(position % 8)) {
      // In step with the source again: finish the byte and copy the rest.
      if (position % 8) writer.Put(bits.Byte(position / 8), int(8 - position % 8));
      out.insert(out.end(), file.begin() + std::ptrdiff_t(span.begin + bits.StuffedOffset((position + 7) / 8)),
                 file.begin() + std::ptrdiff_t(span.end));
    } else {
      // Shifted by a few bits. The source's last byte may end in padding
      // ones that would now spill into a byte of their own: then find where
      // the interval's last MCU really ends.
      std::size_t end = bits.Bits();
      const int spill = int((std::size_t(writer.Pending()) + end - position) % 8);
      const unsigned mask = (1u << spill) - 1;
      if (spill && bits.Size() && (bits.Byte(bits.Size() - 1) & mask) == mask) {
        TBitReader reader(bits, read[lastRead].end);
        TPredictors predictors = read[lastRead].after;
        for (std::size_t m = read[lastRead].index + 1; m <= lastOf(interval); ++m)
          if (!coder.Decode(reader, predictors, nullptr)) return false;
        if (reader.Position() > end) return false;
        end = reader.Position();
      }
      writer.Copy(bits, position, end);
      writer.PadWithOnes();
    }
    copied = span.end;
    k = next;
  }
  out.insert(out.end(), file.begin() + std::ptrdiff_t(copied), file.end());
  return true;
}

}  // namespace glintmend
