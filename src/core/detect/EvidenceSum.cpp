#include "core/detect/EvidenceSum.h"

#include "core/detect/SideBySide.h"
#include "core/detect/WideLanes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace glintmend {

namespace {

// Evidence of 2 spreads in one photo: the photo shows the spot.
constexpr int kShows = 2 * kEvidenceUnitsPerSpread;
// Spots closer than this are one: a strong coloured defect's halo from
// the halved colour resolution reaches this far.
constexpr int kApart = 8;
constexpr int kHaloReach = 16;
constexpr float kHaloRatio = 2.0f;
constexpr int kHaloLevelRatio = 3;
// The spread of a tile's sums never counts below this many units.
constexpr float kMinSumSpread = 2.0f;
// Nor below what terms spreading this many units each would make (the
// gathering's weights spread a sum 1.5 times): a smooth sky's photos agree
// so closely that a bias of a unit in each, which any gradient or cloud
// edge leaves, would otherwise stand out.
constexpr float kMinTermSpread = 1.5f;
float LeastSpread(int terms) { return 1.5f * kMinTermSpread * std::sqrt(float(terms)); }

// A tile of two grounds shows as a tile shifted half a tile that spreads
// this many times as wide (see Spots).
constexpr float kTwoGroundsWider = 1.25f;

// A light sum short of the threshold by less than kPeakReach spreads
// still counts where the photos peak at its pixel far more often than at
// the other pixels of its tile: a defect sits at the same pixel in every
// photo that shows it, chance's small terms lined up do not. The two
// measures weigh 1 and kPeakWeight, as one normal measure.
constexpr float kPeakReach = 1.0f, kPeakWeight = 0.7f;

// A coloured spot whose light is faint where its colour centres moves to a
// light peak within kColourToLightReach pixels that stands out by
// kMovedLightLeast spreads, kMovedLightGain more than the light at the
// colour's place, and where the photos peak kMovedPeaksLeast deviations
// more often than elsewhere in its tile: JPEG's colour, quantised in blocks
// of 16 x 16 pixels, keeps little of a faint one-pixel defect's colour, and
// its remains centre where they will, while its light stays at its pixel.
constexpr int kColourToLightReach = 3;
constexpr float kMovedLightLeast = 3.0f, kMovedLightGain = 1.0f, kMovedPeaksLeast = 3.0f;

// Each plane's pixels per photo pixel, along a side.
constexpr int Scale(int channel) { return channel == kEvidenceLight ? 1 : 2; }

// A sum of few clamped terms has heavier tails than the normal measure
// that the threshold assumes: below kTermsForNormal terms the tile's spread
// counts larger, as if the threshold rose by kFewTermsRise / sqrt(terms)
// less that at kTermsForNormal.
constexpr float kFewTermsRise = 4.0f;
constexpr int kTermsForNormal = 17;
float FewTermsAllowance(int terms, float threshold) {
  const float rise = kFewTermsRise / std::sqrt(float(std::max(terms, 1))) -
                     kFewTermsRise / std::sqrt(float(kTermsForNormal));
  return 1.0f + std::max(rise, 0.0f) / threshold;
}

// The median of a tile's sums and their spread (from the median absolute
// deviation), robust to the few spots among them.
struct TLevel {
  float median = 0, spread = kMinSumSpread;
  int most = INT_MAX;  // the largest of the tile's values
};

// The element at n / 2 of the values in order, from counts of each value
// from `least` on.
int Middle(const std::vector<std::uint32_t>& counts, int least, std::size_t n) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < counts.size(); ++i)
    if ((seen += counts[i]) > n / 2) return least + int(i);
  return least + int(counts.size()) - 1;
}

// Counting sorts where the values span little (they do unless some pixel's
// sum is huge): a tile's values are counted, not sorted twice.
constexpr int kCountedSpan = 4096;

// The least and the largest of `n` values, in wide lanes.
GLINTMEND_WIDE_LANES std::pair<int, int> LeastAndMost(const int* __restrict values, std::size_t n) {
  int least = values[0], most = values[0];
  for (std::size_t i = 0; i < n; ++i) least = std::min(least, values[i]), most = std::max(most, values[i]);
  return {least, most};
}

