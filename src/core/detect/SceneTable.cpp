#include "core/detect/SceneTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/detect/WideLanes.h"

namespace glintmend {

namespace {

using TCells = std::array<std::uint8_t, kTileCells * kTileCells>;
using TCellMask = std::array<bool, kTileCells * kTileCells>;

// A photo's own bright points (stars, glints) light up a few cells of a
// tile: the comparison may leave out this many.
constexpr int kOutlierCells = 4;
// Near-identical: scaled to the same level (the light changes a little
// within a tripod series, by at most kSameGain), the cells differ by at most
// kSameLevels plus kSameShare of the level on average, the few that differ
// most left out.
constexpr float kSameGain = 1.15f;
constexpr float kSameLevels = 2.5f;
constexpr float kSameShare = 0.03f;
// Or the same content at another exposure: cells with structure (varying by
// kFlatLevels or more, the brightest few left out) that follow each other
// this closely.
constexpr float kFlatLevels = 1.5f;
constexpr float kSameCorrelation = 0.9f;
// Near-identical cells with structure follow each other at least this
// closely (a tripod series does, rounding and grain aside).
constexpr float kNearSameCorrelation = 0.5f;

// A frame's blocks are means of thousands of pixels: rounding and grain
// move them by far less than a cell's, so dim frames of two night scenes
// differ by more than this.
constexpr float kSameFrameLevels = 0.75f;

// A frame past the list, like no other.
constexpr std::uint16_t kFrameOfItsOwn = 0xFFFF;

struct TSpread {
  float mean = 0, deviation = 0;
};

TSpread SpreadOf(const TCells& cells, const TCellMask& use) {
  float sum = 0, squares = 0;
  int count = 0;
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (use[i]) sum += float(cells[i]), squares += float(cells[i]) * float(cells[i]), ++count;
  if (count == 0) return {};
  const float mean = sum / float(count);
  return {mean, std::sqrt(std::max(0.0f, squares / float(count) - mean * mean))};
}

// `use` without its kOutlierCells cells of the highest `rank` (the first
// of equal ones), found in one pass: the highest so far, in order. The
// ranks are finite.
template <typename Rank>
TCellMask WithoutHighest(const TCellMask& use, Rank rank) {
  using TRank = decltype(rank(std::size_t(0)));
  std::size_t highest[kOutlierCells];
  TRank ranks[kOutlierCells];
  int found = 0;
  for (std::size_t i = 0; i < use.size(); ++i) {
    if (!use[i]) continue;
    const TRank r = rank(i);
    if (found == kOutlierCells && !(r > ranks[kOutlierCells - 1])) continue;
    int at = found < kOutlierCells ? found++ : kOutlierCells - 1;
    for (; at > 0 && r > ranks[at - 1]; --at) highest[at] = highest[at - 1], ranks[at] = ranks[at - 1];
    highest[at] = i, ranks[at] = r;
  }
  TCellMask kept = use;
  for (int n = 0; n < found; ++n) kept[highest[n]] = false;
  return kept;
}

// Given the spreads of a and b over `use`.
float Correlation(const TCells& a, const TCells& b, const TCellMask& use, TSpread sa, TSpread sb) {
  if (sa.deviation < kFlatLevels / 2 || sb.deviation < kFlatLevels / 2) return 0;
  float covariance = 0;
  int count = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (use[i]) covariance += (float(a[i]) - sa.mean) * (float(b[i]) - sb.mean), ++count;
  return covariance / float(count) / (sa.deviation * sb.deviation);
}

float Correlation(const TCells& a, const TCells& b, const TCellMask& use) {
  return Correlation(a, b, use, SpreadOf(a, use), SpreadOf(b, use));
}

struct TTileCells {
  TCells cells{};
  TCellMask present{};
  TSpread all, calm;  // calm: without the brightest few cells
  TContext context{};
};

// The wider surroundings must agree too, so that flat dark tiles of two
// night scenes stay apart while a tripod series stays one: each tile of the
// context within this share of the context's level (the levels may scale
// with the exposure), counted from a floor so near-black does not magnify
// noise.
constexpr float kSameContextShare = 0.1f;
constexpr float kContextFloorLevels = 4.0f;

// A context's levels as shares of its mean level (-1 outside the image).
// Taken once per tile and per scene: a tile has the same neighbours outside
// the image in every photo, so two contexts always share their mean's tiles.
TContext ContextShares(const TContext& levels) {
  float sum = 0;
  int count = 0;
  for (float level : levels)
    if (level >= 0) sum += level, ++count;
  TContext shares;
  shares.fill(-1.0f);
  if (count == 0) return shares;
  const float mean = sum / float(count) + kContextFloorLevels;
  for (std::size_t i = 0; i < levels.size(); ++i)
    if (levels[i] >= 0) shares[i] = (levels[i] + kContextFloorLevels) / mean;
  return shares;
}

bool SameContext(const TContext& a, const TContext& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] >= 0 && b[i] >= 0 && std::abs(a[i] - b[i]) > kSameContextShare) return false;
  return true;
}

