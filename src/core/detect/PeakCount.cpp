#include "core/detect/PeakCount.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/detect/WideLanes.h"

namespace glintmend {

namespace {

// Half a spread: a photo where the pixel barely stands out does not count.
constexpr int kLeastPeak = kEvidenceUnitsPerSpread / 2;
// The deviation of a tile's counts never counts below this: a tile whose
// photos peak nowhere would make any count stand out.
constexpr float kLeastDeviation = 0.5f;

// A row's peaks counted into `counts`, for x in [begin, end) (inside the
// plane, its neighbours on either side read). Plain arrays, so it vectorises.
GLINTMEND_WIDE_LANES void CountPeaksOfRow(const std::int8_t* __restrict above, const std::int8_t* __restrict row,
                                          const std::int8_t* __restrict below, int begin, int end,
                                          std::uint8_t* __restrict counts) {
  for (int x = begin; x < end; ++x) {
    const std::int8_t around =
        std::max(std::max(std::max(above[x - 1], above[x]), std::max(above[x + 1], row[x - 1])),
                 std::max(std::max(row[x + 1], below[x - 1]), std::max(below[x], below[x + 1])));
    const std::uint8_t peak = (row[x] >= around) & (row[x] >= kLeastPeak) & (counts[x] != 0xFF);
    counts[x] = std::uint8_t(counts[x] + peak);
  }
}

}  // namespace

TPeakCount::TPeakCount(int width, int height)
    : width_(width), height_(height), counts_(std::size_t(width) * std::size_t(height)) {}

void TPeakCount::AddRows(const TEvidencePlane& light, const std::vector<bool>& counted, int tileSize,
                         int tileColumns, int top, int bottom) {
  if (light.width != width_ || light.height != height_ || width_ < 3 || height_ < 3) return;
  const std::size_t w = std::size_t(width_);
  // The columns [begin, end) to count in the tile row of runsOf: counted
  // tiles side by side in one run, a row of them mostly.
  std::vector<std::pair<int, int>> runs;
  int runsOf = -1;
  for (int y = std::max(top, 1); y < std::min(bottom, height_ - 1); ++y) {
    if (y / tileSize != runsOf) {
      runsOf = y / tileSize;
      runs.clear();
      const std::size_t first = std::size_t(runsOf) * std::size_t(tileColumns);
      for (int left = 0; left < width_; left += tileSize) {
        if (!counted[first + std::size_t(left / tileSize)]) continue;
        const int begin = std::max(left, 1), end = std::min(left + tileSize, width_ - 1);
        if (!runs.empty() && runs.back().second == begin) runs.back().second = end;
        else runs.push_back({begin, end});
      }
    }
    const std::int8_t* row = light.units.data() + std::size_t(y) * w;
    std::uint8_t* counts = counts_.data() + std::size_t(y) * w;
    for (const auto& [begin, end] : runs) CountPeaksOfRow(row - w, row, row + w, begin, end, counts);
  }
}

float TPeakCount::Standing(int x, int y, int tileSize, std::vector<TTileLevel>& tiles) const {
  if (x < 1 || y < 1 || x >= width_ - 1 || y >= height_ - 1) return 0.0f;
  const int columns = (width_ + tileSize - 1) / tileSize;
  const std::size_t t = std::size_t((y / tileSize) * columns + x / tileSize);
  if (tiles.empty()) tiles.resize(std::size_t(columns) * std::size_t((height_ + tileSize - 1) / tileSize));
  TTileLevel& level = tiles[t];
  if (!level.known) {
    // Over the tile's counted pixels.
    const int tileLeft = x / tileSize * tileSize, tileTop = y / tileSize * tileSize;
    const int left = std::max(tileLeft, 1), right = std::min(tileLeft + tileSize, width_ - 1);
    const int top = std::max(tileTop, 1), bottom = std::min(tileTop + tileSize, height_ - 1);
    double sum = 0, squares = 0;
    for (int qy = top; qy < bottom; ++qy) {
      const std::uint8_t* row = counts_.data() + std::size_t(qy) * std::size_t(width_);
      for (int qx = left; qx < right; ++qx) sum += row[qx], squares += double(row[qx]) * row[qx];
    }
    const double n = double(right - left) * double(bottom - top), mean = sum / n;
    level.mean = float(mean);
    level.deviation = std::max(kLeastDeviation, float(std::sqrt(std::max(squares / n - mean * mean, 0.0))));
    level.known = true;
  }
  return (float(counts_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]) - level.mean) / level.deviation;
}

}  // namespace glintmend