// How often each value from `low` on occurs, into counts[0, span). Neighbours
// often share a value: four tallies, each its own span, merged at the end,
// so no count waits for the one before.
void CountValues(const std::vector<int>& values, int low, int span, std::vector<std::uint32_t>& counts) {
  const std::size_t s = std::size_t(span), n = values.size();
  counts.assign(4 * s, 0);
  std::uint32_t* tally = counts.data();
  const int* v = values.data();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++tally[std::size_t(v[i] - low)];
    ++tally[s + std::size_t(v[i + 1] - low)];
    ++tally[2 * s + std::size_t(v[i + 2] - low)];
    ++tally[3 * s + std::size_t(v[i + 3] - low)];
  }
  for (; i < n; ++i) ++tally[std::size_t(v[i] - low)];
  for (std::size_t k = 0; k < s; ++k) tally[k] += tally[s + k] + tally[2 * s + k] + tally[3 * s + k];
  counts.resize(s);
}

// `counts` and `deviations` are scratch, kept from tile to tile.
TLevel LevelOf(std::vector<int>& values, std::vector<std::uint32_t>& counts, std::vector<std::uint32_t>& deviations) {
  TLevel level;
  if (values.empty()) return level;
  const auto [least, most] = LeastAndMost(values.data(), values.size());
  level.most = most;
  if (most - least < kCountedSpan) {
    const int low = least, span = most - low + 1;
    CountValues(values, low, span, counts);
    const int median = Middle(counts, low, values.size());
    deviations.assign(std::size_t(span), 0);
    for (int i = 0; i < span; ++i) deviations[std::size_t(std::abs(low + i - median))] += counts[std::size_t(i)];
    level.median = float(median);
    level.spread = std::max(kMinSumSpread, 1.4826f * float(Middle(deviations, 0, values.size())));
    return level;
  }
  const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  const int median = *middle;
  for (int& v : values) v = std::abs(v - median);
  std::nth_element(values.begin(), middle, values.end());
  level.median = float(median);
  level.spread = std::max(kMinSumSpread, 1.4826f * float(*middle));
  return level;
}

// How much wider than inside the sums of a plane's outermost rows and
// columns spread, in their tiles' spreads (1 inside, by the tiles' own
// measure), all edges together, never below 1. The blue plane's outer row
// spreads widest: its ring is folded inwards there, and JPEG's blue-yellow
// colour, halved and least sure at the picture's edge, leaves the longest
// tail of chance sums.
template <typename TStanding>
float EdgeWidening(int width, int height, TStanding standing) {
  if (width < 2 || height < 2) return 1.0f;
  std::vector<float> values;
  for (int x = 0; x < width; ++x) values.push_back(standing(x, 0)), values.push_back(standing(x, height - 1));
  for (int y = 1; y + 1 < height; ++y) values.push_back(standing(0, y)), values.push_back(standing(width - 1, y));
  const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  const float median = *middle;
  for (float& v : values) v = std::abs(v - median);
  std::nth_element(values.begin(), middle, values.end());
  return std::max(1.0f, 1.4826f * *middle);
}

// A photo's terms added to a row's sums, each sum's largest term kept.
GLINTMEND_WIDE_LANES void AddTerms(const std::int8_t* __restrict units, int count, std::int16_t* __restrict sums,
                                   std::int8_t* __restrict largest) {
  for (int x = 0; x < count; ++x) {
    sums[x] = std::int16_t(std::clamp(int(sums[x]) + int(units[x]), -32768, 32767));
    largest[x] = std::max(largest[x], units[x]);
  }
}

// The larger of blue's and red's evidence, each spread over the two photo
// pixels of its colour pixel.
GLINTMEND_WIDE_LANES void SpreadColour(const std::int8_t* __restrict blue, const std::int8_t* __restrict red,
                                       int count, std::int8_t* __restrict colour) {
  for (int x = 0; x < count; ++x) {
    const std::int8_t most = std::max(blue[x], red[x]);
    colour[2 * x] = most, colour[2 * x + 1] = most;
  }
}

// Where a photo's row shows a spot (1) in its light or colour, and the most
// levels there. Plain arrays that do not overlap, so it vectorises.
GLINTMEND_WIDE_LANES void ShowsOfRow(const std::int8_t* __restrict light, const std::int8_t* __restrict colour,
                                     const std::uint8_t* __restrict in, int width, std::uint8_t* __restrict shows,
                                     std::uint8_t* __restrict levels) {
  for (int x = 0; x < width; ++x) {
    const std::uint8_t mask = std::max(light[x], colour[x]) >= kShows ? 0xFF : 0;
    shows[x] = mask & 1;
    levels[x] = std::max(levels[x], std::uint8_t(in[x] & mask));
  }
}

