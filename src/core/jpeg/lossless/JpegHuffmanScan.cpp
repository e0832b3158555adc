#include "core/jpeg/lossless/JpegHuffmanScan.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "core/base/Errors.h"
#include "core/jpeg/JpegLibrary.h"
#include "core/jpeg/lossless/JpegMcuCoding.h"
#include "core/jpeg/lossless/JpegRepairPlan.h"
#include "core/jpeg/lossless/JpegScanTranscode.h"
#include "core/jpeg/lossless/JpegTableSwap.h"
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
  // Codes noted while reading (those that may be lengthened), by interval.
  const TMcuCoder::TWatched* watched = nullptr;
  std::vector<std::vector<TMcuCoder::TFoundCode>> found;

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
    found.assign(scan.intervals.size(), {});
    for (std::size_t k = 0; k < wanted.size();) {
      const std::size_t interval = IntervalOf(wanted[k]);
      const TJpegInterval& span = scan.intervals[interval];
      data[interval] = TEntropyData(file.subspan(span.begin, span.end - span.begin));
      if (data[interval].HasFillBytes()) return false;
      TBitReader reader(data[interval], 0);
      TPredictors predictors{};
      const std::size_t bits = data[interval].Bits();
      for (std::size_t m = FirstOf(interval); k < wanted.size() && IntervalOf(wanted[k]) == interval; ++k) {
        if (!coder.Skip(reader, predictors, wanted[k] - m, bits, watched, &found[interval])) return false;
        m = wanted[k];
        read[k].index = m;
        read[k].begin = reader.Position();
        read[k].before = predictors;
        if (!coder.Decode(reader, predictors, &coefficients[k * blockValues], watched, &found[interval]))
          return false;
        if (reader.Position() > bits) return false;
        read[k].end = reader.Position();
        read[k].after = predictors;
        ++m;
      }
    }
    return true;
  }

  // Whether the MCU read k is coded anew right after another: its DC
  // predictors are those the one before left.
  bool RunGoesOn(std::size_t k) const {
    return k > 0 && read[k].recoded && read[k - 1].recoded && read[k - 1].index + 1 == read[k].index &&
           IntervalOf(read[k - 1].index) == IntervalOf(read[k].index);
  }

  // The symbols of the MCUs to code anew, as TMcuCoder::Symbols gives them.
  template <class TSink>
  bool RecodedSymbols(TSink&& sink) const {
    TPredictors predictors{};
    for (std::size_t k = 0; k < read.size(); ++k) {
      if (!read[k].recoded) continue;
      if (!RunGoesOn(k)) predictors = read[k].before;
      if (!coder.Symbols(predictors, &coefficients[k * blockValues], sink)) return false;
    }
    return true;
  }

  // The file again from `copied` on, after `out`: the intervals with MCUs
  // coded anew written again, the rest copied.
  bool WriteChanged(std::span<const std::uint8_t> file, const TJpegScan& scan, const TMcuCoder& encoder,
                    std::size_t copied, std::vector<std::uint8_t>& out) const {
    for (std::size_t k = 0; k < read.size();) {
      const std::size_t interval = IntervalOf(read[k].index);
      std::size_t next = k;
      bool recoded = false;
      for (; next < read.size() && IntervalOf(read[next].index) == interval; ++next)
        recoded = recoded || read[next].recoded;
      if (recoded) {
        const TJpegInterval& span = scan.intervals[interval];
        out.insert(out.end(), file.begin() + std::ptrdiff_t(copied), file.begin() + std::ptrdiff_t(span.begin));
        if (!WriteInterval(k, next, encoder, out)) return false;
        copied = span.end;
      }
      k = next;
    }
    out.insert(out.end(), file.begin() + std::ptrdiff_t(copied), file.end());
    return true;
  }

  // The same where `encoder`'s tables give the `lengthened` symbols codes
  // one bit longer (a 0 after the file's code) and keep every other code:
  // every interval is read through to find those codes (from where Read
  // stopped, when it noted them), and written again where it holds any.
  // False where the data do not decode cleanly (fill bytes, bytes left
  // over at an interval's end).
  bool WriteLengthened(std::span<const std::uint8_t> file, const TJpegScan& scan, const TMcuCoder& encoder,
                       const TMcuCoder::TWatched& lengthened, std::size_t copied, std::vector<std::uint8_t>& out) {
    bool noted = watched != nullptr;
    for (std::size_t i = 0; i < lengthened.size(); ++i)
      for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t symbol = 0; symbol < 256; ++symbol)
          noted = noted && (!lengthened[i][c][symbol] || (*watched)[i][c][symbol]);
    std::vector<TMcuCoder::TFoundCode> codes;
    std::vector<std::size_t> ends;
    std::size_t k = 0;
    for (std::size_t interval = 0; interval < scan.intervals.size(); ++interval) {
      const std::size_t first = k;
      for (; k < read.size() && IntervalOf(read[k].index) == interval; ++k) {}
      const TJpegInterval& span = scan.intervals[interval];
      codes.clear();
      std::size_t m = FirstOf(interval), position = 0;
      TPredictors predictors{};
      if (noted && k > first) {
        for (const TMcuCoder::TFoundCode& f : found[interval])
          if (lengthened[std::size_t(f.scanIndex)][f.ac][f.symbol]) codes.push_back(f);
        m = read[k - 1].index + 1;
        position = read[k - 1].end;
        predictors = read[k - 1].after;
      } else {
        data[interval] = TEntropyData(file.subspan(span.begin, span.end - span.begin));
        if (data[interval].HasFillBytes()) return false;
      }
      TBitReader reader(data[interval], position);
      if (!coder.Skip(reader, predictors, LastOf(interval) + 1 - m, data[interval].Bits(), &lengthened, &codes))
        return false;
      const std::size_t end = reader.Position();
      if (end > data[interval].Bits() || (end + 7) / 8 < data[interval].Size()) return false;

      // Codes within the MCUs coded anew go with them.
      ends.clear();
      bool recoded = false;
      for (const TMcuCoder::TFoundCode& f : codes) ends.push_back(f.end);
      for (std::size_t j = first; j < k; ++j) {
        if (!read[j].recoded) continue;
        recoded = true;
        std::erase_if(ends, [&](std::size_t e) { return e > read[j].begin && e <= read[j].end; });
      }
      if (ends.empty() && !recoded) continue;
      out.insert(out.end(), file.begin() + std::ptrdiff_t(copied), file.begin() + std::ptrdiff_t(span.begin));
      if (!WriteEdited(interval, first, k, ends, end, encoder, out)) return false;
      copied = span.end;
    }
    out.insert(out.end(), file.begin() + std::ptrdiff_t(copied), file.end());
    return true;
  }

  // One interval written again after `out`, its data ending at bit `end`:
  // a 0 bit put after each code ending at `inserts`, the runs of MCUs to
  // code anew among the read ones [k, next) coded with `encoder`, the bits
  // between copied. False when a table lacks a symbol.
  bool WriteEdited(std::size_t interval, std::size_t k, std::size_t next, std::span<const std::size_t> inserts,
                   std::size_t end, const TMcuCoder& encoder, std::vector<std::uint8_t>& out) const {
    const TEntropyData& bits = data[interval];
    std::size_t position = inserts.empty() ? end : inserts.front();
    for (std::size_t j = k; j < next; ++j)
      if (read[j].recoded) {
        position = std::min(position, read[j].begin);
        break;
      }
    TBitWriter writer(out);
    writer.Begin(bits, position);
    std::size_t i = 0;
    auto copyTo = [&](std::size_t to) {
      for (; i < inserts.size() && inserts[i] <= to; ++i) {
        writer.Copy(bits, position, inserts[i]);
        writer.Put(0, 1);
        position = inserts[i];
      }
      writer.Copy(bits, position, to);
      position = to;
    };
    for (std::size_t j = k; j < next;) {
      if (!read[j].recoded) {
        ++j;
        continue;
      }
      copyTo(read[j].begin);
      TPredictors predictors = read[j].before;
      do {
        if (!encoder.Encode(writer, predictors, &coefficients[j * blockValues])) return false;
        position = read[j].end;
        ++j;
      } while (j < next && RunGoesOn(j));
    }
    copyTo(end);
    writer.PadWithOnes();
    return true;
  }

  // The read MCUs of one interval, [k, next), written again after `out`:
  // the bytes up to the first MCU to code anew as they are, each run of
  // such MCUs coded anew with `encoder`'s tables, the bits between and
  // after the runs copied. False when a table lacks a symbol or the end
  // does not decode.
  bool WriteInterval(std::size_t k, std::size_t next, const TMcuCoder& encoder, std::vector<std::uint8_t>& out) const {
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
        if (!encoder.Encode(writer, predictors, &coefficients[k * blockValues])) return false;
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
      if (!coder.Skip(reader, predictors, LastOf(interval) - last.index, end)) return false;
      end = reader.Position();
    }
    writer.Copy(bits, position, end);
    writer.PadWithOnes();
    return true;
  }
};

