#pragma once
#include <cstdint>
#include <vector>

#include "core/pixels/ByteBuffer.h"
#include "core/pixels/Raster.h"

namespace glintmend {

// Encodes the raster as a baseline JFIF file: 3 components YCbCr from the
// raster's colours (palette colours for a palette raster, the fourth byte of
// a 32-bit raster dropped), libjpeg's defaults with the given quality
// (1..100, forced baseline) and the floating-point DCT, all tables written,
// rows top-down. out is replaced by the whole file, SOI to EOI, and keeps its
// capacity for the next call; an empty raster gives an empty out. EJPEG on a
// libjpeg error (out is then empty).
void EncodeJpeg(const TBitmap& raster, int quality, std::vector<std::uint8_t>& out);
void EncodeJpeg(const TBitmap& raster, int quality, TByteBuffer& out);

}  // namespace glintmend
