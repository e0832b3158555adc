#include "core/detect/EvidenceSum.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace glintmend {

namespace {

// Evidence of 2 spreads in one photo: the photo shows the spot.
constexpr int kShows = 2 * kEvidenceUnitsPerSpread;
// Spots closer than this are one: a strong coloured defect's halo from
// the halved colour resolution reaches this far.
constexpr int kApart = 4;
constexpr int kHaloReach = 12;
constexpr float kHaloRatio = 2.0f;
// The spread of a tile's sums never counts below this many units.
constexpr float kMinSumSpread = 2.0f;

// Each plane's pixels per photo pixel, along a side.
constexpr int Scale(int channel) { return channel == kEvidenceLight ? 1 : 2; }

// The median of a tile's sums and their spread (from the median absolute
// deviation), robust to the few spots among them.
struct TLevel {
  float median = 0, spread = kMinSumSpread;
};

TLevel LevelOf(std::vector<int>& values) {
  TLevel level;
  if (values.empty()) return level;
  const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  const int median = *middle;
  for (int& v : values) v = std::abs(v - median);
  std::nth_element(values.begin(), middle, values.end());
  level.median = float(median);
  level.spread = std::max(kMinSumSpread, 1.4826f * float(*middle));
  return level;
}

}  // namespace

float TEvidenceSpot::Strongest() const {
  return std::max({significance[0], significance[1], significance[2]});
}

TEvidenceSum::TEvidenceSum(int width, int height) : width_(width), height_(height) {
  for (int c = 0; c < kEvidenceChannels; ++c) {
    TPlaneSum& p = planes_[c];
    p.width = (width + Scale(c) - 1) / Scale(c), p.height = (height + Scale(c) - 1) / Scale(c);
    p.sums.assign(std::size_t(p.width) * std::size_t(p.height), 0);
    p.largest.assign(p.sums.size(), kEvidenceMin);
    p.second.assign(p.sums.size(), kEvidenceMin);
  }
  photos_.assign(std::size_t(width) * std::size_t(height), 0);
  levels_.assign(photos_.size(), 0);
}

void TEvidenceSum::Add(const TPhotoEvidence& evidence, const std::vector<bool>& counted, int tileSize,
                       int tileColumns) {
  for (int c = 0; c < kEvidenceChannels; ++c) {
    const TEvidencePlane& in = evidence.planes[c];
    TPlaneSum& sum = planes_[c];
    if (in.width != sum.width || in.height != sum.height) return;
  }
  if (evidence.levels.size() != levels_.size()) return;
  for (int c = 0; c < kEvidenceChannels; ++c) {
    const TEvidencePlane& in = evidence.planes[c];
    TPlaneSum& sum = planes_[c];
    const int tile = tileSize / Scale(c);
    for (int y = 0; y < sum.height; ++y) {
      const std::int8_t* units = in.units.data() + std::size_t(y) * std::size_t(sum.width);
      std::int16_t* sums = sum.sums.data() + std::size_t(y) * std::size_t(sum.width);
      std::int8_t* largest = sum.largest.data() + std::size_t(y) * std::size_t(sum.width);
      std::int8_t* second = sum.second.data() + std::size_t(y) * std::size_t(sum.width);
      for (int left = 0; left < sum.width; left += tile) {
        if (!counted[std::size_t((y / tile) * tileColumns + left / tile)]) continue;
        const int right = std::min(left + tile, sum.width);
        for (int x = left; x < right; ++x) {
          sums[x] = std::int16_t(std::clamp(int(sums[x]) + int(units[x]), -32768, 32767));
          second[x] = std::max(second[x], std::min(largest[x], units[x]));
          largest[x] = std::max(largest[x], units[x]);
        }
      }
    }
  }
  const TEvidencePlane& light = evidence.planes[kEvidenceLight];
  const TEvidencePlane& blue = evidence.planes[kEvidenceBlue];
  const TEvidencePlane& red = evidence.planes[kEvidenceRed];
  for (int y = 0; y < height_; ++y) {
    const std::int8_t* l = light.units.data() + std::size_t(y) * std::size_t(width_);
    const std::int8_t* b = blue.units.data() + std::size_t(y / 2) * std::size_t(blue.width);
    const std::int8_t* r = red.units.data() + std::size_t(y / 2) * std::size_t(red.width);
    std::uint16_t* photos = photos_.data() + std::size_t(y) * std::size_t(width_);
    const std::uint8_t* in = evidence.levels.data() + std::size_t(y) * std::size_t(width_);
    std::uint8_t* levels = levels_.data() + std::size_t(y) * std::size_t(width_);
    for (int x = 0; x < width_; ++x) {
      const bool shows = l[x] >= kShows || b[x / 2] >= kShows || r[x / 2] >= kShows;
      photos[x] = std::uint16_t(photos[x] + (shows && photos[x] < 0xFFFF));
      levels[x] = shows ? std::max(levels[x], in[x]) : levels[x];
    }
  }
}