// Tables of the scan's own, in place of those lacking a symbol.
struct TOwnTables {
  std::array<std::array<std::unique_ptr<THuffmanCode>, 4>, 2> codes;  // by class and number
  std::vector<std::vector<std::uint8_t>> definitions;
  std::vector<const THuffmanCode*> dc, ac;  // the scan's tables by scan index, these where given

  // False for a table that is no code libjpeg would take.
  bool Add(int tableClass, int number, const JHUFF_TBL& table) {
    auto code = std::make_unique<THuffmanCode>();
    if (!code->Assign(table)) return false;
    codes[std::size_t(tableClass)][std::size_t(number)] = std::move(code);
    definitions.push_back(Definition(tableClass, number, table));
    return true;
  }
  void Apply(const TScanTables& tables) {
    dc = tables.dc;
    ac = tables.ac;
    for (std::size_t i = 0; i < dc.size(); ++i) {
      if (const auto& own = codes[0][std::size_t(tables.dcNumbers[i])]) dc[i] = own.get();
      if (const auto& own = codes[1][std::size_t(tables.acNumbers[i])]) ac[i] = own.get();
    }
  }
};

// Codes longer than this may be lengthened: the fast decoding tables
// never hold them, so the walk that finds them sees every one.
constexpr int kShortestLengthened = THuffmanCode::kFastBits + 1;