TTileCells CellsOfTile(const TCellMeans& means, int tileColumn, int tileRow) {
  TTileCells t;
  for (int r = 0; r < kTileCells; ++r)
    for (int c = 0; c < kTileCells; ++c) {
      const int column = tileColumn * kTileCells + c, row = tileRow * kTileCells + r;
      if (column >= means.columns || row >= means.rows) continue;
      t.cells[std::size_t(r * kTileCells + c)] = means.At(column, row);
      t.present[std::size_t(r * kTileCells + c)] = true;
    }
  t.all = SpreadOf(t.cells, t.present);
  t.calm = SpreadOf(t.cells, WithoutHighest(t.present, [&](std::size_t i) { return t.cells[i]; }));
  return t;
}

// How well a scene matches: lower is better; nothing when it does not.
std::optional<float> Mismatch(const TTileCells& t, std::uint16_t frame, const TScene& scene) {
  if (!SameContext(t.context, scene.context)) return std::nullopt;
  const bool flat = t.calm.deviation < kFlatLevels || scene.calmDeviation < kFlatLevels;
  if (flat && (frame != scene.frame || frame == kFrameOfItsOwn)) return std::nullopt;
  const float level = std::max(t.calm.mean, scene.calmMean);
  const float gain = (t.calm.mean + 1.0f) / (scene.calmMean + 1.0f);
  if (gain <= kSameGain && gain >= 1.0f / kSameGain) {
    // Each cell's difference once: the leaving out ranks them again and again.
    std::array<float, kTileCells * kTileCells> differences;
    for (std::size_t i = 0; i < differences.size(); ++i)
      differences[i] = std::abs(float(t.cells[i]) - gain * float(scene.cells[i]));
    const auto difference = [&](std::size_t i) { return differences[i]; };
    const TCellMask kept = WithoutHighest(t.present, difference);
    float sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (kept[i]) sum += difference(i), ++count;
    const float tolerance = kSameLevels + kSameShare * level;
    // Where the tile has structure its pattern must recur too: dim tiles of
    // two night scenes differ by less than the tolerance, not in pattern.
    const bool samePattern = flat || Correlation(t.cells, scene.cells, kept) >= kNearSameCorrelation;
    if (count > 0 && sum / float(count) <= tolerance && samePattern) return sum / float(count) / tolerance;
  }
  if (flat) return std::nullopt;
  // Over all its cells: the spreads the tile and the scene were given (the
  // same cells of a tile lie inside the image in every photo).
  float correlation = Correlation(t.cells, scene.cells, t.present, t.all, {scene.mean, scene.deviation});
  if (correlation < kSameCorrelation) {
    // Again without the cells where the two differ most.
    std::array<float, kTileCells * kTileCells> residuals;
    for (std::size_t i = 0; i < residuals.size(); ++i)
      residuals[i] = std::abs((float(t.cells[i]) - t.all.mean) / t.all.deviation -
                              (float(scene.cells[i]) - scene.mean) / scene.deviation);
    const auto residual = [&](std::size_t i) { return residuals[i]; };
    correlation = Correlation(t.cells, scene.cells, WithoutHighest(t.present, residual));
  }
  if (correlation >= kSameCorrelation) return 2.0f - correlation;
  return std::nullopt;
}

// A row's bytes added to their sums (at most 4 rows of 255 each).
GLINTMEND_WIDE_LANES void AddRow(const std::uint8_t* __restrict row, std::size_t bytes,
                                 std::uint16_t* __restrict sums) {
  for (std::size_t i = 0; i < bytes; ++i) sums[i] = std::uint16_t(sums[i] + row[i]);
}

// The means of `cells` whole cells from their bytes' sums over 4 rows:
// a fixed count, so the division is a multiplication in wide lanes.
GLINTMEND_WIDE_LANES void MeansOfWholeCells(const std::uint16_t* __restrict sums, int cells,
                                            std::uint8_t* __restrict means) {
  constexpr std::uint32_t kBytes = kCellSize * 3, kCount = kBytes * (kCellSize / 2);
  for (int c = 0; c < cells; ++c) {
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < kBytes; ++i) sum += sums[std::size_t(c) * kBytes + i];
    means[c] = std::uint8_t((sum + kCount / 2) / kCount);
  }
}

}  // namespace

