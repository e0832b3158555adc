#pragma once
#include <cstddef>
#include <cstdint>

#include "core/pixels/Raster.h"

namespace glintmend {

// Reads a BMP file held in memory into out, reusing its memory. Every check
// of the file comes first: a damaged file leaves out as it was (only memory
// running out while out is filled leaves it empty). A file of 0 bytes gives
// an empty raster.
//
// Read: the 12-byte core header and info headers of 40 bytes or more;
// 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with bit-field
// masks (16 and 32 bits); run-length data (RLE8, RLE4, bottom-up only),
// expanded to 24 bits; bottom-up and top-down rows. Pixel data that end
// early are read as far as they go; the rest stays zero.
//
// Fails with EInvalidGraphic when the file is no BMP this reader knows
// (type not "BM", planes not 1, other header sizes, depths or compressions),
// EReadError when the file ends inside its headers, masks or colour table,
// and EOSError (code 12, no memory) when the raster it describes cannot be
// made: above kMaxRasterPixels that is decided from the header alone.
void ReadBmp(const std::uint8_t* data, std::size_t size, TBitmap& out);

}  // namespace glintmend
