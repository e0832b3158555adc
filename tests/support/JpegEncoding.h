#pragma once
#include <cstdint>
#include <string>

#include "core/jpeg/JpegImage.h"

namespace glintmend::testing {

// The bytes the JPEG writer makes of a raster at a quality, for comparing
// with what a conversion wrote.
inline std::string EncodedAt(const TBitmap& raster, int quality) {
  TJPEGImage jpeg;
  jpeg.Assign(raster);
  jpeg.CompressionQuality = std::uint8_t(quality);
  jpeg.Compress();
  return std::string(jpeg.Data().begin(), jpeg.Data().end());
}

}  // namespace glintmend::testing
