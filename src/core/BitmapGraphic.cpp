/*
 * Parses a BMP file into a local raster and replaces bitmap_ only once parsing succeeds, so an
 * error keeps the old bitmap.
 */
#include <vector>

#include "core/bmp/BmpReader.h"
#include "core/FileIO.h"
#include "core/Graphic.h"

namespace glintmend {

void TBitmapGraphic::LoadFromFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  TBitmap raster;
  ReadBmp(bytes.data(), bytes.size(), raster);
  bitmap_ = std::move(raster);
}

}  // namespace glintmend
