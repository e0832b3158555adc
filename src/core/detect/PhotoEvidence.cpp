#include "core/detect/PhotoEvidence.h"

#include <algorithm>
#include <cmath>

namespace glintmend {

namespace {

constexpr int kCell = 8;
// The spread never counts below this (in plane units: four times levels),
// so a flat, noiseless sky does not magnify rounding.
constexpr int kSpreadFloor[kEvidenceChannels] = {6, 12, 12};
// The ring's range (its mean less its least) against the mean absolute
// excess of plain noise.
constexpr int kRangeToSpreadEighths = 5;

// A plane of values before the evidence is taken, row by row.
struct TValues {
  int width = 0, height = 0;
  std::vector<std::int16_t> v;
  const std::int16_t* Row(int y) const { return v.data() + std::size_t(y) * std::size_t(width); }
};

// Light as R + 2G + B; blue and red as 4B or 4R less the light, summed
// over 2 x 2 pixels (one more row or column repeated at an odd edge).
void Planes(const TBitmap& raster, TValues& light, TValues& blue, TValues& red) {
  const int w = raster.Width(), h = raster.Height();
  light = {w, h, std::vector<std::int16_t>(std::size_t(w) * std::size_t(h))};
  const int hw = (w + 1) / 2, hh = (h + 1) / 2;
  blue = {hw, hh, std::vector<std::int16_t>(std::size_t(hw) * std::size_t(hh))};
  red = blue;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = raster.ScanLine(y);
    std::int16_t* out = light.v.data() + std::size_t(y) * std::size_t(w);
    for (int x = 0; x < w; ++x) out[x] = std::int16_t(row[3 * x] + 2 * row[3 * x + 1] + row[3 * x + 2]);
  }
  for (int y = 0; y < hh; ++y) {
    const std::uint8_t* r0 = raster.ScanLine(2 * y);
    const std::uint8_t* r1 = raster.ScanLine(std::min(2 * y + 1, h - 1));
    const std::int16_t* l0 = light.Row(2 * y);
    const std::int16_t* l1 = light.Row(std::min(2 * y + 1, h - 1));
    std::int16_t* b = blue.v.data() + std::size_t(y) * std::size_t(hw);
    std::int16_t* r = red.v.data() + std::size_t(y) * std::size_t(hw);
    for (int x = 0; x < hw; ++x) {
      const std::size_t a = std::size_t(2 * x), c = std::size_t(std::min(2 * x + 1, w - 1));
      const int lightSum = l0[a] + l0[c] + l1[a] + l1[c];
      const int blueSum = r0[3 * a] + r0[3 * c] + r1[3 * a] + r1[3 * c];
      const int redSum = r0[3 * a + 2] + r0[3 * c + 2] + r1[3 * a + 2] + r1[3 * c + 2];
      // Halved so the sums stay within 16 bits.
      b[x] = std::int16_t((4 * blueSum - lightSum) / 2);
      r[x] = std::int16_t((4 * redSum - lightSum) / 2);
    }
  }
}

// Where a ring sample outside the plane is taken: from the other side.
int Inside(int i, int reach, int size) {
  if (i < 0) i += 2 * reach;
  if (i >= size) i -= 2 * reach;
  return std::clamp(i, 0, size - 1);
}

// The excess over the robust ring level (the mean of the 8 samples without
// the brightest) for x in [begin, end), the ring inside the row, and the
// ring's range without its brightest sample, which tells the texture right
// there (a cell's spread mixes sky and land at a horizon). Vectorises.
void InteriorExcess(const std::int16_t* __restrict up, const std::int16_t* __restrict row,
                    const std::int16_t* __restrict down, int d, int begin, int end, std::int16_t* __restrict out,
                    std::int16_t* __restrict range) {
  for (int x = begin; x < end; ++x) {
    const int a = up[x - d], b = up[x], c = up[x + d], e = row[x - d], f = row[x + d], g = down[x - d],
              h = down[x], i = down[x + d];
    const int sum = a + b + c + e + f + g + h + i;
    const int most = std::max(std::max(std::max(a, b), std::max(c, e)), std::max(std::max(f, g), std::max(h, i)));
    const int least = std::min(std::min(std::min(a, b), std::min(c, e)), std::min(std::min(f, g), std::min(h, i)));
    const int rest = sum - most;
    out[x] = std::int16_t(row[x] - rest / 7);
    range[x] = std::int16_t(rest / 7 - least);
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
void UnitsOfRow(const std::int16_t* __restrict excess, const std::int16_t* __restrict ringRange,
                const std::int16_t* __restrict cellSpread, int floor, int width, std::int8_t* __restrict out) {
  for (int x = 0; x < width; ++x) {
    const int ring = (int(ringRange[x]) * kRangeToSpreadEighths) >> 3;
    const int spread = (ring > cellSpread[x] ? ring : int(cellSpread[x])) + floor;
    const float units = float(excess[x]) * float(kEvidenceUnitsPerSpread) / float(spread);
    // Rounded by truncating a positive number: 32768 more than any units.
    int rounded = int(units + 32768.5f) - 32768;
    rounded = rounded < kEvidenceMin ? kEvidenceMin : rounded;
    rounded = rounded > kEvidenceMax ? kEvidenceMax : rounded;
    out[x] = std::int8_t(rounded);
  }
}

// `levels`, when given, gets each pixel's excess shifted right by
// `levelShift` (at least 0, at most 255).
TEvidencePlane Evidence(const TValues& values, int d, int floor, std::vector<std::uint8_t>* levels = nullptr,
                        int levelShift = 0) {
  const int w = values.width, h = values.height;
  TEvidencePlane plane{w, h, std::vector<std::int8_t>(std::size_t(w) * std::size_t(h))};
  if (w == 0 || h == 0) return plane;
  const int cellColumns = (w + kCell - 1) / kCell;
  std::vector<std::int16_t> excess(std::size_t(w) * kCell), range(std::size_t(w) * kCell);
  std::vector<std::int32_t> spread(static_cast<std::size_t>(cellColumns));
  std::vector<float> scale(static_cast<std::size_t>(cellColumns));
  std::vector<std::int16_t> cellSpread(static_cast<std::size_t>(w));
  for (int top = 0; top < h; top += kCell) {
    const int rows = std::min(kCell, h - top);
    std::fill(spread.begin(), spread.end(), 0);
    for (int k = 0; k < rows; ++k) {
      const int y = top + k;
      const std::int16_t* up = values.Row(Inside(y - d, d, h));
      const std::int16_t* row = values.Row(y);
      const std::int16_t* down = values.Row(Inside(y + d, d, h));
      std::int16_t* out = excess.data() + std::size_t(k) * std::size_t(w);
      std::int16_t* spreadOut = range.data() + std::size_t(k) * std::size_t(w);
      const int begin = std::min(d, w), end = std::max(w - d, begin);
      InteriorExcess(up, row, down, d, begin, end, out, spreadOut);
      for (int x = 0; x < begin; ++x) EdgeExcess(up, row, down, d, x, w, out, spreadOut);
      for (int x = end; x < w; ++x) EdgeExcess(up, row, down, d, x, w, out, spreadOut);
      for (int c = 0; c < cellColumns; ++c) {
        std::int32_t sum = 0;
        for (int x = c * kCell; x < std::min((c + 1) * kCell, w); ++x) sum += std::abs(out[x]);
        spread[std::size_t(c)] += sum;
      }
      if (levels) {
        std::uint8_t* level = levels->data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) level[x] = std::uint8_t(std::min(std::max(int(out[x]), 0) >> levelShift, 255));
      }
    }
    // The spread: the cell's mean absolute excess, or the ring's own when
    // larger.
    for (int c = 0; c < cellColumns; ++c) {
      const int count = rows * std::min(kCell, w - c * kCell);
      scale[std::size_t(c)] = float(spread[std::size_t(c)]) / float(count);
    }
    for (int x = 0; x < w; ++x) cellSpread[std::size_t(x)] = std::int16_t(std::lround(scale[std::size_t(x / kCell)]));
    for (int k = 0; k < rows; ++k) {
      const std::int16_t* in = excess.data() + std::size_t(k) * std::size_t(w);
      const std::int16_t* ringRange = range.data() + std::size_t(k) * std::size_t(w);
      std::int8_t* out = plane.units.data() + std::size_t(top + k) * std::size_t(w);
      UnitsOfRow(in, ringRange, cellSpread.data(), floor, w, out);
    }
  }
  return plane;
}

}  // namespace

TPhotoEvidence MeasureEvidence(const TBitmap& raster) {
  TPhotoEvidence evidence;
  if (raster.Empty() || raster.BitsPerPixel() != 24) return evidence;
  TValues values[kEvidenceChannels];
  Planes(raster, values[kEvidenceLight], values[kEvidenceBlue], values[kEvidenceRed]);
  // Levels: the light's excess (a quarter of R + 2G + B), and the colour's
  // over it (an eighth of the halved 2 x 2 sum of 4B - light).
  const int w = raster.Width(), h = raster.Height();
  evidence.levels.assign(std::size_t(w) * std::size_t(h), 0);
  std::vector<std::uint8_t> colourLevels[2];
  for (auto& plane : colourLevels) plane.assign(values[kEvidenceBlue].v.size(), 0);
  evidence.planes[kEvidenceLight] =
      Evidence(values[kEvidenceLight], kEvidenceRing[kEvidenceLight], kSpreadFloor[kEvidenceLight], &evidence.levels, 2);
  evidence.planes[kEvidenceBlue] =
      Evidence(values[kEvidenceBlue], kEvidenceRing[kEvidenceBlue], kSpreadFloor[kEvidenceBlue], &colourLevels[0], 3);
  evidence.planes[kEvidenceRed] =
      Evidence(values[kEvidenceRed], kEvidenceRing[kEvidenceRed], kSpreadFloor[kEvidenceRed], &colourLevels[1], 3);
  const int hw = values[kEvidenceBlue].width;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* level = evidence.levels.data() + std::size_t(y) * std::size_t(w);
    const std::uint8_t* blue = colourLevels[0].data() + std::size_t(y / 2) * std::size_t(hw);
    const std::uint8_t* red = colourLevels[1].data() + std::size_t(y / 2) * std::size_t(hw);
    for (int x = 0; x < w; ++x) level[x] = std::uint8_t(std::min(255, level[x] + std::max(blue[x / 2], red[x / 2])));
  }
  return evidence;
}

}  // namespace glintmend