// Whether a table holds every symbol baseline coding has.
bool HoldsEverySymbol(const THuffmanCode& code, bool ac) {
  if (!ac) {
    for (int size = 0; size <= TMcuCoder::kMaxDcBits; ++size)
      if (!code.Has(std::uint8_t(size))) return false;
    return true;
  }
  if (!code.Has(0x00) || !code.Has(0xF0)) return false;
  for (int run = 0; run < 16; ++run)
    for (int size = 1; size <= TMcuCoder::kMaxAcBits; ++size)
      if (!code.Has(std::uint8_t(run << 4 | size))) return false;
  return true;
}

// The symbols whose codes may be lengthened to make room in a table that
// lacks symbols (LengthenedTable takes the last of a length from 15 down to
// kShortestLengthened), by scan index. Reading notes where their codes lie.
// Empty when every table holds every symbol.
TMcuCoder::TWatched LengthenableSymbols(const jpeg_decompress_struct& cinfo, const TScanTables& tables) {
  TMcuCoder::TWatched watched(tables.dc.size());
  bool any = false;
  for (std::size_t i = 0; i < tables.dc.size(); ++i)
    for (int tableClass = 0; tableClass < 2; ++tableClass) {
      if (HoldsEverySymbol(*(tableClass ? tables.ac : tables.dc)[i], tableClass)) continue;
      const int number = (tableClass ? tables.acNumbers : tables.dcNumbers)[i];
      const JHUFF_TBL& table = *(tableClass ? cinfo.ac_huff_tbl_ptrs : cinfo.dc_huff_tbl_ptrs)[number];
      std::size_t count = 0;
      for (int length = 1; length <= 15; ++length) {
        count += table.bits[length];
        if (length >= kShortestLengthened && table.bits[length]) {
          watched[i][std::size_t(tableClass)][table.huffval[count - 1]] = true;
          any = true;
        }
      }
    }
  if (!any) watched.clear();
  return watched;
}

