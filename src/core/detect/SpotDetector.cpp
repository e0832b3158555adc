#include "core/detect/SpotDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/repair/Parameter.h"

namespace glintmend {

namespace {

constexpr int kMinPhotos = 3;
constexpr int kMinScenes = 2;
// The excess (levels) from which compression's ringing needs W 5, 7 and 9.
constexpr int kRingingLevels[3] = {45, 100, 180};
// The summed evidence's threshold holds up to this many pixels and rises
// by this much for each doubling beyond.
constexpr double kThresholdPixels = 2e6, kThresholdPerDoubling = 0.4;
// Two candidates this close are one spot.
constexpr int kSameSpotDistance = 2;

// A raster of another format as a 24-bit one (grey JPEGs, palette BMPs).
TBitmap As24Bit(const TBitmap& raster) {
  TBitmap converted;
  converted.SetSize(raster.Width(), raster.Height(), 24, TBitmap::TInit::Uninitialized);
  for (int y = 0; y < raster.Height(); ++y) {
    std::uint8_t* row = converted.MutableScanLine(y);
    for (int x = 0; x < raster.Width(); ++x) {
      const TColor c = ColorToRGB(raster.GetPixel(x, y));
      row[3 * x] = GetBValue(c), row[3 * x + 1] = GetGValue(c), row[3 * x + 2] = GetRValue(c);
    }
  }
  return converted;
}

template <typename T>
void Increment(T& counter) {
  if (counter < T(~T(0))) ++counter;
}

// The spot to repair around (x, y) whose brightness reaches `radius`: X and
// Y start at 1, so a spot in column or row 0 is repaired from 1, with a
// square that still reaches the spot's part inside the image. Nothing when
// no W covers it.
std::optional<TSpot> SpotAround(int x, int y, int radius, int minW, int width, int height) {
  const int spotX = std::clamp(x, int(kRangeX.min), int(kRangeX.max));
  const int spotY = std::clamp(y, int(kRangeY.min), int(kRangeY.max));
  const int left = std::max(x - radius, 0), right = std::min(x + radius, width - 1);
  const int top = std::max(y - radius, 0), bottom = std::min(y + radius, height - 1);
  const int half = std::max({spotX - left, right - spotX, spotY - top, bottom - spotY, 0});
  const int w = std::max({2 * half + 1, int(kRangeW.min), minW});
  if (w > kRangeW.max) return std::nullopt;
  return TSpot{std::int16_t(spotX), std::int16_t(spotY), std::int16_t(w)};
}

// The least W that leaves no trace of a defect standing out by `excess`
// levels in a JPEG photo: compression rings around a bright point within
// its 8 x 8 block, the farther the brighter.
int LeastWForExcess(int excess) {
  if (excess < kRingingLevels[0]) return 3;
  if (excess < kRingingLevels[1]) return 5;
  if (excess < kRingingLevels[2]) return 7;
  return 9;
}

}  // namespace

TPhotoFindings AnalysePhoto(const TBitmap& raster, std::optional<double> exposureSeconds,
                            const TDetectorSettings& settings) {
  TPhotoFindings findings;
  AnalysePhoto(raster, exposureSeconds, settings, findings);
  return findings;
}

void AnalysePhoto(const TBitmap& raster, std::optional<double> exposureSeconds, const TDetectorSettings& settings,
                  TPhotoFindings& findings) {
  const TBitmap converted = raster.BitsPerPixel() == 24 ? TBitmap() : As24Bit(raster);
  const TBitmap& bgr = raster.BitsPerPixel() == 24 ? raster : converted;
  // Kept for the thread's next photo.
  thread_local TPhotoAnalysis analysis;
  analysis.Start(bgr, exposureSeconds, settings, findings);
  findings.width = raster.Width();
  findings.height = raster.Height();
  analysis.Take(bgr.Height());
  analysis.Finish();
}

void TPhotoAnalysis::Start(const TBitmap& raster, std::optional<double> exposureSeconds,
                           const TDetectorSettings& settings, TPhotoFindings& findings) {
  findings_ = &findings;
  maxPoints_ = settings.maxPointsPerPhoto;
  findings.width = raster.Width();
  findings.height = raster.Height();
  findings.exposure = ExposureClass(exposureSeconds);
  points_.Start(raster, settings.minExcess);
  cells_.Start(raster, findings.cells);
  evidence_.Start(raster, findings.evidence);
}

void TPhotoAnalysis::Take(int rows) {
  points_.Take(rows);
  cells_.Take(rows);
  evidence_.Take(rows);
}

void TPhotoAnalysis::Finish() { findings_->points = points_.Points(maxPoints_); }

TSpotDetector::TSpotDetector(TDetectorSettings settings) : settings_(settings) {}

bool TSpotDetector::Add(const TPhotoFindings& findings) {
  if (photoCount_ == 0) {
    width_ = findings.width;
    height_ = findings.height;
    scenes_ = TSceneTable(findings.cells.columns, findings.cells.rows);
    pointsPerTile_.assign(std::size_t(scenes_.TileCount()), 0);
    evidence_ = TEvidenceSum(width_, height_);
  } else if (findings.width != width_ || findings.height != height_) {
    return false;
  }
  const std::uint32_t photo = std::uint32_t(photoCount_++);
  const std::vector<std::uint16_t> sceneOfTile = scenes_.Assign(findings.cells, findings.exposure);
  ++photosByExposure_[findings.exposure == kUnknownExposure ? kExposureClasses : findings.exposure];
  // A scene seen before in a tile (a tripod series) adds no evidence there.
  std::vector<bool> counted(sceneOfTile.size());
  for (std::size_t t = 0; t < counted.size(); ++t)
    counted[t] = sceneOfTile[t] == kUnlistedScene || scenes_.Scenes(int(t))[sceneOfTile[t]].photos == 1;
  evidence_.Add(findings.evidence, counted, kTileSize, (width_ + kTileSize - 1) / kTileSize,
                settings_.threads > 1);

  for (const TBrightPoint& point : findings.points) {
    if (point.x < 0 || point.y < 0 || point.x >= width_ || point.y >= height_) continue;
    ++pointsPerTile_[std::size_t(scenes_.TileOf(point.x, point.y))];
    // The spot this point belongs to: one at its pixel or next to it, the
    // one most photos showed; a new one when there is none.
    TStats* stats = nullptr;
    std::uint32_t key = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = point.x + dx, y = point.y + dy;
        if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
        const std::uint32_t k = std::uint32_t(y) * std::uint32_t(width_) + std::uint32_t(x);
        auto it = stats_.find(k);
        if (it == stats_.end()) continue;
        const bool better = !stats || it->second.photos > stats->photos ||
                            (it->second.photos == stats->photos && dx == 0 && dy == 0);
        if (better) stats = &it->second, key = k;
      }
    if (!stats) {
      key = std::uint32_t(point.y) * std::uint32_t(width_) + std::uint32_t(point.x);
      stats = &stats_[key];
    } else if (stats->lastPhoto == photo) {
      continue;  // this photo already counted there
    }
    const int keyX = int(key % std::uint32_t(width_)), keyY = int(key / std::uint32_t(width_));
    Count(*stats, point, keyX, keyY, sceneOfTile[std::size_t(scenes_.TileOf(keyX, keyY))],
          findings.exposure);
    stats->lastPhoto = photo;
  }
  if (stats_.size() > kMaxCandidates) LetWeakestGo();
  return true;
}