std::vector<TEvidenceSpot> TEvidenceSum::Spots(float threshold, int minPhotos, int tileSize) const {
  // Each tile's level and spread, per channel.
  std::vector<TLevel> levels[kEvidenceChannels];
  std::vector<int> values;
  for (int c = 0; c < kEvidenceChannels; ++c) {
    const TPlaneSum& p = planes_[c];
    const int tile = tileSize / Scale(c);
    const int columns = (p.width + tile - 1) / tile, rows = (p.height + tile - 1) / tile;
    for (int ty = 0; ty < rows; ++ty)
      for (int tx = 0; tx < columns; ++tx) {
        values.clear();
        for (int y = ty * tile; y < std::min((ty + 1) * tile, p.height); ++y)
          for (int x = tx * tile; x < std::min((tx + 1) * tile, p.width); ++x)
            values.push_back(p.Robust(std::size_t(y) * std::size_t(p.width) + std::size_t(x)));
        levels[c].push_back(LevelOf(values));
      }
  }
  const auto significance = [&](int c, int x, int y) {
    const TPlaneSum& p = planes_[c];
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0.0f;
    const int tile = tileSize / Scale(c);
    const int columns = (p.width + tile - 1) / tile;
    const TLevel& level = levels[c][std::size_t((y / tile) * columns + x / tile)];
    const float s = (float(p.Robust(std::size_t(y) * std::size_t(p.width) + std::size_t(x))) - level.median) / level.spread;
    return std::max(s, 0.0f);
  };
  const auto lightSum = [&](int x, int y) {
    return planes_[kEvidenceLight].Robust(std::size_t(y) * std::size_t(width_) + std::size_t(x));
  };

  // Every pixel that stands out, at the photo's resolution.
  struct TStandingOut {
    int x, y;
    float significance;
  };
  std::vector<TStandingOut> standing;
  for (int c = 0; c < kEvidenceChannels; ++c) {
    const TPlaneSum& p = planes_[c];
    const int tile = tileSize / Scale(c);
    const int columns = (p.width + tile - 1) / tile;
    // Most pixels fall short of their tile's cutoff: one comparison each.
    std::vector<int> cutoffs;
    for (const TLevel& level : levels[c])
      cutoffs.push_back(int(std::ceil(level.median + (Scale(c) == 2 ? threshold / 2 : threshold) * level.spread)));
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        if (p.Robust(std::size_t(y) * std::size_t(p.width) + std::size_t(x)) <
            cutoffs[std::size_t((y / tile) * columns + x / tile)])
          continue;
        float s = significance(c, x, y);
        if (s < (Scale(c) == 2 ? threshold / 2 : threshold)) continue;
        int px = x * Scale(c), py = y * Scale(c);
        if (Scale(c) == 2) {
          // Where the light's sum is largest in the 2 x 2 it covers, or
          // near it where the light stands out too: the colours' halved
          // resolution smears a defect a pixel or two, its light stays.
          const auto brightest = [&](int from, int to) {
            int bx = px, by = py;
            for (int dy = from; dy <= to; ++dy)
              for (int dx = from; dx <= to; ++dx) {
                const int qx = px + dx, qy = py + dy;
                if (qx >= 0 && qy >= 0 && qx < width_ && qy < height_ && lightSum(qx, qy) > lightSum(bx, by))
                  bx = qx, by = qy;
              }
            return std::pair{bx, by};
          };
          auto [bx, by] = brightest(-2, 3);
          if (significance(kEvidenceLight, bx, by) < threshold / 2) std::tie(bx, by) = brightest(0, 1);
          px = bx, py = by;
          // A coloured defect lights the light a little too: the two
          // together, as one normal measure.
          if (s < threshold) s = (s + significance(kEvidenceLight, px, py)) / std::sqrt(2.0f);
          if (s < threshold) continue;
        }
        standing.push_back({px, py, s});
      }
  }
  std::sort(standing.begin(), standing.end(),
            [](const TStandingOut& a, const TStandingOut& b) { return a.significance > b.significance; });

  std::vector<TEvidenceSpot> spots;
  std::unordered_set<std::uint64_t> taken;  // the spots' pixels
  const auto key = [](int x, int y) { return std::uint64_t(std::uint32_t(y)) << 32 | std::uint32_t(x); };
  for (const TStandingOut& s : standing) {
    bool near = false;
    for (int dy = -kApart; dy <= kApart && !near; ++dy)
      for (int dx = -kApart; dx <= kApart && !near; ++dx) near = taken.count(key(s.x + dx, s.y + dy)) > 0;
    if (near) continue;
    // The halo of a strong coloured defect: JPEG's colour blocks smear it
    // over 16 x 16 pixels.
    const bool halo = std::any_of(spots.begin(), spots.end(), [&](const TEvidenceSpot& spot) {
      return std::abs(spot.x - s.x) <= kHaloReach && std::abs(spot.y - s.y) <= kHaloReach &&
             spot.Strongest() >= kHaloRatio * s.significance;
    });
    if (halo) continue;
    taken.insert(key(s.x, s.y));
    TEvidenceSpot spot;
    spot.x = s.x, spot.y = s.y;
    for (int c = 0; c < kEvidenceChannels; ++c) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          spot.significance[c] = std::max(spot.significance[c], significance(c, s.x / Scale(c) + dx, s.y / Scale(c) + dy));
    }
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = s.x + dx, y = s.y + dy;
        if (x >= 0 && y >= 0 && x < width_ && y < height_) {
          const std::size_t i = std::size_t(y) * std::size_t(width_) + std::size_t(x);
          spot.photos = std::max(spot.photos, int(photos_[i]));
          spot.levels = std::max(spot.levels, int(levels_[i]));
        }
      }
    // How far the light's evidence reaches: a third of the peak's, or half
    // the threshold.
    const float peak = significance(kEvidenceLight, s.x, s.y);
    const float reachLevel = std::max(threshold / 2, peak / 3);
    if (peak >= reachLevel)
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          if (significance(kEvidenceLight, s.x + dx, s.y + dy) >= reachLevel)
            spot.radius = std::max({spot.radius, std::abs(dx), std::abs(dy)});
    spots.push_back(spot);
  }
  std::erase_if(spots, [&](const TEvidenceSpot& s) { return s.photos < minPhotos; });
  return spots;
}

}  // namespace glintmend
