#include "core/detect/BrightPoints.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/detect/WideLanes.h"

namespace glintmend {

namespace {

constexpr int kMaxPointSide = 5;
// Pixels that stand out, kept before grouping; past this the weakest go.
constexpr std::size_t kMaxStandingOut = std::size_t(1) << 20;
// The bytes whose maximum is looked at before a run is searched pixel by
// pixel: 32 pixels, three lanes of AVX2.
constexpr std::size_t kRunBytes = 96;

// A pixel that stands out; excess in the raster's byte order (B, G, R).
struct TStandingOut {
  int x, y;
  std::uint8_t excess[3];
  std::uint8_t Largest() const { return std::max({excess[0], excess[1], excess[2]}); }
};

constexpr std::uint8_t kByteChannel[3] = {kChannelBlue, kChannelGreen, kChannelRed};

// The ring's rows for row y: above and below, taken from the other side at
// the image's top and bottom (y itself when the image is too low for both).
int RingRowAbove(int y, int height) {
  if (y - kRingRadius >= 0) return y - kRingRadius;
  return y + kRingRadius < height ? y + kRingRadius : y;
}
int RingRowBelow(int y, int height) {
  if (y + kRingRadius < height) return y + kRingRadius;
  return y - kRingRadius >= 0 ? y - kRingRadius : y;
}

// The excess of each byte of `row` over the brightest of its 8 ring samples,
// for the bytes whose ring lies inside the row. The plain loop vectorises.
GLINTMEND_WIDE_LANES void InteriorExcess(const std::uint8_t* __restrict up, const std::uint8_t* __restrict row,
                    const std::uint8_t* __restrict down, std::size_t begin, std::size_t end,
                    std::uint8_t* __restrict out) {
  constexpr std::size_t d = 3 * kRingRadius;
  for (std::size_t i = begin; i < end; ++i) {
    const std::uint8_t m =
        std::max(std::max(std::max(up[i - d], up[i]), std::max(up[i + d], row[i - d])),
                 std::max(std::max(row[i + d], down[i - d]), std::max(down[i], down[i + d])));
    const std::uint8_t v = row[i];
    out[i] = std::uint8_t(std::max(v, m) - m);
  }
}

// The same for one pixel near the left or right edge, whose ring columns
// outside the image are taken from the other side.
struct TRingColumns {
  int left, right;
};
TRingColumns RingColumns(int x, int width) {
  int left = x - kRingRadius, right = x + kRingRadius;
  if (left < 0) left = right < width ? right : x;
  if (right >= width) right = x - kRingRadius >= 0 ? x - kRingRadius : x;
  return {left, right};
}

std::uint8_t RingMax(const std::uint8_t* up, const std::uint8_t* row, const std::uint8_t* down,
                     int x, TRingColumns columns, int channel) {
  const std::size_t l = std::size_t(columns.left) * 3 + std::size_t(channel);
  const std::size_t c = std::size_t(x) * 3 + std::size_t(channel);
  const std::size_t r = std::size_t(columns.right) * 3 + std::size_t(channel);
  return std::max({up[l], up[c], up[r], row[l], row[r], down[l], down[c], down[r]});
}

void EdgeExcess(const std::uint8_t* up, const std::uint8_t* row, const std::uint8_t* down, int x,
                int width, std::uint8_t* out) {
  const TRingColumns columns = RingColumns(x, width);
  for (int c = 0; c < 3; ++c) {
    const std::uint8_t m = RingMax(up, row, down, x, columns, c);
    const std::uint8_t v = row[std::size_t(x) * 3 + std::size_t(c)];
    out[std::size_t(x) * 3 + std::size_t(c)] = std::uint8_t(std::max(v, m) - m);
  }
}

// The largest of a run's kRunBytes bytes, in wide lanes.
GLINTMEND_AVX2_LANES std::uint8_t MostOfRun(const std::uint8_t* __restrict bytes) {
  std::uint8_t most = 0;
  for (std::size_t i = 0; i < kRunBytes; ++i) most = std::max(most, bytes[i]);
  return most;
}

// Every pixel that stands out, in row order; rowStart[y] is the index of
// row y's first one. Found as the raster's rows come.
class TStandingOutPixels {
 public:
  void Start(const TBitmap& raster, int minExcess) {
    raster_ = &raster, floor_ = std::uint8_t(minExcess), y_ = 0;
    pixels.clear(), rowStart.clear();
    excess_.resize(std::size_t(raster.Width()) * 3);
    rowStart.reserve(std::size_t(raster.Height()) + 1);
  }