void TSpotDetector::Count(TStats& stats, const TBrightPoint& point, int keyX, int keyY,
                          std::uint16_t scene, TExposureClass exposure) {
  Increment(stats.photos);
  const std::uint8_t bits[3] = {kChannelRed, kChannelGreen, kChannelBlue};
  for (int c = 0; c < 3; ++c)
    if (point.channels & bits[c]) Increment(stats.byChannel[c]);
  stats.excessSum += point.excess;
  stats.offsetX += point.x - keyX;
  stats.offsetY += point.y - keyY;
  Increment(stats.radii[std::min<int>(point.radius, 2)]);
  Increment(stats.byExposure[exposure == kUnknownExposure ? kExposureClasses : exposure]);

  const bool known = exposure != kUnknownExposure;
  if (scene != kUnlistedScene) {
    for (THitScene& hit : stats.scenes)
      if (hit.scene == scene) {
        Increment(hit.hits);
        if (known) hit.longest = hit.anyKnown ? std::max(hit.longest, exposure) : exposure;
        hit.anyKnown = hit.anyKnown || known;
        hit.anyUnknown = hit.anyUnknown || !known;
        return;
      }
  }
  if (stats.scenes.size() < kMaxHitScenes)
    stats.scenes.push_back({scene, 1, known ? exposure : TExposureClass(0), known, !known});
}

