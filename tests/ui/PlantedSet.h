// Small photos for finding spots: two planted defects among glints of
// single photos.
#pragma once
#include <string>
#include <vector>

#include "core/bmp/BmpWriter.h"
#include "support/DetectionSet.h"
#include "support/ScratchDir.h"

namespace glintmend {

// Six photos of different scenes, 160 x 120, each with bright points of
// its own; two defects show in them: a strong one in all, a weaker one in
// four.
inline std::vector<std::string> WritePlantedSet(const testing::TScratchDir& folder) {
  std::vector<std::string> files;
  for (int photo = 0; photo < 6; ++photo) {
    TBitmap raster;
    raster.SetSize(160, 120, 24);
    const std::uint32_t seed = 77u + std::uint32_t(photo) * 1000u;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) {
        const int v = 40 + int(120 * testing::SetNoise(x, y, 23, seed));
        raster.SetPixel(x, y, RGB(v, v * 9 / 10, v * 8 / 10));
      }
    auto dot = [&](int x, int y, int level) {
      const TColor c = raster.GetPixel(x, y);
      const int v = std::min(255, (c & 0xFF) + level);
      raster.SetPixel(x, y, RGB(v, v, v));
    };
    for (int i = 0; i < 4; ++i) {  // decoys: this photo's own glints
      const std::uint32_t h = testing::SetHash(seed + std::uint32_t(i));
      dot(int(10 + h % 140), int(10 + (h >> 8) % 100), 150);
    }
    dot(40, 30, 200);
    if (photo % 3 != 2) dot(120, 90, 130);
    files.push_back(folder / ("p" + std::to_string(photo) + ".bmp"));
    WriteBmp(raster, files.back());
  }
  return files;
}

}  // namespace glintmend
