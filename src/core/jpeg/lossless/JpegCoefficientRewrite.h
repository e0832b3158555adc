#pragma once
// The lossless repair through libjpeg's coefficient interface: every
// block is read, the covered ones are changed, and the file is written
// again with its coding kept (arithmetic stays arithmetic, progressive
// keeps its scan script, Huffman tables are optimised afresh), its APPn
// and COM segments in their order and its trailing bytes. Any JPEG that
// libjpeg reads takes this way.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/repair/SpotRepair.h"
#include "core/jpeg/JpegStructure.h"

namespace glintmend {

// The repaired file into `out`; the file itself when no block changes.
// Sets *changedBlocks when given. ELosslessRefusal for a file cut short or
// damaged, a progressive file that lacks scans or a sequential one that
// lacks a component, and the frames the repair cannot change; EJPEG for
// what libjpeg cannot read or write.
void RewriteJpegCoefficients(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                             std::span<const TSpot> spots, std::vector<std::uint8_t>& out,
                             std::size_t* changedBlocks = nullptr);

}  // namespace glintmend
