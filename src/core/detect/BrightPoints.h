#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/pixels/Raster.h"

namespace glintmend {

// Colour channels as bits.
enum : std::uint8_t { kChannelRed = 1, kChannelGreen = 2, kChannelBlue = 4 };

// A small spot of one photo that is much brighter than its close
// surroundings in one or more channels.
struct TBrightPoint {
  int x = 0, y = 0;           // its centre pixel
  std::uint8_t channels = 0;  // the channels in which it stands out
  std::uint8_t excess = 0;    // by how much (levels), in the channel where most
  std::uint8_t radius = 0;    // how far its brightness reaches from the centre, 0 to 2
};

// The surroundings are sampled at this distance, so a spot up to 5 pixels
// across is seen whole.
inline constexpr int kRingRadius = 3;

// The bright points of a 24-bit raster, in row order. A pixel stands out in
// a channel when it exceeds the brightest of 8 samples at distance
// kRingRadius around it (across, along and diagonally; a sample outside the
// image is taken from the opposite side) by at least `minExcess`. Touching
// pixels that stand out form one point, centred on their centroid weighed by
// excess; a group wider or taller than 5 pixels is no small spot. When a
// photo holds more than `maxPoints`, the strongest are kept.
std::vector<TBrightPoint> FindBrightPoints(const TBitmap& raster, int minExcess, std::size_t maxPoints);

// The same found as the raster's rows come, top down: Start with the raster
// at its size, Take(rows) whenever the rows before `rows` are complete, and
// Points once all are. The finder keeps its memory for the next photo.
class TBrightPointFinder {
 public:
  TBrightPointFinder();
  ~TBrightPointFinder();
  void Start(const TBitmap& raster, int minExcess);
  void Take(int rows);
  std::vector<TBrightPoint> Points(std::size_t maxPoints) const;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
  const TBitmap* raster_ = nullptr;
  int minExcess_ = 1;
};

}  // namespace glintmend