// A row's shows spread a pixel to either side.
GLINTMEND_WIDE_LANES void SpreadAcross(const std::uint8_t* __restrict shows, int width, std::uint8_t* __restrict out) {
  if (width == 0) return;
  out[0] = shows[0] | (width > 1 ? shows[1] : 0);
  for (int x = 1; x + 1 < width; ++x) out[x] = shows[x - 1] | shows[x] | shows[x + 1];
  if (width > 1) out[width - 1] = shows[width - 2] | shows[width - 1];
}

// A photo counted at each pixel of a row where it shows within a pixel:
// demosaicing and compression smear a faint defect, so one photo shows it
// at one pixel of its 3 x 3 and the next at another.
template <typename TCount>
GLINTMEND_WIDE_LANES void CountNear(const std::uint8_t* __restrict above, const std::uint8_t* __restrict row,
                                    const std::uint8_t* __restrict below, int width, TCount* __restrict photos) {
  for (int x = 0; x < width; ++x) {
    const TCount shown = (above[x] | row[x] | below[x]) & (photos[x] != TCount(~TCount(0)));
    photos[x] = TCount(photos[x] + shown);
  }
}

// A row's robust sums weighed 1 2 1 across (at an end the weights inside,
// scaled to 4). Read straight from the sums, so it runs in wide lanes.
GLINTMEND_WIDE_LANES void WeighAcross(const std::int16_t* __restrict sums, const std::int8_t* __restrict largest,
                                      std::size_t w, std::int32_t* __restrict out) {
  const auto robust = [&](std::size_t x) { return std::int32_t(sums[x]) - largest[x]; };
  if (w == 1) {
    out[0] = 4 * robust(0);
    return;
  }
  for (std::size_t x = 1; x + 1 < w; ++x) out[x] = robust(x - 1) + 2 * robust(x) + robust(x + 1);
  out[0] = (2 * robust(0) + robust(1)) * 4 / 3;
  out[w - 1] = (robust(w - 2) + 2 * robust(w - 1)) * 4 / 3;
}

// The largest of `count` sums: a tile's row whose largest falls short of
// the cutoff is passed over in wide lanes.
GLINTMEND_WIDE_LANES std::int32_t MostOf(const std::int32_t* __restrict sums, int count) {
  std::int32_t most = INT32_MIN;
  for (int x = 0; x < count; ++x) most = std::max(most, sums[x]);
  return most;
}

}  // namespace

// The robust sums gathered over the reach of one defect: demosaicing
// shares a hot photosite with its neighbours, and 4:2:0 colour lands over
// two or more colour pixels, so weights 1 2 1 across and down (16 in all;
// at an edge the weights inside, scaled to 16) add what each pixel shows.
// Kept in quarters, so a tile's values span little more than its sums.
TLargeArray<std::int32_t> TEvidenceSum::TPlaneSum::Gathered() const {
  TLargeArray<std::int32_t> out(sums.size());
  if (width == 0 || height == 0) return out;
  const std::size_t w = std::size_t(width);
  // Three rows weighed across, by the row they came from modulo 3.
  std::vector<std::int32_t> across(3 * w);
  const auto weighAcross = [&](int y) {
    WeighAcross(sums.data() + std::size_t(y) * w, largest.data() + std::size_t(y) * w, w,
                across.data() + std::size_t(y % 3) * w);
  };
  weighAcross(0);
  for (int y = 0; y < height; ++y) {
    if (y + 1 < height) weighAcross(y + 1);  // into the slot of row y - 2, no longer needed
    const std::int32_t* b = across.data() + std::size_t(y % 3) * w;
    std::int32_t* o = out.data() + std::size_t(y) * w;
    if (height == 1) {
      for (std::size_t x = 0; x < w; ++x) o[x] = (4 * b[x] + 2) >> 2;
    } else if (y == 0 || y + 1 == height) {
      const std::int32_t* n = across.data() + std::size_t((y == 0 ? 1 : y - 1) % 3) * w;
      for (std::size_t x = 0; x < w; ++x) o[x] = ((2 * b[x] + n[x]) * 4 / 3 + 2) >> 2;
    } else {
      const std::int32_t* a = across.data() + std::size_t((y - 1) % 3) * w;
      const std::int32_t* c = across.data() + std::size_t((y + 1) % 3) * w;
      for (std::size_t x = 0; x < w; ++x) o[x] = (a[x] + 2 * b[x] + c[x] + 2) >> 2;
    }
  }
  return out;
}