// Tables of the scan's own for those lacking symbols that hold the file's
// codes: the symbols added in unused code space, else by lengthening the
// codes of rare symbols (noted in `lengthened`, by scan index). False when
// a table has room neither way.
bool MakeRoom(const jpeg_decompress_struct& cinfo, const TScanTables& tables,
              const std::array<std::array<std::vector<std::uint8_t>, 4>, 2>& lacking, TOwnTables& own,
              TMcuCoder::TWatched& lengthened, bool& anyLengthened) {
  for (int tableClass = 0; tableClass < 2; ++tableClass)
    for (int number = 0; number < 4; ++number) {
      const std::vector<std::uint8_t>& symbols = lacking[std::size_t(tableClass)][std::size_t(number)];
      if (symbols.empty()) continue;
      const JHUFF_TBL& original = *(tableClass ? cinfo.ac_huff_tbl_ptrs : cinfo.dc_huff_tbl_ptrs)[number];
      JHUFF_TBL table;
      std::vector<std::uint8_t> longer;
      if (ExtendedTable(original, symbols, table)) {
        if (!own.Add(tableClass, number, table)) return false;
        continue;
      }
      if (!LengthenedTable(original, symbols, kShortestLengthened, table, longer) ||
          !own.Add(tableClass, number, table))
        return false;
      // Every code but those lengthened as the file's; those with a 0 after.
      const THuffmanCode& made = *own.codes[std::size_t(tableClass)][std::size_t(number)];
      const std::vector<int>& numbers = tableClass ? tables.acNumbers : tables.dcNumbers;
      const std::size_t i = std::size_t(std::find(numbers.begin(), numbers.end(), number) - numbers.begin());
      const THuffmanCode& before = *(tableClass ? tables.ac : tables.dc)[i];
      for (int symbol = 0; symbol < 256; ++symbol) {
        const std::uint8_t s = std::uint8_t(symbol);
        const bool isLonger = std::find(longer.begin(), longer.end(), s) != longer.end();
        if (!before.Has(s)) continue;
        if (isLonger ? made.Size(s) != before.Size(s) + 1 || made.Code(s) != before.Code(s) << 1
                     : made.Size(s) != before.Size(s) || made.Code(s) != before.Code(s))
          return false;
      }
      for (std::size_t k = 0; k < numbers.size(); ++k)
        if (numbers[k] == number)
          for (std::uint8_t s : longer) lengthened[k][std::size_t(tableClass)][s] = true;
      anyLengthened = true;
    }
  return true;
}

}  // namespace

bool ReadScanTables(const jpeg_decompress_struct& cinfo, TScanTables& tables) {
  const std::size_t count = std::size_t(std::max(cinfo.comps_in_scan, 0));
  tables.components.clear();
  tables.codes.assign(2 * count, THuffmanCode());
  tables.dc.clear();
  tables.ac.clear();
  tables.dcNumbers.clear();
  tables.acNumbers.clear();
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
    acCode.PrepareReadingPast();
    tables.dc.push_back(&dcCode);
    tables.ac.push_back(&acCode);
    tables.dcNumbers.push_back(c->dc_tbl_no);
    tables.acNumbers.push_back(c->ac_tbl_no);
  }
  return true;
}