void TSpotDetector::LetWeakestGo() {
  for (std::uint16_t photos = 1; stats_.size() > kMaxCandidates / 4 * 3; ++photos)
    std::erase_if(stats_, [photos](const auto& entry) { return entry.second.photos <= photos; });
}

std::optional<TSpotCandidate> TSpotDetector::Judge(std::uint32_t key, const TStats& stats) const {
  if (stats.photos < kMinPhotos) return std::nullopt;
  const int keyX = int(key % std::uint32_t(width_)), keyY = int(key / std::uint32_t(width_));
  const int tile = scenes_.TileOf(keyX, keyY);
  const int cell = TSceneTable::CellInTile(keyX, keyY);
  const std::vector<TScene>& tileScenes = scenes_.Scenes(tile);
  // Surroundings brighter than this leave no room for a point that stands out.
  const int roomLevel = 255 - settings_.minExcess;

  const auto hitAtLeast = [](const THitScene& hit, TExposureClass minimum) {
    return hit.anyUnknown || (hit.anyKnown && hit.longest >= minimum);
  };

  // Counted over all photos, and over the photos exposed at least as long
  // as each exposure that shows the spot; the best count decides.
  std::optional<TSpotCandidate> best;
  double bestShare = -1;
  for (int minimum = 0; minimum < kExposureClasses; ++minimum) {
    if (minimum > 0 && stats.byExposure[minimum] == 0) continue;
    const TExposureClass m = TExposureClass(minimum);
    int photos = stats.byExposure[kExposureClasses];
    std::uint32_t eligiblePhotos = photosByExposure_[kExposureClasses];
    for (int c = minimum; c < kExposureClasses; ++c)
      photos += stats.byExposure[c], eligiblePhotos += photosByExposure_[c];
    if (photos < kMinPhotos) continue;
    // Points meeting by chance: a point falls within a pixel of the spot
    // with the tile's density; `photos` of `eligiblePhotos` such photos
    // anywhere in the picture.
    const double density = std::min(1.0, 9.0 * pointsPerTile_[std::size_t(tile)] /
                                             (double(photoCount_) * kTileSize * kTileSize));
    const double logChance = std::log(double(width_) * height_) + std::lgamma(eligiblePhotos + 1.0) -
                             std::lgamma(photos + 1.0) - std::lgamma(eligiblePhotos - photos + 1.0) +
                             photos * std::log(std::max(density, 1e-12));
    if (logChance > std::log(kFalseAlarms)) continue;

    // Distinct scenes that show it, and the same weighed by the share of
    // each scene's photos that do.
    int hitScenes = 0;
    double shownScenes = 0;
    for (const THitScene& hit : stats.scenes) {
      if (!hitAtLeast(hit, m)) continue;
      ++hitScenes;
      const int photosOfScene = hit.scene == kUnlistedScene ? 1 : tileScenes[hit.scene].photos;
      shownScenes += std::min(1.0, double(hit.hits) / std::max(photosOfScene, 1));
    }
    int sceneCount = scenes_.UnlistedScenes(tile, m);
    for (std::size_t s = 0; s < tileScenes.size(); ++s) {
      if (!tileScenes[s].ExposedAtLeast(m)) continue;
      bool shown = false;
      for (const THitScene& hit : stats.scenes)
        if (hit.scene == s && hitAtLeast(hit, m)) shown = true;
      if (shown || tileScenes[s].cells[std::size_t(cell)] <= roomLevel) ++sceneCount;
    }
    if (hitScenes < kMinScenes || 2 * shownScenes < sceneCount) continue;
    const double share = shownScenes / double(std::max(sceneCount, hitScenes));
    if (share > bestShare) {
      bestShare = share;
      best = TSpotCandidate{};
      best->scenes = hitScenes;
      best->sceneCount = std::max(sceneCount, hitScenes);
      best->score = int(std::lround(100.0 * share * hitScenes / (hitScenes + 1)));
    }
  }
  if (!best) return std::nullopt;

  const int x = keyX + int(std::lround(double(stats.offsetX) / stats.photos));
  const int y = keyY + int(std::lround(double(stats.offsetY) / stats.photos));
  // The smallest radius that covers three in four of the photos' points.
  int radius = 0;
  for (int covered = stats.radii[0]; radius < 2 && 4 * covered < 3 * stats.photos;)
    covered += stats.radii[++radius];
  const int excess = int(std::lround(double(stats.excessSum) / stats.photos));
  const std::optional<TSpot> spot = SpotAround(x, y, radius, LeastWForExcess(excess), width_, height_);
  if (!spot) return std::nullopt;
  best->spot = *spot;
  best->excess = excess;
  best->photos = stats.photos;
  best->photoCount = int(photoCount_);
  const std::uint8_t bits[3] = {kChannelRed, kChannelGreen, kChannelBlue};
  for (int c = 0; c < 3; ++c)
    if (2 * stats.byChannel[c] >= stats.photos) best->channels |= bits[c];
  return best;
}