float TEvidenceSpot::Strongest() const { return std::max({significance[0], significance[1], significance[2]}); }

TEvidenceSum::TEvidenceSum(int width, int height) : width_(width), height_(height) {
  for (int c = 0; c < kEvidenceChannels; ++c) {
    TPlaneSum& p = planes_[c];
    p.width = (width + Scale(c) - 1) / Scale(c), p.height = (height + Scale(c) - 1) / Scale(c);
    p.sums = TLargeArray<std::int16_t>(std::size_t(p.width) * std::size_t(p.height));
    p.largest = TLargeArray<std::int8_t>(p.sums.size());
    std::fill_n(p.largest.data(), p.largest.size(), std::int8_t(kEvidenceMin));
  }
  fewPhotos_ = TLargeArray<std::uint8_t>(std::size_t(width) * std::size_t(height));
  levels_ = TLargeArray<std::uint8_t>(fewPhotos_.size());
  peaks_ = TPeakCount(width, height);
}

void TEvidenceSum::Add(const TPhotoEvidence& evidence, const std::vector<bool>& counted, int tileSize,
                       int tileColumns, bool twoThreads) {
  for (int c = 0; c < kEvidenceChannels; ++c) {
    const TEvidencePlane& in = evidence.planes[c];
    TPlaneSum& sum = planes_[c];
    if (in.width != sum.width || in.height != sum.height) return;
  }
  if (evidence.levels.size() != levels_.size()) return;
  if (terms_.size() != counted.size()) terms_.assign(counted.size(), 0);
  for (std::size_t t = 0; t < counted.size(); ++t) terms_[t] = std::uint16_t(terms_[t] + (counted[t] && terms_[t] != 0xFFFF));
  // A pixel's count grows by one a photo at most: a byte holds it up to
  // 255 photos, two bytes from the 256th on.
  if (added_ == 255 && photos_.size() == 0) {
    photos_ = TLargeArray<std::uint16_t>(fewPhotos_.size());
    std::copy_n(fewPhotos_.data(), fewPhotos_.size(), photos_.data());
    fewPhotos_ = {};
  }
  ++added_;
  // On two threads, a half of the rows each.
  const int middle = height_ / 4 * 2;
  RunSideBySide(
      twoThreads, [&] { AddRows(evidence, counted, tileSize, tileColumns, 0, middle); },
      [&] { AddRows(evidence, counted, tileSize, tileColumns, middle, height_); });
}