TCellMeans MeasureCells(const TBitmap& raster) {
  TCellMeans result;
  TCellMeter meter;
  meter.Start(raster, result);
  meter.Take(raster.Height());
  return result;
}

void TCellMeter::Start(const TBitmap& raster, TCellMeans& into) {
  raster_ = nullptr;
  if (raster.Empty() || raster.BitsPerPixel() != 24) {
    into = TCellMeans{};
    return;
  }
  raster_ = &raster, means_ = &into, cellRow_ = 0;
  const int width = raster.Width(), height = raster.Height();
  into.columns = (width + kCellSize - 1) / kCellSize;
  into.rows = (height + kCellSize - 1) / kCellSize;
  into.means.resize(std::size_t(into.columns) * std::size_t(into.rows));
  columnSums_.resize(std::size_t(width) * 3);
}

void TCellMeter::Take(int rows) {
  if (!raster_) return;
  TCellMeans& result = *means_;
  const int width = raster_->Width(), height = raster_->Height();
  const std::size_t cellBytes = kCellSize * 3, rowBytes = std::size_t(width) * 3;
  // The rows taken of a cell row summed byte by byte first (plain lanes),
  // then each cell's bytes.
  for (; cellRow_ < result.rows && std::min((cellRow_ + 1) * kCellSize, height) <= rows; ++cellRow_) {
    const int cellRow = cellRow_;
    std::fill(columnSums_.begin(), columnSums_.end(), std::uint16_t(0));
    const int top = cellRow * kCellSize, bottom = std::min(top + kCellSize, height);
    int rowsTaken = 0;
    for (int y = top; y < bottom; y += 2, ++rowsTaken) AddRow(raster_->ScanLine(y), rowBytes, columnSums_.data());
    std::uint8_t* means = result.means.data() + std::size_t(cellRow) * std::size_t(result.columns);
    // Whole cells of 4 rows (all but the last cell row of an odd height) in
    // wide lanes; the others one by one.
    int column = 0;
    if (rowsTaken == kCellSize / 2) {
      column = int(rowBytes / cellBytes);
      MeansOfWholeCells(columnSums_.data(), column, means);
    }
    for (; column < result.columns; ++column) {
      const std::size_t begin = std::size_t(column) * cellBytes;
      const std::size_t end = std::min(begin + cellBytes, rowBytes);
      std::uint32_t sum = 0;
      for (std::size_t i = begin; i < end; ++i) sum += columnSums_[i];
      const std::uint32_t count = std::uint32_t(rowsTaken) * std::uint32_t(end - begin);
      means[column] = std::uint8_t((sum + count / 2) / count);
    }
  }
}

TExposureClass ExposureClass(std::optional<double> seconds) {
  if (!seconds || !(*seconds > 0) || !std::isfinite(*seconds)) return kUnknownExposure;
  const double stops = std::floor(std::log2(*seconds)) + 16;
  return TExposureClass(std::clamp(stops, 0.0, double(kExposureClasses - 1)));
}

void TScene::Count(TExposureClass exposure) {
  if (photos < 0xFFFF) ++photos;
  if (exposure == kUnknownExposure) {
    anyUnknown = true;
  } else {
    longest = anyKnown ? std::max(longest, exposure) : exposure;
    anyKnown = true;
  }
}

TSceneTable::TSceneTable(int cellColumns, int cellRows)
    : cellColumns_(cellColumns),
      cellRows_(cellRows),
      tileColumns_((cellColumns + kTileCells - 1) / kTileCells),
      tileRows_((cellRows + kTileCells - 1) / kTileCells),
      tiles_(std::size_t(tileColumns_) * std::size_t(tileRows_)) {}