bool PatchHuffmanScan(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                      std::span<const TSpot> spots, std::vector<std::uint8_t>& out, std::size_t* changedBlocks,
                      TScanPatch* how) {
  if (how) *how = TScanPatch::kCodesKept;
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
  TScanReading scan{layout, coder, cinfo->restart_interval, layout.slots.size() * 64, {}, {}, {}, {}, nullptr, {}};
  const std::size_t intervals = scan.restart ? (layout.Count() + scan.restart - 1) / scan.restart : 1;
  if (structure.scans[0].intervals.size() != intervals || !RestartMarkersInOrder(file, structure.scans[0]))
    return false;

  const std::vector<TRepairGroup> groups = PlanRepairGroups(frame, spots);
  const TMcuCoder::TWatched lengthenable = LengthenableSymbols(*cinfo, tables);
  if (!lengthenable.empty()) scan.watched = &lengthenable;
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

  // The symbols the MCUs coded anew need that their tables lack, by class
  // and table number.
  // Tables that hold every symbol lack none: the coding itself then finds
  // a block baseline coding cannot hold.
  bool complete = true;
  for (std::size_t i = 0; i < tables.dc.size(); ++i)
    complete = complete && HoldsEverySymbol(*tables.dc[i], false) && HoldsEverySymbol(*tables.ac[i], true);
  std::array<std::array<std::vector<std::uint8_t>, 4>, 2> lacking;
  bool lacks = false;
  if (!complete && !scan.RecodedSymbols([&](bool ac, int scanIndex, std::uint8_t symbol, std::uint32_t, int) {
        const std::size_t i = std::size_t(scanIndex);
        if ((ac ? tables.ac[i] : tables.dc[i])->Has(symbol)) return true;
        std::vector<std::uint8_t>& list = lacking[ac][std::size_t(ac ? tables.acNumbers[i] : tables.dcNumbers[i])];
        if (std::find(list.begin(), list.end(), symbol) == list.end()) list.push_back(symbol);
        lacks = true;
        return true;
      }))
    return false;  // a block baseline coding cannot hold

  out.clear();
  out.reserve(file.size() + file.size() / 64 + 1024);
  if (!lacks) return scan.WriteChanged(file, structure.scans[0], coder, 0, out);

  // Tables of the scan's own in a DHT just before its SOS; no scan follows
  // that would need the file's tables again.
  const std::size_t sos = structure.segments[structure.scans[0].header].offset;
  TOwnTables own;
  TMcuCoder::TWatched lengthened(tables.dc.size());
  bool anyLengthened = false;
  if (MakeRoom(*cinfo, tables, lacking, own, lengthened, anyLengthened)) {
    own.Apply(tables);
    const TMcuCoder encoder(layout, own.dc, own.ac);
    const std::vector<std::uint8_t> dht = DhtSegment(own.definitions);
    out.insert(out.end(), file.begin(), file.begin() + std::ptrdiff_t(sos));
    out.insert(out.end(), dht.begin(), dht.end());
    if (how) *how = anyLengthened ? TScanPatch::kCodesLengthened : TScanPatch::kTablesExtended;
    if (!anyLengthened) return scan.WriteChanged(file, structure.scans[0], encoder, sos, out);
    return scan.WriteLengthened(file, structure.scans[0], encoder, lengthened, sos, out);
  }

  // No room: tables made for the symbols the scan now sends, and every
  // interval coded again with them.
  std::vector<TRecodedMcu> recoded;
  for (std::size_t k = 0; k < read.size(); ++k)
    if (read[k].recoded) recoded.push_back({read[k].index, &scan.coefficients[k * scan.blockValues]});
  const TScanTranscoder transcoder(file, structure.scans[0], layout, scan.restart, tables.dc, tables.ac, recoded);
  TScanSymbolCounts counts;
  if (!transcoder.Count(counts)) return false;
  own = TOwnTables();
  for (int tableClass = 0; tableClass < 2; ++tableClass)
    for (int number = 0; number < 4; ++number) {
      if (lacking[std::size_t(tableClass)][std::size_t(number)].empty()) continue;
      const std::vector<int>& numbers = tableClass ? tables.acNumbers : tables.dcNumbers;
      std::array<long, 257> sum{};
      for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] == number)
          for (std::size_t symbol = 0; symbol < 256; ++symbol) sum[symbol] += counts[i][std::size_t(tableClass)][symbol];
      if (!own.Add(tableClass, number, OptimalHuffmanTable(sum))) return false;
    }
  own.Apply(tables);
  const std::vector<std::uint8_t> dht = DhtSegment(own.definitions);
  const std::vector<TJpegInterval>& spans = structure.scans[0].intervals;
  out.insert(out.end(), file.begin(), file.begin() + std::ptrdiff_t(sos));
  out.insert(out.end(), dht.begin(), dht.end());
  out.insert(out.end(), file.begin() + std::ptrdiff_t(sos), file.begin() + std::ptrdiff_t(spans.front().begin));
  if (!transcoder.Write(own.dc, own.ac, out)) return false;
  out.insert(out.end(), file.begin() + std::ptrdiff_t(spans.back().end), file.end());
  if (how) *how = TScanPatch::kScanRecoded;
  return true;
}

}  // namespace glintmend