// The light's rows [top, bottom) (top even) and their colour rows.
void TEvidenceSum::AddRows(const TPhotoEvidence& evidence, const std::vector<bool>& counted, int tileSize,
                           int tileColumns, int top, int bottom) {
  for (int c = 0; c < kEvidenceChannels; ++c) {
    const TEvidencePlane& in = evidence.planes[c];
    TPlaneSum& sum = planes_[c];
    const int tile = tileSize / Scale(c);
    for (int y = top / Scale(c); y < (bottom + Scale(c) - 1) / Scale(c); ++y) {
      const std::int8_t* units = in.units.data() + std::size_t(y) * std::size_t(sum.width);
      std::int16_t* sums = sum.sums.data() + std::size_t(y) * std::size_t(sum.width);
      std::int8_t* largest = sum.largest.data() + std::size_t(y) * std::size_t(sum.width);
      for (int left = 0; left < sum.width; left += tile) {
        if (!counted[std::size_t((y / tile) * tileColumns + left / tile)]) continue;
        const int right = std::min(left + tile, sum.width);
        AddTerms(units + left, right - left, sums + left, largest + left);
      }
    }
  }
  peaks_.AddRows(evidence.planes[kEvidenceLight], counted, tileSize, tileColumns, top, bottom);
  const TEvidencePlane& light = evidence.planes[kEvidenceLight];
  const TEvidencePlane& blue = evidence.planes[kEvidenceBlue];
  const TEvidencePlane& red = evidence.planes[kEvidenceRed];
  std::vector<std::int8_t> colour(2 * std::size_t(blue.width));
  const std::size_t w = std::size_t(width_);
  std::vector<std::uint8_t> shows(w), spread(3 * w), none(w, 0), otherLevels(w);
  const auto spreadRow = [&](int y) { return spread.data() + std::size_t(y % 3) * w; };
  // A photo counts at a row where it shows within a pixel, so the shows of
  // the rows just outside [top, bottom) are needed too; their levels belong
  // to the other half and go to scratch.
  const int first = std::max(top - 1, 0), last = std::min(bottom + 1, height_);
  for (int y = first; y < last; ++y) {
    const std::int8_t* l = light.units.data() + std::size_t(y) * w;
    const std::int8_t* b = blue.units.data() + std::size_t(y / 2) * std::size_t(blue.width);
    const std::int8_t* r = red.units.data() + std::size_t(y / 2) * std::size_t(red.width);
    const std::uint8_t* in = evidence.levels.data() + std::size_t(y) * w;
    const bool own = y >= top && y < bottom;
    std::uint8_t* levels = own ? levels_.data() + std::size_t(y) * w : otherLevels.data();
    // The colours' evidence spread to the photo's pixels first, so the
    // rows run in plain lanes.
    SpreadColour(b, r, blue.width, colour.data());
    ShowsOfRow(l, colour.data(), in, width_, shows.data(), levels);
    SpreadAcross(shows.data(), width_, spreadRow(y));
    // Row y - 1 has its rows above and below now.
    const int counted = y - 1;
    if (counted >= top && counted < bottom)
      CountRow(counted > 0 ? spreadRow(counted - 1) : none.data(), spreadRow(counted), spreadRow(y), counted);
  }
  if (bottom == height_ && height_ > top)
    CountRow(height_ > 1 ? spreadRow(height_ - 2) : none.data(), spreadRow(height_ - 1), none.data(), height_ - 1);
}

void TEvidenceSum::CountRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, int y) {
  const std::size_t at = std::size_t(y) * std::size_t(width_);
  if (photos_.size() > 0) CountNear(above, row, below, width_, photos_.data() + at);
  else CountNear(above, row, below, width_, fewPhotos_.data() + at);
}

int TEvidenceSum::PhotosAt(std::size_t i) const { return photos_.size() > 0 ? photos_[i] : fewPhotos_[i]; }