std::vector<std::uint16_t> TSceneTable::Assign(const TCellMeans& cells, TExposureClass exposure) {
  std::vector<std::uint16_t> assigned(tiles_.size(), kUnlistedScene);
  if (cells.columns != cellColumns_ || cells.rows != cellRows_) return assigned;
  std::vector<TTileCells> photoTiles(tiles_.size());
  for (int tileRow = 0; tileRow < tileRows_; ++tileRow)
    for (int tileColumn = 0; tileColumn < tileColumns_; ++tileColumn)
      photoTiles[std::size_t(tileRow * tileColumns_ + tileColumn)] = CellsOfTile(cells, tileColumn, tileRow);
  // Each tile's context: the calm levels of the 3 x 3 tiles around it.
  for (int tileRow = 0; tileRow < tileRows_; ++tileRow)
    for (int tileColumn = 0; tileColumn < tileColumns_; ++tileColumn) {
      TContext& context = photoTiles[std::size_t(tileRow * tileColumns_ + tileColumn)].context;
      for (int dy = -1, i = 0; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx, ++i) {
          const int column = tileColumn + dx, row = tileRow + dy;
          const bool inside = column >= 0 && row >= 0 && column < tileColumns_ && row < tileRows_;
          context[std::size_t(i)] = inside ? photoTiles[std::size_t(row * tileColumns_ + column)].calm.mean : -1.0f;
        }
    }
  for (TTileCells& t : photoTiles) t.context = ContextShares(t.context);

  const std::uint16_t frame = FrameOf(cells);
  for (std::size_t index = 0; index < tiles_.size(); ++index) {
    TTile& tile = tiles_[index];
    const TTileCells& t = photoTiles[index];
    std::optional<float> best;
    std::size_t bestScene = 0;
    for (std::size_t s = 0; s < tile.scenes.size(); ++s) {
      const std::optional<float> mismatch = Mismatch(t, frame, tile.scenes[s]);
      if (mismatch && (!best || *mismatch < *best)) best = mismatch, bestScene = s;
    }
    if (!best) {
      if (tile.scenes.size() == kMaxScenes) {
        if (tile.unlisted.empty()) tile.unlisted.resize(kExposureClasses + 1);
        std::uint16_t& count = tile.unlisted[exposure == kUnknownExposure ? kExposureClasses : exposure];
        if (count < 0xFFFF) ++count;
        continue;
      }
      TScene scene;
      scene.cells = t.cells;
      scene.context = t.context;
      scene.frame = frame;
      scene.mean = t.all.mean;
      scene.deviation = t.all.deviation;
      scene.calmMean = t.calm.mean;
      scene.calmDeviation = t.calm.deviation;
      tile.scenes.push_back(scene);
      bestScene = tile.scenes.size() - 1;
    }
    tile.scenes[bestScene].Count(exposure);
    assigned[index] = std::uint16_t(bestScene);
  }
  return assigned;
}

std::uint16_t TSceneTable::FrameOf(const TCellMeans& cells) {
  constexpr int kColumns = 16, kRows = 12;
  TFrame frame{};
  std::array<int, kColumns * kRows> counts{};
  for (int row = 0; row < cells.rows; ++row)
    for (int column = 0; column < cells.columns; ++column) {
      const std::size_t i = std::size_t(row * kRows / cells.rows * kColumns + column * kColumns / cells.columns);
      frame[i] += float(cells.At(column, row));
      ++counts[i];
    }
  float sum = 0;
  int blocks = 0;
  for (std::size_t i = 0; i < frame.size(); ++i)
    if (counts[i] > 0) frame[i] /= float(counts[i]), sum += frame[i], ++blocks;
  const float level = blocks > 0 ? sum / float(blocks) : 0;
  // Near-identical frames: after the same small allowance for the light as
  // a tile, four blocks in five agree (someone walking through does not
  // make another scene).
  for (std::size_t f = 0; f < frames_.size(); ++f) {
    const TFrame& other = frames_[f];
    float otherSum = 0;
    for (std::size_t i = 0; i < other.size(); ++i)
      if (counts[i] > 0) otherSum += other[i];
    const float otherLevel = blocks > 0 ? otherSum / float(blocks) : 0;
    const float gain = (level + 1.0f) / (otherLevel + 1.0f);
    if (gain > kSameGain || gain < 1.0f / kSameGain) continue;
    const float tolerance = kSameFrameLevels + kSameShare * std::max(level, otherLevel);
    int agree = 0;
    for (std::size_t i = 0; i < frame.size(); ++i)
      if (counts[i] > 0 && std::abs(frame[i] - gain * other[i]) <= tolerance) ++agree;
    if (5 * agree >= 4 * blocks) return std::uint16_t(f);
  }
  if (frames_.size() == kMaxFrames) return kFrameOfItsOwn;
  frames_.push_back(frame);
  return std::uint16_t(frames_.size() - 1);
}

int TSceneTable::UnlistedScenes(int tile, TExposureClass minimum) const {
  const std::vector<std::uint16_t>& unlisted = tiles_[std::size_t(tile)].unlisted;
  if (unlisted.empty()) return 0;
  int count = unlisted[kExposureClasses];
  for (int c = minimum; c < kExposureClasses; ++c) count += unlisted[std::size_t(c)];
  return count;
}

}  // namespace glintmend
