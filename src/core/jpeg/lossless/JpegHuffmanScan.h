#pragma once
// The lossless repair's fast way, for baseline Huffman files with a single
// scan: its own Huffman pass reads the MCUs up to the last one the repair
// needs, only the changed MCUs (and the DC difference after each run of
// them) are coded again with the file's own tables, and every other byte
// of the file is copied as it is. Where a changed block needs a symbol a
// table lacks, the scan gets tables of its own in a DHT before its SOS:
// the file's tables with the symbols added in their unused code space,
// which keeps every other code; else with room made by a code one bit
// longer for a rare symbol, whose codes in the data gain that bit; else
// tables made for the scan's symbols, and the whole scan coded again with
// them, symbol by symbol.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/repair/SpotRepair.h"
#include "core/jpeg/JpegStructure.h"
#include "core/jpeg/lossless/JpegHuffmanCode.h"

namespace glintmend {

// The Huffman tables of the scan whose header libjpeg read last, one DC
// and one AC table for each of its components, in scan order.
struct TScanTables {
  std::vector<int> components;      // frame indexes
  std::vector<THuffmanCode> codes;  // DC and AC of each component
  std::vector<const THuffmanCode*> dc, ac;
  std::vector<int> dcNumbers, acNumbers;  // the tables' numbers
};

// False for a table number out of range, a table the file lacks or one
// that is no code libjpeg would take. Keep the result where it is made or
// move it: dc and ac point into codes.
bool ReadScanTables(const jpeg_decompress_struct& cinfo, TScanTables& tables);

// How the scan was written: with the file's tables; with tables of its own
// holding the file's codes and more; the same, but for a few rare symbols
// whose codes are one bit longer; with tables made for it, the whole scan
// coded again.
enum class TScanPatch { kCodesKept, kTablesExtended, kCodesLengthened, kScanRecoded };

// Puts the repaired file into `out` and returns true; returns false when
// the file is of another kind or needs libjpeg's judgement (data that do
// not decode, hold fill bytes or leave bytes over, restart markers out of
// order, a block baseline coding cannot hold): the caller then takes the
// coefficient rewrite, which gives the same coefficients. Sets
// *changedBlocks and *how when it returns true. ELosslessRefusal and EJPEG
// as RewriteJpegCoefficients.
bool PatchHuffmanScan(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                      std::span<const TSpot> spots, std::vector<std::uint8_t>& out,
                      std::size_t* changedBlocks = nullptr, TScanPatch* how = nullptr);

}  // namespace glintmend
