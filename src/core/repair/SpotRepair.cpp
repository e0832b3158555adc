#include "core/repair/SpotRepair.h"

namespace glintmend {

TColor MixColors(TColor a, TColor b) noexcept {
  const std::uint32_t ua = std::uint32_t(ColorToRGB(a));
  const std::uint32_t ub = std::uint32_t(ColorToRGB(b));
  // Halve each byte without letting a carry cross into the next channel.
  return TColor(((ua & ub) + (((ua ^ ub) & 0x00FEFEFE) >> 1)) & 0x00FFFFFF);
}

void RepairSpot(TBitmap& raster, std::int16_t X, std::int16_t Y, std::int16_t W) {
  const int h = W / 2;
  if (h < 0) return;
  const int x = X, y = Y;
  auto P = [&raster](int px, int py) { return raster.GetPixel(px, py); };
  auto set = [&raster](int px, int py, TColor c) { raster.SetPixel(px, py, c); };

  // Quadrant pass: each quarter from its outer corner toward the centre.
  for (int j = -h; j <= 0; ++j) {
    for (int k = -h; k <= 0; ++k) {
      set(x + k, y + j, MixColors(P(x + k - 1, y + j), P(x + k, y + j - 1)));
      set(x - k, y + j, MixColors(P(x - k + 1, y + j), P(x - k, y + j - 1)));
      set(x + k, y - j, MixColors(P(x + k - 1, y - j), P(x + k, y - j + 1)));
      set(x - k, y - j, MixColors(P(x - k + 1, y - j), P(x - k, y - j + 1)));
    }
  }
  // Column pass, then row pass.
  for (int i = -h; i <= h; ++i) set(x, y + i, MixColors(P(x - 1, y + i), P(x + 1, y + i)));
  for (int i = -h; i <= h; ++i) set(x + i, y, MixColors(P(x + i, y - 1), P(x + i, y + 1)));
}

void RepairSpots(TBitmap& raster, std::span<const TSpot> spots) {
  for (const TSpot& s : spots) RepairSpot(raster, s.X, s.Y, s.W);
}

}  // namespace glintmend