  // The rows whose ring lies before `rows`.
  void Take(int rows) {
    const TBitmap& raster = *raster_;
    const int width = raster.Width(), height = raster.Height();
    for (; y_ < height && (y_ + kRingRadius < rows || rows >= height); ++y_) {
      const int y = y_;
      rowStart.push_back(pixels.size());
      const std::uint8_t* up = raster.ScanLine(RingRowAbove(y, height));
      const std::uint8_t* row = raster.ScanLine(y);
      const std::uint8_t* down = raster.ScanLine(RingRowBelow(y, height));
      const int interiorBegin = std::min(kRingRadius, width);
      const int interiorEnd = std::max(width - kRingRadius, interiorBegin);
      InteriorExcess(up, row, down, std::size_t(interiorBegin) * 3, std::size_t(interiorEnd) * 3,
                     excess_.data());
      for (int x = 0; x < interiorBegin; ++x) EdgeExcess(up, row, down, x, width, excess_.data());
      for (int x = interiorEnd; x < width; ++x) EdgeExcess(up, row, down, x, width, excess_.data());
      Collect(excess_, y);
    }
    if (y_ == height && rowStart.size() == std::size_t(height)) rowStart.push_back(pixels.size());
  }

  std::vector<TStandingOut> pixels;
  std::vector<std::size_t> rowStart;

 private:
  void Collect(const std::vector<std::uint8_t>& excess, int y) {
    for (std::size_t run = 0; run < excess.size(); run += kRunBytes) {
      const std::size_t end = std::min(run + kRunBytes, excess.size());
      std::uint8_t most = 0;
      if (end - run == kRunBytes) {
        most = MostOfRun(excess.data() + run);
      } else {
        for (std::size_t i = run; i < end; ++i) most = std::max(most, excess[i]);
      }
      if (most < floor_) continue;
      for (std::size_t i = run; i < end; i += 3) {
        const TStandingOut p{int(i / 3), y, {excess[i], excess[i + 1], excess[i + 2]}};
        if (p.Largest() >= floor_) Keep(p);
      }
    }
  }

  // A photo of noise could stand out everywhere: past the limit, the weaker
  // half goes and the floor rises, so memory stays bounded.
  void Keep(const TStandingOut& p) {
    if (pixels.size() == kMaxStandingOut) {
      std::vector<std::uint8_t> levels(pixels.size());
      for (std::size_t i = 0; i < pixels.size(); ++i) levels[i] = pixels[i].Largest();
      std::nth_element(levels.begin(), levels.begin() + std::ptrdiff_t(levels.size() / 2), levels.end());
      floor_ = std::uint8_t(std::min(255, levels[levels.size() / 2] + 1));
      std::size_t kept = 0, row = 0;
      for (std::size_t i = 0; i < pixels.size(); ++i) {
        while (row < rowStart.size() && rowStart[row] == i) rowStart[row++] = kept;
        if (pixels[i].Largest() >= floor_) pixels[kept++] = pixels[i];
      }
      while (row < rowStart.size()) rowStart[row++] = kept;
      pixels.resize(kept);
      if (p.Largest() < floor_) return;
    }
    pixels.push_back(p);
  }

  const TBitmap* raster_ = nullptr;
  std::uint8_t floor_ = 0;
  int y_ = 0;  // the next row to look at
  std::vector<std::uint8_t> excess_;
};

// Union-find over the standing-out pixels: touching ones (8 neighbours)
// share a root.
class TGroups {
 public:
  explicit TGroups(const TStandingOutPixels& s) : parent_(s.pixels.size()) {
    std::iota(parent_.begin(), parent_.end(), std::size_t(0));
    for (std::size_t i = 0; i < s.pixels.size(); ++i) {
      const TStandingOut& p = s.pixels[i];
      // The left neighbour in the same row, and the three above.
      if (i > 0 && s.pixels[i - 1].y == p.y && s.pixels[i - 1].x == p.x - 1) Join(i, i - 1);
      if (p.y == 0) continue;
      const auto begin = s.pixels.begin() + std::ptrdiff_t(s.rowStart[std::size_t(p.y) - 1]);
      const auto end = s.pixels.begin() + std::ptrdiff_t(s.rowStart[std::size_t(p.y)]);
      auto it = std::lower_bound(begin, end, p.x - 1,
                                 [](const TStandingOut& q, int x) { return q.x < x; });
      for (; it != end && it->x <= p.x + 1; ++it) Join(i, std::size_t(it - s.pixels.begin()));
    }
  }
  std::size_t Root(std::size_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }

 private:
  void Join(std::size_t a, std::size_t b) {
    a = Root(a), b = Root(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }
  std::vector<std::size_t> parent_;
};

struct TGroup {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  double weight = 0, sumX = 0, sumY = 0;
  std::uint8_t channels = 0;
  std::uint8_t excess = 0;
  int peakX = 0, peakY = 0;
  int peakChannel = 0;
  bool tooLarge = false;
};

// How far from (cx, cy) the point's brightness reaches: the largest
// distance, up to 2, of a pixel that rises a third of the peak's excess
// above the ring's level, in the peak's brightest channel.
std::uint8_t Radius(const TBitmap& raster, const TGroup& g, int cx, int cy) {
  const int width = raster.Width(), height = raster.Height();
  const int c = g.peakChannel;
  const std::uint8_t* row = raster.ScanLine(g.peakY);
  const std::uint8_t ring = RingMax(raster.ScanLine(RingRowAbove(g.peakY, height)), row,
                                    raster.ScanLine(RingRowBelow(g.peakY, height)), g.peakX,
                                    RingColumns(g.peakX, width), c);
  const int peak = row[std::size_t(g.peakX) * 3 + std::size_t(c)];
  const int level = ring + std::max(1, (peak - ring) / 3);
  int radius = 0;
  for (int y = std::max(cy - 2, 0); y <= std::min(cy + 2, height - 1); ++y) {
    const std::uint8_t* line = raster.ScanLine(y);
    for (int x = std::max(cx - 2, 0); x <= std::min(cx + 2, width - 1); ++x)
      if (line[std::size_t(x) * 3 + std::size_t(c)] >= level)
        radius = std::max({radius, std::abs(x - cx), std::abs(y - cy)});
  }
  return std::uint8_t(radius);
}

}  // namespace

struct TBrightPointFinder::TState {
  TStandingOutPixels standing;
};

TBrightPointFinder::TBrightPointFinder() : state_(std::make_unique<TState>()) {}
TBrightPointFinder::~TBrightPointFinder() = default;

void TBrightPointFinder::Start(const TBitmap& raster, int minExcess) {
  raster_ = raster.Empty() || raster.BitsPerPixel() != 24 ? nullptr : &raster;
  minExcess_ = std::clamp(minExcess, 1, 255);
  if (raster_) state_->standing.Start(raster, minExcess_);
}

void TBrightPointFinder::Take(int rows) {
  if (raster_) state_->standing.Take(rows);
}

std::vector<TBrightPoint> FindBrightPoints(const TBitmap& raster, int minExcess, std::size_t maxPoints) {
  TBrightPointFinder finder;
  finder.Start(raster, minExcess);
  finder.Take(raster.Height());
  return finder.Points(maxPoints);
}

std::vector<TBrightPoint> TBrightPointFinder::Points(std::size_t maxPoints) const {
  std::vector<TBrightPoint> points;
  if (!raster_) return points;
  const TBitmap& raster = *raster_;
  const int minExcess = minExcess_;
  const TStandingOutPixels& standing = state_->standing;
  if (standing.pixels.empty()) return points;

  TGroups groups(standing);
  std::vector<std::size_t> groupOf(standing.pixels.size());
  std::vector<TGroup> found;
  std::vector<std::size_t> indexOfRoot(standing.pixels.size(), std::size_t(-1));
  for (std::size_t i = 0; i < standing.pixels.size(); ++i) {
    const std::size_t root = groups.Root(i);
    if (indexOfRoot[root] == std::size_t(-1)) {
      indexOfRoot[root] = found.size();
      found.emplace_back();
    }
    TGroup& g = found[indexOfRoot[root]];
    const TStandingOut& p = standing.pixels[i];
    g.left = std::min(g.left, p.x), g.right = std::max(g.right, p.x);
    g.top = std::min(g.top, p.y), g.bottom = std::max(g.bottom, p.y);
    g.tooLarge = g.tooLarge || g.right - g.left >= kMaxPointSide || g.bottom - g.top >= kMaxPointSide;
    const std::uint8_t largest = p.Largest();
    g.weight += largest, g.sumX += double(largest) * p.x, g.sumY += double(largest) * p.y;
    for (int c = 0; c < 3; ++c) {
      if (p.excess[c] >= minExcess) g.channels |= kByteChannel[c];
      if (p.excess[c] > g.excess) {
        g.excess = p.excess[c];
        g.peakX = p.x, g.peakY = p.y, g.peakChannel = c;
      }
    }
  }

  for (const TGroup& g : found) {
    if (g.tooLarge) continue;
    TBrightPoint point;
    point.x = int(std::lround(g.sumX / g.weight));
    point.y = int(std::lround(g.sumY / g.weight));
    point.channels = g.channels;
    point.excess = g.excess;
    point.radius = Radius(raster, g, point.x, point.y);
    points.push_back(point);
  }
  if (points.size() > maxPoints) {
    std::stable_sort(points.begin(), points.end(),
                     [](const TBrightPoint& a, const TBrightPoint& b) { return a.excess > b.excess; });
    points.resize(maxPoints);
  }
  std::sort(points.begin(), points.end(), [](const TBrightPoint& a, const TBrightPoint& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  return points;
}

}  // namespace glintmend