std::vector<TEvidenceSpot> TEvidenceSum::Spots(float threshold, int minPhotos, int tileSize, bool twoThreads) const {
  // Per channel: the robust sums gathered over a defect's reach, and each
  // tile's level and spread of them, which decide; the plain sums' levels,
  // which tell how far a spot reaches, only for the tiles asked.
  TLargeArray<std::int32_t> gathered[kEvidenceChannels];
  std::vector<TLevel> levels[kEvidenceChannels];
  std::vector<std::optional<TLevel>> plainLevels[kEvidenceChannels];
  float blueEdgeWidening = 1.0f;
  struct TScratch {
    std::vector<int> values;
    std::vector<std::uint32_t> counts, deviations;
  };
  TScratch scratches[2];
  // A tile's values; `shift` moves the grid of tiles up and left by that
  // many pixels, its tiles at the picture's edges moved inside it whole
  // (the edges' tiles as the grid's own).
  const auto tileValues = [&](int c, std::size_t t, bool plain, TScratch& scratch, int shift = 0) {
    std::vector<int>& values = scratch.values;
    const TPlaneSum& p = planes_[c];
    const int tile = tileSize / Scale(c);
    const int columns = (p.width + shift + tile - 1) / tile;
    const int tx = int(t % std::size_t(columns)), ty = int(t / std::size_t(columns));
    // Filled through plain pointers, row by row: a loop the compiler keeps
    // in registers.
    const auto start = [&](int at, int size) {
      return shift ? std::clamp(at - shift, 0, std::max(size - tile, 0)) : at;
    };
    const int left = start(tx * tile, p.width), right = std::min(left + tile, p.width);
    const int top = start(ty * tile, p.height), bottom = std::min(top + tile, p.height);
    values.resize(std::size_t(right - left) * std::size_t(bottom - top));
    int* out = values.data();
    for (int y = top; y < bottom; ++y) {
      const std::size_t row = std::size_t(y) * std::size_t(p.width);
      if (plain) {
        const std::int16_t* sums = p.sums.data() + row;
        const std::int8_t* largest = p.largest.data() + row;
        for (int x = left; x < right; ++x) *out++ = int(sums[x]) - largest[x];
      } else {
        const std::int32_t* sums = gathered[c].data() + row;
        for (int x = left; x < right; ++x) *out++ = int(sums[x]);
      }
    }
    return LevelOf(values, scratch.counts, scratch.deviations);
  };
  // A tile's level, with the spread a tile of `terms` photos has at least.
  const auto adjusted = [&](TLevel level, int terms) {
    level.spread = std::max(level.spread, LeastSpread(terms)) * FewTermsAllowance(terms, threshold);
    return level;
  };
  const auto tileLevels = [&](int c, std::size_t from, std::size_t to, TScratch& scratch) {
    for (std::size_t t = from; t < to; ++t)
      levels[c][t] = adjusted(tileValues(c, t, false, scratch), t < terms_.size() ? terms_[t] : 0);
  };
  // Where a tile holds two grounds, smooth sky and textured land, its
  // spread is the sky's and the land's chance sums stand out of it: a light
  // sum is judged by its tile and by the tile of a grid shifted half a tile
  // (which holds more of the sum's own ground), and must stand out of both
  // where the shifted tile spreads kTwoGroundsWider times as wide: a tile
  // of one ground spreads about as its neighbours, and is judged as it was.
  // The shifted tile's terms are those of the tile at its centre; its level
  // is measured when a sum there is first judged. The colours' tiles stay
  // as they are: their defects on textured ground were lost by it.
  const int shift = tileSize / 2;
  const int lightColumns = (width_ + tileSize - 1) / tileSize, lightRows = (height_ + tileSize - 1) / tileSize;
  const int shiftedColumns = (width_ + shift + tileSize - 1) / tileSize;
  std::vector<std::optional<TLevel>> shiftedLevels(std::size_t(shiftedColumns) *
                                                   std::size_t((height_ + shift + tileSize - 1) / tileSize));
  const auto shiftedLevel = [&](int x, int y) -> const TLevel& {
    const int tx = (x + shift) / tileSize, ty = (y + shift) / tileSize;
    std::optional<TLevel>& level = shiftedLevels[std::size_t(ty * shiftedColumns + tx)];
    if (!level) {
      const std::size_t centre =
          std::size_t(std::min(ty, lightRows - 1) * lightColumns + std::min(tx, lightColumns - 1));
      level = adjusted(tileValues(kEvidenceLight, std::size_t(ty * shiftedColumns + tx), false, scratches[0], shift),
                       centre < terms_.size() ? terms_[centre] : 0);
    }
    return *level;
  };
  for (int c = 0; c < kEvidenceChannels; ++c) {
    const TPlaneSum& p = planes_[c];
    const int tile = tileSize / Scale(c);
    const std::size_t tiles = std::size_t((p.width + tile - 1) / tile) * std::size_t((p.height + tile - 1) / tile);
    levels[c].resize(tiles);
    plainLevels[c].resize(tiles);
  }
  // On two threads: the light beside the colours (a quarter of its pixels
  // each), then the light's tiles in halves.
  RunSideBySide(
      twoThreads, [&] { gathered[kEvidenceLight] = planes_[kEvidenceLight].Gathered(); },
      [&] {
        for (int c : {kEvidenceBlue, kEvidenceRed}) {
          gathered[c] = planes_[c].Gathered();
          tileLevels(c, 0, levels[c].size(), scratches[1]);
        }
      });
  const std::size_t lightTiles = levels[kEvidenceLight].size();
  RunSideBySide(
      twoThreads, [&] { tileLevels(kEvidenceLight, 0, lightTiles / 2, scratches[0]); },
      [&] { tileLevels(kEvidenceLight, lightTiles / 2, lightTiles, scratches[1]); });
  {
    const TPlaneSum& p = planes_[kEvidenceBlue];
    const int tile = tileSize / Scale(kEvidenceBlue);
    const int columns = (p.width + tile - 1) / tile;
    blueEdgeWidening = EdgeWidening(p.width, p.height, [&](int x, int y) {
      const TLevel& level = levels[kEvidenceBlue][std::size_t((y / tile) * columns + x / tile)];
      return (float(gathered[kEvidenceBlue][std::size_t(y) * std::size_t(p.width) + std::size_t(x)]) - level.median) /
             level.spread;
    });
  }
  const auto measure = [&](int c, int x, int y, bool plain) {
    const TPlaneSum& p = planes_[c];
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0.0f;
    const int tile = tileSize / Scale(c);
    const int columns = (p.width + tile - 1) / tile;
    const std::size_t t = std::size_t((y / tile) * columns + x / tile);
    const std::size_t i = std::size_t(y) * std::size_t(p.width) + std::size_t(x);
    if (plain && !plainLevels[c][t]) plainLevels[c][t] = tileValues(c, t, true, scratches[0]);
    const TLevel& level = plain ? *plainLevels[c][t] : levels[c][t];
    float s = (float(plain ? p.Robust(i) : gathered[c][i]) - level.median) / level.spread;
    if (!plain && c == kEvidenceLight) {
      const TLevel& other = shiftedLevel(x, y);
      if (other.spread >= kTwoGroundsWider * level.spread)
        s = std::min(s, (float(gathered[c][i]) - other.median) / other.spread);
    }
    const bool edge = x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1;
    if (!plain && c == kEvidenceBlue && edge) s /= blueEdgeWidening;
    return std::max(s, 0.0f);
  };
  const auto significance = [&](int c, int x, int y) { return measure(c, x, y, false); };
  const auto plainSignificance = [&](int c, int x, int y) { return measure(c, x, y, true); };
  const auto lightSum = [&](int x, int y) {
    return gathered[kEvidenceLight][std::size_t(y) * std::size_t(width_) + std::size_t(x)];
  };
  // No light sum of (x, y)'s 3 x 3 inside the picture is larger than its own.
  const auto atLightPeak = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int qx = x + dx, qy = y + dy;
        if (qx >= 0 && qy >= 0 && qx < width_ && qy < height_ && lightSum(qx, qy) > lightSum(x, y)) return false;
      }
    return true;
  };

  // Every pixel that stands out, at the photo's resolution.
  struct TStandingOut {
    int x, y;
    float significance;
  };
  std::vector<TStandingOut> standing;
  std::vector<TPeakCount::TTileLevel> peakTiles;
  for (int c = 0; c < kEvidenceChannels; ++c) {
    const TPlaneSum& p = planes_[c];
    const int tile = tileSize / Scale(c);
    const int columns = (p.width + tile - 1) / tile;
    // Most pixels fall short of their tile's cutoff: one comparison each.
    const float least = Scale(c) == 2 ? threshold / 2 : threshold - kPeakReach;
    std::vector<int> cutoffs;
    for (const TLevel& level : levels[c]) cutoffs.push_back(int(std::ceil(level.median + least * level.spread)));
    for (int y = 0; y < p.height; ++y)
      for (int left = 0; left < p.width; left += tile) {
        const std::size_t t = std::size_t((y / tile) * columns + left / tile);
        const int cutoff = cutoffs[t];
        if (levels[c][t].most < cutoff) continue;  // none in the tile
        const std::size_t row = std::size_t(y) * std::size_t(p.width);
        const int right = std::min(left + tile, p.width);
        if (MostOf(gathered[c].data() + row + std::size_t(left), right - left) < cutoff) continue;
        for (int x = left; x < right; ++x) {
          if (gathered[c][row + std::size_t(x)] < cutoff) continue;  // the edge's widening only lowers it
          float s = significance(c, x, y);
          if (s < least) continue;
          if (c == kEvidenceLight && s < threshold) {
            // Only at the sum's own peak: its neighbours' counts would be
            // so many more chances.
            if (!atLightPeak(x, y)) continue;
            const float peaks = peaks_.Standing(x, y, tileSize, peakTiles);
            s = (s + kPeakWeight * peaks) / std::sqrt(1 + kPeakWeight * kPeakWeight);
            if (s < threshold) continue;
          }
          int px = x * Scale(c), py = y * Scale(c);
          if (Scale(c) == 2) {
            // The colour's centre between its neighbours (a parabola through
            // the three sums each way), then the brightest light within a
            // pixel of it: the colours' halved resolution smears a defect a
            // pixel or two, its light stays.
            const auto centre = [&](int at, int before, int after, int size) {
              const float a = before >= 0 ? float(gathered[c][std::size_t(before)]) : 0.0f;
              const float b = float(gathered[c][row + std::size_t(x)]);
              const float d = after >= 0 ? float(gathered[c][std::size_t(after)]) : 0.0f;
              const float curve = a - 2 * b + d;
              float offset = before >= 0 && after >= 0 && curve < 0 ? (a - d) / (2 * curve) : 0.0f;
              offset = std::clamp(offset, -0.5f, 0.5f);
              return std::clamp(int(std::lround(2 * at + 0.5f + 2 * offset)), 0, size - 1);
            };
            const std::size_t here = row + std::size_t(x), w = std::size_t(p.width);
            const int cx = centre(x, x > 0 ? int(here - 1) : -1, x + 1 < p.width ? int(here + 1) : -1, width_);
            const int cy = centre(y, y > 0 ? int(here - w) : -1, y + 1 < p.height ? int(here + w) : -1, height_);
            int bx = cx, by = cy;
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) {
                const int qx = cx + dx, qy = cy + dy;
                if (qx >= 0 && qy >= 0 && qx < width_ && qy < height_ && lightSum(qx, qy) > lightSum(bx, by))
                  bx = qx, by = qy;
              }
            px = bx, py = by;
            // A coloured defect lights the light a little too: the two
            // together, as one normal measure, the light at its best within
            // a pixel (the colour's centre is sure to a pixel or two).
            float light = 0;
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) light = std::max(light, significance(kEvidenceLight, px + dx, py + dy));
            if (s < threshold) s = (s + light) / std::sqrt(2.0f);
            if (s < threshold) continue;
            // Where its light is faint, at a clear light peak near it.
            float need = std::max(kMovedLightLeast, light + kMovedLightGain);
            bool moved = false;
            for (int dy = -kColourToLightReach; dy <= kColourToLightReach; ++dy)
              for (int dx = -kColourToLightReach; dx <= kColourToLightReach; ++dx) {
                const int qx = cx + dx, qy = cy + dy;
                if (qx < 1 || qy < 1 || qx >= width_ - 1 || qy >= height_ - 1) continue;
                const float there = significance(kEvidenceLight, qx, qy);
                if (there < need || (moved && there == need)) continue;
                if (!atLightPeak(qx, qy) || peaks_.Standing(qx, qy, tileSize, peakTiles) < kMovedPeaksLeast) continue;
                need = there, moved = true, px = qx, py = qy;
              }
          }
          standing.push_back({px, py, s});
        }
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
    // The photos that show it, and the most it stood out in them.
    int photos = 0, levels = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = s.x + dx, y = s.y + dy;
        if (x >= 0 && y >= 0 && x < width_ && y < height_) {
          const std::size_t i = std::size_t(y) * std::size_t(width_) + std::size_t(x);
          photos = std::max(photos, PhotosAt(i));
          levels = std::max(levels, int(levels_[i]));
        }
      }
    // The halo of a strong defect: JPEG's colour blocks smear it over
    // 16 x 16 pixels. Its evidence is clamped in each photo, so a halo is
    // told by its levels too: a third of the defect's or less.
    const bool halo = std::any_of(spots.begin(), spots.end(), [&](const TEvidenceSpot& spot) {
      return std::abs(spot.x - s.x) <= kHaloReach && std::abs(spot.y - s.y) <= kHaloReach &&
             (spot.Strongest() >= kHaloRatio * s.significance ||
              (spot.Strongest() >= s.significance && spot.levels >= kHaloLevelRatio * levels));
    });
    if (halo) continue;
    taken.insert(key(s.x, s.y));
    TEvidenceSpot spot;
    spot.x = s.x, spot.y = s.y;
    spot.photos = photos, spot.levels = levels;
    for (int c = 0; c < kEvidenceChannels; ++c) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          spot.significance[c] =
              std::max(spot.significance[c], significance(c, s.x / Scale(c) + dx, s.y / Scale(c) + dy));
    }
    // How far the light's evidence reaches: a third of the peak's, or half
    // the threshold.
    const float peak = plainSignificance(kEvidenceLight, s.x, s.y);
    const float reachLevel = std::max(threshold / 2, peak / 3);
    if (peak >= reachLevel)
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          if (plainSignificance(kEvidenceLight, s.x + dx, s.y + dy) >= reachLevel)
            spot.radius = std::max({spot.radius, std::abs(dx), std::abs(dy)});
    spots.push_back(spot);
  }
  std::erase_if(spots, [&](const TEvidenceSpot& s) { return s.photos < minPhotos; });
  return spots;
}

}  // namespace glintmend
