#include "core/detect/PhotoEvidence.h"

#include <algorithm>
#include <cmath>

#include "core/detect/LightAndShares.h"
#include "core/detect/WideLanes.h"

namespace glintmend {

namespace {

constexpr int kCell = 8;
// The spread never counts below this (in plane units: four times levels),
// so a flat, noiseless sky does not magnify rounding.
constexpr int kSpreadFloor[kEvidenceChannels] = {6, 12, 12};
// The ring's range (its mean less its least) against the mean absolute
// excess of plain noise.
constexpr int kRangeToSpreadEighths = 5;

// The rows of a plane of values before the evidence is taken, the last
// kRingRows made: a band's evidence is taken while the rows it reads are
// still in the cache, so no plane of values ever goes to memory.
constexpr int kRingRows = 32;
struct TValueRows {
  int width = 0, height = 0;
  std::vector<std::int16_t> v;
  void Reset(int w, int h) {
    width = w, height = h;
    v.resize(std::size_t(w) * kRingRows);
  }
  std::int16_t* Row(int y) { return v.data() + std::size_t(y % kRingRows) * std::size_t(width); }
  const std::int16_t* Row(int y) const { return v.data() + std::size_t(y % kRingRows) * std::size_t(width); }
};

// Light as R + 2G + B of rows 2y and 2y + 1 (the last row twice at an odd
// height); blue and red of colour row y as shares of the light of each
// 2 x 2. `scratch` holds a row of the raster's width.
void PlaneRows(const TBitmap& raster, int y, std::int16_t* scratch, TValueRows& light, TValueRows& blue,
               TValueRows& red) {
  const int h = raster.Height();
  const bool twice = 2 * y + 1 >= h;  // an odd height's last row
  LightAndShares(raster.ScanLine(2 * y), raster.ScanLine(twice ? 2 * y : 2 * y + 1), raster.Width(),
                 light.Row(2 * y), twice ? scratch : light.Row(2 * y + 1), blue.Row(y), red.Row(y));
}

// Where a ring sample outside the plane is taken: twice as far on the other
// side, so the ring keeps 8 samples apart (the one just across would repeat
// its twin, and an edge's evidence would spread wider than inside).
int Inside(int i, int reach, int size) {
  if (i < 0) i += 3 * reach;
  if (i >= size) i -= 3 * reach;
  return std::clamp(i, 0, size - 1);
}

// The excess over the robust ring level (the mean of the 8 samples without
// the brightest) for x in [begin, end), the ring inside the row, and the
// ring's range without its brightest sample, which tells the texture right
// there (a cell's spread mixes sky and land at a horizon). Vectorises.
GLINTMEND_AVX2_LANES void InteriorExcess(const std::int16_t* __restrict up, const std::int16_t* __restrict row,
                    const std::int16_t* __restrict down, int d, int begin, int end, std::int16_t* __restrict out,
                    std::int16_t* __restrict range) {
  // In 16-bit lanes: 8 samples of at most 4 x 255 (light) or 2040 either
  // way (colour) sum within them.
  using T = std::int16_t;
  for (int x = begin; x < end; ++x) {
    const T a = up[x - d], b = up[x], c = up[x + d], e = row[x - d], f = row[x + d], g = down[x - d], h = down[x],
            i = down[x + d];
    const T sum = T(a + b + c + e + f + g + h + i);
    const T most = std::max(std::max(std::max(a, b), std::max(c, e)), std::max(std::max(f, g), std::max(h, i)));
    const T least = std::min(std::min(std::min(a, b), std::min(c, e)), std::min(std::min(f, g), std::min(h, i)));
    const T level = T(T(sum - most) / 7);
    out[x] = T(row[x] - level);
    range[x] = T(level - least);
  }
}

void EdgeExcess(const std::int16_t* up, const std::int16_t* row, const std::int16_t* down, int d, int x, int width,
                std::int16_t* out, std::int16_t* range) {
  const int l = Inside(x - d, d, width), r = Inside(x + d, d, width);
  const int s[8] = {up[l], up[x], up[r], row[l], row[r], down[l], down[x], down[r]};
  int sum = 0, most = s[0], least = s[0];
  for (int v : s) sum += v, most = std::max(most, v), least = std::min(least, v);
  out[x] = std::int16_t(row[x] - (sum - most) / 7);
  range[x] = std::int16_t((sum - most) / 7 - least);
}

// A row's excess in units of the local spread: the larger of its cell's
// and its ring's, clamped and rounded (halves up). Plain arithmetic over
// plain arrays, so it vectorises.
GLINTMEND_WIDE_LANES void UnitsOfRow(const std::int16_t* __restrict excess, const std::int16_t* __restrict ringRange,
                const std::int16_t* __restrict cellSpread, int floor, int width, std::int8_t* __restrict out) {
  // The spread in 16-bit lanes: a ring's range stays below 3400 (colour
  // values span -945 to 2455), five times that below 32768.
  using T = std::int16_t;
  for (int x = 0; x < width; ++x) {
    const T ring = T(T(ringRange[x] * T(kRangeToSpreadEighths)) >> 3);
    const T spread = T((ring > cellSpread[x] ? ring : cellSpread[x]) + T(floor));
    const float units = float(excess[x]) * float(kEvidenceUnitsPerSpread) / float(spread);
    // Rounded by truncating a positive number: 32768 more than any units.
    int rounded = int(units + 32768.5f) - 32768;
    rounded = rounded < kEvidenceMin ? kEvidenceMin : rounded;
    rounded = rounded > kEvidenceMax ? kEvidenceMax : rounded;
    out[x] = std::int8_t(rounded);
  }
}

// Adds a row's excess, without its sign, to the sums of the columns, and
// gives its levels: the excess shifted right by `shift`, from 0 to 255. One
// pass over the row.
GLINTMEND_WIDE_LANES void TallyRow(const std::int16_t* __restrict excess, int width, int shift,
                                   std::int16_t* __restrict sums, std::uint8_t* __restrict levels) {
  // In 16-bit lanes: a positive excess shifted right stays within them.
  using T = std::int16_t;
  for (int x = 0; x < width; ++x) {
    const T e = excess[x];
    sums[x] = T(sums[x] + (e < 0 ? T(-e) : e));
    const T level = T((e < 0 ? T(0) : e) >> shift);
    levels[x] = std::uint8_t(level > 255 ? T(255) : level);
  }
}

// Each cell's mean of the magnitudes summed down its `rows` rows, rounded
// (halves up), given to each of its columns. The means stay below 4096 (8
// rows of at most 3400), where a quotient of floats could never cross a half
// that the exact one does not: integers give the same.
GLINTMEND_WIDE_LANES void CellSpreads(const std::int16_t* __restrict columnSum, int width, int rows,
                                      std::int16_t* __restrict cellSpread) {
  const int full = width / kCell;
  const int count = rows * kCell;
  for (int c = 0; c < full; ++c) {
    int sum = 0;
    for (int k = 0; k < kCell; ++k) sum += columnSum[c * kCell + k];
    const auto mean = std::int16_t((2 * sum + count) / (2 * count));
    for (int k = 0; k < kCell; ++k) cellSpread[c * kCell + k] = mean;
  }
  if (full * kCell < width) {  // the last, narrower cell
    const int left = full * kCell, partCount = rows * (width - left);
    int sum = 0;
    for (int x = left; x < width; ++x) sum += columnSum[x];
    const auto mean = std::int16_t((2 * sum + partCount) / (2 * partCount));
    for (int x = left; x < width; ++x) cellSpread[x] = mean;
  }
}

// The rows of levels made and not yet merged into the photo's, a ring of
// light rows (half as many colour rows): a light row waits about 20 rows at
// most, a colour row about 10 (bands of 8 rows each, the light's ring of 3
// rows against the colours' 2 rows of 2 light rows, and the last rows).
constexpr int kLevelRows = 32;

// The evidence of one plane, taken a band of kCell rows at a time as its
// rows of values come; row y of `levels` (a ring of `levelRows` rows) gets
// each pixel's excess shifted right by `levelShift` (at least 0, at most 255).
class TBandEvidence {
 public:
  void Start(const TValueRows& values, int d, int floor, TEvidencePlane& plane, std::uint8_t* levels,
             int levelRows, int levelShift) {
    values_ = &values, d_ = d, floor_ = floor, plane_ = &plane, levels_ = levels, levelRows_ = levelRows;
    levelShift_ = levelShift;
    const int w = values.width, h = values.height;
    plane.width = w, plane.height = h;
    plane.units.resize(std::size_t(w) * std::size_t(h));  // every unit is written
    top_ = 0;
    excess_.resize(std::size_t(w) * kCell), range_.resize(std::size_t(w) * kCell);
    cellSpread_.resize(std::size_t(w)), columnSum_.resize(std::size_t(w));
  }

