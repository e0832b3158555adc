#pragma once
// The lossless repair's fast way for progressive Huffman files: our own
// decoder reads every scan, keeping whole only the blocks of the repair's
// windows (and, read again afterwards, those coded anew beside them); the
// changed blocks are coded again in each scan that sends a part of them
// that changed, from where the scan's coding starts afresh before them (no
// end-of-band run going on) to where it does after them, and every other
// byte of the file is copied as it is. A scan is read only as far as that
// needs, its tail copied unread, unless the tail's end is in doubt (a
// shifted tail whose last bits may be padding).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/repair/SpotRepair.h"
#include "core/jpeg/JpegStructure.h"

namespace glintmend {

// Puts the repaired file into `out` and returns true; returns false when
// the file is of another kind or needs libjpeg's judgement (a table lacking
// a symbol the new coding needs, data that do not decode or leave bytes
// over, a scan script libjpeg would warn of or that leaves coefficients
// unfinished): the caller then takes the coefficient rewrite, which gives
// the same coefficients. Sets *changedBlocks when it returns true. EJPEG
// for a header libjpeg cannot read; EOSError (ENOMEM) beyond the memory
// limit.
bool PatchProgressiveScans(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                           std::span<const TSpot> spots, std::vector<std::uint8_t>& out,
                           std::size_t* changedBlocks = nullptr);

}  // namespace glintmend
