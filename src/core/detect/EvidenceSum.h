#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/detect/PeakCount.h"
#include "core/detect/PhotoEvidence.h"
#include "core/pixels/LargeArray.h"

namespace glintmend {

// A spot that the summed evidence shows.
struct TEvidenceSpot {
  int x = 0, y = 0;
  int radius = 0;  // how far the light's evidence reaches, 0 to 2
  int photos = 0;  // photos whose evidence within a pixel of it passes 2 spreads
  int levels = 0;  // the most it stood out in those photos, levels
  // How far the sum stands out of the sums around it, in their spreads
  // (0 where it does not).
  float significance[kEvidenceChannels] = {};
  float Strongest() const;
};

// The evidence of many photos, summed per pixel and channel. Memory, whatever
// the number of photos: per photo pixel 3 bytes of light (its sum and its
// largest term), 2 of photo count (1 up to 255 photos), 1 of levels and 1
// of the photos where its light peaks (TPeakCount); per
// colour plane pixel 3 (a quarter of a photo pixel each). While the spots
// are judged, 4 bytes more per photo pixel and per colour plane pixel hold
// the gathered sums.
class TEvidenceSum {
 public:
  TEvidenceSum() = default;
  TEvidenceSum(int width, int height);

  // Adds a photo of the size given; its evidence in tile t (of kTileSize,
  // row by row) counts only when `counted[t]`: a scene seen before there
  // adds nothing new. Its photo count counts everywhere.
  // With twoThreads, a half of the rows on each of two threads.
  void Add(const TPhotoEvidence& evidence, const std::vector<bool>& counted, int tileSize, int tileColumns,
           bool twoThreads = false);

  // The spots whose sum in some channel, gathered over a defect's reach,
  // stands out by `threshold` spreads of the same sums of their tile (a
  // light sum of its tile and of the tile of a grid shifted half a tile, so
  // a tile of sky and land does not judge the land by the sky's spread; a
  // light sum a little short of it too, where the photos peak at its pixel
  // far more often than at the tile's others: TPeakCount; a
  // tile that counted few photos has a wider spread, and the blue plane's
  // outermost pixels one as much wider as the edge's sums spread), shown in
  // at least `minPhotos` photos, strongest first, the halos of stronger
  // spots left out. With twoThreads, the sums are gathered and judged on two
  // threads (the same spots).
  std::vector<TEvidenceSpot> Spots(float threshold, int minPhotos, int tileSize, bool twoThreads = false) const;

  // Bytes held per photo pixel.
  static constexpr double kBytesPerPixel = 3 + 2 + 1 + 1 + 2 * 3 / 4.0;

 private:
  // Per pixel, the sum and its largest term: the sum is judged without it,
  // so one photo's star or glint there proves nothing.
  struct TPlaneSum {
    int width = 0, height = 0;
    TLargeArray<std::int16_t> sums;
    TLargeArray<std::int8_t> largest;
    int Robust(std::size_t i) const { return int(sums[i]) - largest[i]; }
    TLargeArray<std::int32_t> Gathered() const;
  };
  void AddRows(const TPhotoEvidence& evidence, const std::vector<bool>& counted, int tileSize, int tileColumns,
               int top, int bottom);

  int width_ = 0, height_ = 0;
  TPlaneSum planes_[kEvidenceChannels];
  void CountRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, int y);
  int PhotosAt(std::size_t i) const;
  // Per pixel, the photos that showed within a pixel of it: a byte each up
  // to 255 photos, two bytes (photos_) from then on, fewPhotos_ let go.
  int added_ = 0;
  TLargeArray<std::uint8_t> fewPhotos_;
  TLargeArray<std::uint16_t> photos_;
  std::vector<std::uint16_t> terms_;  // per tile, the photos whose evidence counted there
  TLargeArray<std::uint8_t> levels_;  // the most of the photos' levels where they showed it
  TPeakCount peaks_;
};

}  // namespace glintmend
