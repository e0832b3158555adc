/*
 * Loads BMP files by reading the whole file into memory and handing its bytes to ReadBmp, which
 * fills the target raster in place.
 */
#include <vector>

#include "core/bmp/BmpReader.h"
#include "core/files/FileIO.h"
#include "core/graphic/Graphic.h"

namespace glintmend {

void TBitmapGraphic::LoadFromFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  ReadBmp(bytes.data(), bytes.size(), bitmap_);
}

// Fills the caller's byte buffer as well as the raster, so the file's bytes remain available to
// the caller after decoding.
void TBitmapGraphic::LoadRasterFromFile(const std::string& path, TBitmap& raster,
                                        std::vector<std::uint8_t>& fileBytes) {
  ReadWholeFile(path, fileBytes);
  ReadBmp(fileBytes.data(), fileBytes.size(), raster);
}

}  // namespace glintmend
