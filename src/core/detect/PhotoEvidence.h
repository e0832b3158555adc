#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/pixels/Raster.h"

namespace glintmend {

// What one photo says about a defect at each pixel: by how much the pixel
// stands out of its surroundings, measured against the spread of the
// texture around it. Kept for light and for two colour differences (blue
// and red against the light, as shares of the light, so shade and the grain
// of a tinted ground leave them flat), the colours at half resolution, as
// JPEG photos carry them; a defect that no single photo shows clearly adds
// up over many.
struct TEvidencePlane {
  int width = 0, height = 0;
  // Per pixel, row by row: the excess over the robust level of the ring of
  // 8 samples around it, in quarters of the local spread, from -2 to +4
  // spreads (one photo's star or glint weighs no more than that).
  std::vector<std::int8_t> units;
  std::int8_t At(int x, int y) const { return units[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

inline constexpr int kEvidenceUnitsPerSpread = 4;
inline constexpr int kEvidenceMin = -2 * kEvidenceUnitsPerSpread, kEvidenceMax = 4 * kEvidenceUnitsPerSpread;

enum TEvidenceChannel { kEvidenceLight, kEvidenceBlue, kEvidenceRed, kEvidenceChannels };

struct TPhotoEvidence {
  // Light at full resolution; blue and red at half (each of their pixels
  // covers 2 x 2 of the photo's).
  TEvidencePlane planes[kEvidenceChannels];
  // Per photo pixel, about how many levels its brightest channel stands out
  // (0 to 255): how far compression rings around it.
  std::vector<std::uint8_t> levels;
};

// The evidence of a 24-bit raster (empty for any other); the second form
// refills `into`, reusing its memory.
TPhotoEvidence MeasureEvidence(const TBitmap& raster);
void MeasureEvidence(const TBitmap& raster, TPhotoEvidence& into);

// The same measured as the raster's rows come, top down, each row looked at
// while it is still in the cache: Start with the raster at its size, then
// Take(rows) whenever the rows before `rows` are complete, up to its height.
// The meter keeps its memory for the next photo.
class TEvidenceMeter {
 public:
  TEvidenceMeter();
  ~TEvidenceMeter();
  void Start(const TBitmap& raster, TPhotoEvidence& into);
  void Take(int rows);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// The ring's distance in each plane's pixels: a spot up to 5 photo pixels
// across is seen whole, and the colours' spread by halved resolution too.
inline constexpr int kEvidenceRing[kEvidenceChannels] = {3, 2, 2};

}  // namespace glintmend
