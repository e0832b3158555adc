#pragma once
#include <cstddef>
#include <cstdint>

#include "core/pixels/Raster.h"

namespace glintmend {

struct TJpegHeader {
  int width = 0;
  int height = 0;
  bool grayscale = false;    // one component
  bool progressive = false;
};

// Reads the markers up to the first scan. EJPEG on a libjpeg error, and
// EJPEG with libjpeg's "image too big" code (JERR_IMAGE_TOO_BIG) when the
// frame holds more than kMaxRasterPixels.
TJpegHeader ReadJpegHeader(const std::uint8_t* data, std::size_t size);

// Decodes a whole JPEG file at full size with the floating-point IDCT, fancy
// upsampling and block smoothing. Colour (YCbCr, RGB, and CMYK/YCCK turned
// into RGB) gives a 24-bit raster; greyscale an 8-bit raster whose palette is
// libjpeg's one-pass map of 236 greys, dithered by Floyd-Steinberg. Warnings
// are ignored; data that end early end the image.
// The raster is refilled in place, reusing its memory.
// On an error the raster keeps the rows decoded so far (the rest black), or
// is empty when the error came before the size was known, and EJPEG (or
// EOSError when the raster is too large to make) leaves.
void DecodeJpeg(const std::uint8_t* data, std::size_t size, TBitmap& raster);

}  // namespace glintmend