  // Rows up to `made` (or none) are in the ring: the bands they complete.
  void Take(int made) {
    const int w = values_->width, h = values_->height;
    if (w == 0) return;
    while (top_ < h && made >= std::min(top_ + kCell - 1 + d_, h - 1)) {
      Band(top_, std::min(kCell, h - top_));
      top_ += kCell;
    }
  }
  // Rows before this have their units and levels.
  int Done() const { return std::min(top_, values_->height); }
  std::uint8_t* LevelRow(int y) const {
    return levels_ + std::size_t(y % levelRows_) * std::size_t(values_->width);
  }

 private:
  void Band(int top, int rows) {
    const TValueRows& values = *values_;
    const int w = values.width, h = values.height, d = d_;
    for (int k = 0; k < rows; ++k) {
      const int y = top + k;
      const std::int16_t* up = values.Row(Inside(y - d, d, h));
      const std::int16_t* row = values.Row(y);
      const std::int16_t* down = values.Row(Inside(y + d, d, h));
      std::int16_t* out = excess_.data() + std::size_t(k) * std::size_t(w);
      std::int16_t* spreadOut = range_.data() + std::size_t(k) * std::size_t(w);
      const int begin = std::min(d, w), end = std::max(w - d, begin);
      InteriorExcess(up, row, down, d, begin, end, out, spreadOut);
      for (int x = 0; x < begin; ++x) EdgeExcess(up, row, down, d, x, w, out, spreadOut);
      for (int x = end; x < w; ++x) EdgeExcess(up, row, down, d, x, w, out, spreadOut);
      // Summed down the cell's rows first (8 of at most 4080 each), across
      // its columns after.
      if (k == 0) std::fill(columnSum_.begin(), columnSum_.end(), std::int16_t(0));
      TallyRow(out, w, levelShift_, columnSum_.data(), LevelRow(y));
    }
    // The spread: the cell's mean absolute excess, or the ring's own when
    // larger.
    CellSpreads(columnSum_.data(), w, rows, cellSpread_.data());
    for (int k = 0; k < rows; ++k) {
      const std::int16_t* in = excess_.data() + std::size_t(k) * std::size_t(w);
      const std::int16_t* ringRange = range_.data() + std::size_t(k) * std::size_t(w);
      std::int8_t* out = plane_->units.data() + std::size_t(top + k) * std::size_t(w);
      UnitsOfRow(in, ringRange, cellSpread_.data(), floor_, w, out);
    }
  }

