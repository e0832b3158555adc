#pragma once
// Decoding a window of coefficient blocks into pixels, the way the whole
// picture decodes: the float IDCT, fancy upsampling, the file's colour
// space turned into RGB.
#include <cstdint>
#include <span>

#include "core/pixels/Raster.h"
#include "core/jpeg/lossless/JpegBlockWindow.h"

namespace glintmend {

// The pixels of the window's area (its iMCUs, cut at the picture's right
// and bottom edges) as a 24-bit raster; a grey picture gives plain greys,
// the same value in all three channels. Pixels in an iMCU on an edge of the
// window that is not an edge of the picture may differ from the whole
// picture's decoding (upsampling looks one sample across); all others are
// the same. EJPEG on a libjpeg error (a coefficient out of range).
TBitmap DecodeCoefficientWindow(const TJpegFrame& frame, const TCoefficientWindow& window);

// The same for the whole picture of `file`, a file of the frame: the file
// decoded as it is, without coding its blocks again first.
TBitmap DecodeWholePicture(const TJpegFrame& frame, std::span<const std::uint8_t> file);

}  // namespace glintmend