std::vector<TSpotCandidate> TSpotDetector::Candidates() const {
  struct TRanked {
    TSpotCandidate candidate;
    double meanExcess;
  };
  std::vector<TRanked> ranked;
  for (const auto& [key, stats] : stats_)
    if (const std::optional<TSpotCandidate> candidate = Judge(key, stats))
      ranked.push_back({*candidate, double(candidate->excess)});
  std::sort(ranked.begin(), ranked.end(), [](const TRanked& a, const TRanked& b) {
    const TSpotCandidate &p = a.candidate, &q = b.candidate;
    if (p.score != q.score) return p.score > q.score;
    if (p.photos != q.photos) return p.photos > q.photos;
    if (a.meanExcess != b.meanExcess) return a.meanExcess > b.meanExcess;
    if (p.spot.Y != q.spot.Y) return p.spot.Y < q.spot.Y;
    return p.spot.X < q.spot.X;
  });
  std::vector<TSpotCandidate> result;
  for (const TRanked& r : ranked) {
    const TSpot& s = r.candidate.spot;
    const bool repeated = std::any_of(result.begin(), result.end(), [&](const TSpotCandidate& c) {
      return std::abs(c.spot.X - s.X) <= kSameSpotDistance && std::abs(c.spot.Y - s.Y) <= kSameSpotDistance;
    });
    if (!repeated) result.push_back(r.candidate);
  }

  // The spots that the summed evidence shows: the same spot adds its
  // evidence (and the colours' spread to W); another is a candidate of its own.
  std::vector<TSpotCandidate> summed;
  // More pixels, more chances: the threshold rises with the picture's size
  // so that a 24-megapixel photo has no more false spots than a small one.
  const double pixels = double(width_) * height_;
  const float threshold =
      settings_.minSignificance + float(std::max(0.0, kThresholdPerDoubling * std::log2(pixels / kThresholdPixels)));
  for (const TEvidenceSpot& e : evidence_.Spots(threshold, kMinPhotos, kTileSize, settings_.threads > 1)) {
    const bool colour = std::max(e.significance[kEvidenceBlue], e.significance[kEvidenceRed]) >= threshold / 2;
    // JPEG's halved colour resolution spreads a coloured defect over 5 x 5,
    // and rings farther around it than around light.
    const int minW = colour ? std::max(5, LeastWForExcess(2 * e.levels)) : LeastWForExcess(e.levels);
    auto same = std::find_if(result.begin(), result.end(), [&](const TSpotCandidate& c) {
      return std::abs(c.spot.X - std::max(e.x, 1)) <= kSameSpotDistance &&
             std::abs(c.spot.Y - std::max(e.y, 1)) <= kSameSpotDistance;
    });
    if (same != result.end()) {
      std::copy(std::begin(e.significance), std::end(e.significance), same->evidence);
      if (same->spot.W < minW && minW <= kRangeW.max) same->spot.W = std::int16_t(minW);
      continue;
    }
    const std::optional<TSpot> spot = SpotAround(e.x, e.y, e.radius, minW, width_, height_);
    if (!spot) continue;
    TSpotCandidate c;
    c.spot = *spot;
    c.photos = e.photos;
    c.photoCount = int(photoCount_);
    c.excess = e.levels;
    const double strength = e.Strongest() / threshold;
    c.score = std::clamp(int(std::lround(100.0 * (1.0 - 0.5 / strength))), 1, 99);
    if (e.significance[kEvidenceBlue] >= threshold) c.channels |= kChannelBlue;
    if (e.significance[kEvidenceRed] >= threshold) c.channels |= kChannelRed;
    if (c.channels == 0) c.channels = kChannelRed | kChannelGreen | kChannelBlue;
    std::copy(std::begin(e.significance), std::end(e.significance), c.evidence);
    summed.push_back(c);
  }
  result.insert(result.end(), summed.begin(), summed.end());
  std::stable_sort(result.begin(), result.end(), [](const TSpotCandidate& p, const TSpotCandidate& q) {
    return p.score != q.score ? p.score > q.score : p.photos > q.photos;
  });
  return result;
}

}  // namespace glintmend