  const TValueRows* values_ = nullptr;
  int d_ = 0, floor_ = 0, levelRows_ = 1, levelShift_ = 0;
  TEvidencePlane* plane_ = nullptr;
  std::uint8_t* levels_ = nullptr;
  int top_ = 0;
  std::vector<std::int16_t> excess_, range_;
  std::vector<std::int16_t> cellSpread_, columnSum_;
};

// The larger of blue's and red's levels, each spread over the two photo
// pixels of its colour pixel.
GLINTMEND_WIDE_LANES void ColourLevelsOfRow(const std::uint8_t* __restrict blue, const std::uint8_t* __restrict red,
                                            int count, std::uint8_t* __restrict row) {
  for (int x = 0; x < count; ++x) {
    const std::uint8_t most = std::max(blue[x], red[x]);
    row[2 * x] = most, row[2 * x + 1] = most;
  }
}

// A row of light levels with the colour's added, at most 255.
GLINTMEND_WIDE_LANES void AddLevels(const std::uint8_t* __restrict light, const std::uint8_t* __restrict colour,
                                    int width, std::uint8_t* __restrict level) {
  for (int x = 0; x < width; ++x) level[x] = std::uint8_t(std::min(255, light[x] + colour[x]));
}

}  // namespace

struct TEvidenceMeter::TState {
  const TBitmap* raster = nullptr;
  TPhotoEvidence* evidence = nullptr;
  TValueRows values[kEvidenceChannels];
  TBandEvidence bands[kEvidenceChannels];
  std::vector<std::uint8_t> levels[kEvidenceChannels], colourRow;  // rings of kLevelRows (light) rows
  std::vector<std::int16_t> spareLight;  // an odd height's last light row, made twice
  int pairs = 0;   // colour rows made
  int merged = 0;  // light rows whose levels hold the colour's too
};

TEvidenceMeter::TEvidenceMeter() : state_(std::make_unique<TState>()) {}
TEvidenceMeter::~TEvidenceMeter() = default;

void TEvidenceMeter::Start(const TBitmap& raster, TPhotoEvidence& evidence) {
  TState& s = *state_;
  s.raster = nullptr;
  if (raster.Empty() || raster.BitsPerPixel() != 24) {
    evidence = TPhotoEvidence{};
    return;
  }
  s.raster = &raster, s.evidence = &evidence;
  s.pairs = 0, s.merged = 0;
  const int w = raster.Width(), h = raster.Height();
  const int hw = (w + 1) / 2, hh = (h + 1) / 2;
  s.values[kEvidenceLight].Reset(w, h);
  s.values[kEvidenceBlue].Reset(hw, hh);
  s.values[kEvidenceRed].Reset(hw, hh);
  s.spareLight.resize(std::size_t(w));
  // Levels: the light's excess (a quarter of R + 2G + B), and the colour's
  // over it (an eighth of the halved 2 x 2 sum of 4B - light).
  evidence.levels.resize(std::size_t(w) * std::size_t(h));  // every level is written
  s.levels[kEvidenceLight].resize(std::size_t(w) * kLevelRows);
  s.bands[kEvidenceLight].Start(s.values[kEvidenceLight], kEvidenceRing[kEvidenceLight],
                                kSpreadFloor[kEvidenceLight], evidence.planes[kEvidenceLight],
                                s.levels[kEvidenceLight].data(), kLevelRows, 2);
  for (int c : {kEvidenceBlue, kEvidenceRed}) {
    s.levels[c].resize(std::size_t(hw) * (kLevelRows / 2));
    s.bands[c].Start(s.values[c], kEvidenceRing[c], kSpreadFloor[c], evidence.planes[c], s.levels[c].data(),
                     kLevelRows / 2, 3);
  }
  s.colourRow.resize(2 * std::size_t(hw));
}

void TEvidenceMeter::Take(int rows) {
  TState& s = *state_;
  if (!s.raster) return;
  const int w = s.raster->Width(), h = s.raster->Height();
  const int hw = s.values[kEvidenceBlue].width, hh = s.values[kEvidenceBlue].height;
  std::uint8_t* row = s.colourRow.data();
  for (; s.pairs < hh && std::min(2 * s.pairs + 1, h - 1) < rows; ++s.pairs) {
    const int y = s.pairs;
    PlaneRows(*s.raster, y, s.spareLight.data(), s.values[kEvidenceLight], s.values[kEvidenceBlue],
              s.values[kEvidenceRed]);
    s.bands[kEvidenceLight].Take(std::min(2 * y + 1, h - 1));
    s.bands[kEvidenceBlue].Take(y);
    s.bands[kEvidenceRed].Take(y);
    const int ready = std::min({s.bands[kEvidenceLight].Done(), 2 * s.bands[kEvidenceBlue].Done(),
                                2 * s.bands[kEvidenceRed].Done(), h});
    for (; s.merged < ready; ++s.merged) {
      std::uint8_t* level = s.evidence->levels.data() + std::size_t(s.merged) * std::size_t(w);
      if (s.merged % 2 == 0)
        ColourLevelsOfRow(s.bands[kEvidenceBlue].LevelRow(s.merged / 2), s.bands[kEvidenceRed].LevelRow(s.merged / 2),
                          hw, row);
      AddLevels(s.bands[kEvidenceLight].LevelRow(s.merged), row, w, level);
    }
  }
}

TPhotoEvidence MeasureEvidence(const TBitmap& raster) {
  TPhotoEvidence evidence;
  MeasureEvidence(raster, evidence);
  return evidence;
}

void MeasureEvidence(const TBitmap& raster, TPhotoEvidence& evidence) {
  // Kept for the thread's next photo.
  thread_local TEvidenceMeter meter;
  meter.Start(raster, evidence);
  meter.Take(raster.Height());
}

}  // namespace glintmend
