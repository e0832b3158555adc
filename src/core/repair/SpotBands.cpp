/*
 * Splits a spot list into row bands that can be repaired independently. Each spot's touched rows
 * become an interval, the intervals are sorted by top and merged while they overlap, and each band
 * gets its spots back in list order. RepairBand then repairs one band held as its own rows.
 */
#include "core/repair/SpotBands.h"

#include <algorithm>

namespace glintmend {

std::vector<TSpotBand> SpotBands(std::span<const TSpot> spots, int height) {
  struct TReach {
    int top, bottom;
    std::size_t index;
  };
  std::vector<TReach> reaches;
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const int h = spots[i].W / 2;
    // W / 2 is negative only for a negative W, and such a spot repairs nothing.
    if (h < 0) continue;
    const int top = std::max(0, spots[i].Y - h - 1);
    const int bottom = std::min(height - 1, spots[i].Y + h + 1);
    // Clipping leaves top past bottom for a spot wholly above or below the image, and that spot is
    // dropped.
    if (top <= bottom) reaches.push_back({top, bottom, i});
  }
  std::stable_sort(reaches.begin(), reaches.end(),
                   [](const TReach& a, const TReach& b) { return a.top < b.top; });

  std::vector<TSpotBand> bands;
  std::vector<std::size_t> members;
  auto close = [&] {
    // Reaches arrive in top order, so sorting the indices restores list order within the band.
    std::sort(members.begin(), members.end());
    for (std::size_t i : members) bands.back().spots.push_back(spots[i]);
    members.clear();
  };
  for (const TReach& r : reaches) {
    // A reach starting below the band's last row opens a new band. For example, rows 0..4 and 5..9
    // make two bands, while 0..4 and 4..9 make one band, 0..9.
    if (bands.empty() || r.top > bands.back().bottom) {
      if (!bands.empty()) close();
      bands.push_back({r.top, r.bottom, {}});
    } else {
      bands.back().bottom = std::max(bands.back().bottom, r.bottom);
    }
    members.push_back(r.index);
  }
  if (!bands.empty()) close();
  return bands;
}

void RepairBand(TBitmap& rows, const TSpotBand& band) {
  // The band's top is at most each repair's first row (or 0), so the
  // shifted centre stays within its 16 bits.
  for (const TSpot& s : band.spots) RepairSpot(rows, s.X, std::int16_t(s.Y - band.top), s.W);
}

}  // namespace glintmend
