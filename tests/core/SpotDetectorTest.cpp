#include "core/detect/SpotDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>

#include "core/detect/PeakCount.h"

#include "core/jpeg/JpegDecoder.h"
#include "core/jpeg/JpegExif.h"
#include "core/repair/SpotRepair.h"
#include "support/DetectionSet.h"

namespace glintmend {
namespace {

using testing::PlantedDefects;
using testing::SetPhotos;
using testing::TPlantedDefect;
using testing::TSetPhoto;

// A photo's evidence of side x side pixels, nothing standing out.
TPhotoEvidence BlankEvidence(int side) {
  TPhotoEvidence e;
  for (int c = 0; c < kEvidenceChannels; ++c) {
    const int planeSide = c == kEvidenceLight ? side : side / 2;
    e.planes[c] = {planeSide, planeSide, std::vector<std::int8_t>(std::size_t(planeSide) * planeSide, 0)};
  }
  e.levels.assign(std::size_t(side) * side, 0);
  return e;
}

// Evidence units from -reach to +reach, the same on every machine.
std::int8_t Grain(std::uint32_t& state, int reach) {
  state = state * 1103515245u + 12345u;
  return std::int8_t(int((state >> 16) % unsigned(2 * reach + 1)) - reach);
}

// A photo's evidence with light texture of -3 to +3 units.
TPhotoEvidence TexturedEvidence(int side, std::uint32_t& state) {
  TPhotoEvidence e = BlankEvidence(side);
  for (std::int8_t& u : e.planes[kEvidenceLight].units) u = Grain(state, 3);
  return e;
}

// A light of 4 units at (x, y) of a side-wide plane; when `outshone`, a
// neighbour of 5 beside it, a different one in each photo.
void PlaceLight(std::vector<std::int8_t>& light, int side, int x, int y, bool outshone, int photo) {
  constexpr std::pair<int, int> kAround[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  light[std::size_t(y) * std::size_t(side) + std::size_t(x)] = 4;
  if (!outshone) return;
  const auto [dx, dy] = kAround[photo % 8];
  light[std::size_t(y + dy) * std::size_t(side) + std::size_t(x + dx)] = 5;
}

TPhotoFindings Findings(const std::string& jpeg) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(jpeg.data());
  TBitmap raster;
  DecodeJpeg(data, jpeg.size(), raster);
  return AnalysePhoto(raster, ReadJpegExposureTime(data, jpeg.size()));
}

// The set's photos as the detector sees them, made once.
const std::vector<TPhotoFindings>& SetFindings(bool withExif) {
  static const auto make = [](bool exif) {
    std::vector<TPhotoFindings> all;
    std::uint32_t seed = 1000;
    for (TSetPhoto photo : SetPhotos()) {
      photo.exif = photo.exif && exif;
      all.push_back(Findings(testing::SetJpeg(photo, ++seed)));
    }
    return all;
  };
  static const std::vector<TPhotoFindings> with = make(true), without = make(false);
  return withExif ? with : without;
}

std::vector<TSpotCandidate> Detect(const std::vector<TPhotoFindings>& photos) {
  TSpotDetector detector;
  for (const TPhotoFindings& f : photos) EXPECT_TRUE(detector.Add(f));
  return detector.Candidates();
}

const TSpotCandidate* FoundAt(const std::vector<TSpotCandidate>& found, const TPlantedDefect& d) {
  for (const TSpotCandidate& c : found)
    if (std::abs(c.spot.X - d.spotX) <= 1 && std::abs(c.spot.Y - d.spotY) <= 1) return &c;
  return nullptr;
}

// Finds and misses against the planted defects, printed as precision and recall.
void Evaluate(const char* run, const std::vector<TSpotCandidate>& found,
              const std::vector<TPlantedDefect>& expected) {
  int truePositives = 0;
  for (const TPlantedDefect& d : expected) {
    const TSpotCandidate* c = FoundAt(found, d);
    EXPECT_NE(c, nullptr) << run << ": missed " << d.what;
    if (!c) continue;
    ++truePositives;
    // W covers the defect, and more where compression rings around it
    // (the repair test below judges it on the decoded photos).
    EXPECT_GE(c->spot.W, d.spotW) << run << ": " << d.what;
    EXPECT_LE(c->spot.W, 9) << run << ": " << d.what;
  }
  int falsePositives = 0;
  for (const TSpotCandidate& c : found)
    if (!testing::IsPlantedDefect(c.spot.X, c.spot.Y)) {
      ++falsePositives;
      ADD_FAILURE() << run << ": decoy reported at " << c.spot.X << "," << c.spot.Y << " in " << c.photos
                    << " photos, " << c.scenes << " of " << c.sceneCount << " scenes, evidence " << c.evidence[0]
                    << " " << c.evidence[1] << " " << c.evidence[2];
    }
  const double precision = found.empty() ? 1.0 : double(found.size() - falsePositives) / double(found.size());
  const double recall = double(truePositives) / double(expected.size());
  std::cout << run << ": " << found.size() << " reported, precision " << precision << ", recall " << recall
            << " (" << truePositives << " of " << expected.size() << " planted defects)\n";
}

TEST(SpotDetector, FindsThePlantedDefectsAndNoneOfTheDecoys) {
  const std::vector<TSpotCandidate> found = Detect(SetFindings(true));
  Evaluate("with Exif", found, PlantedDefects());
  for (const TSpotCandidate& c : found) {
    EXPECT_EQ(c.photoCount, int(SetPhotos().size()));
    EXPECT_GE(c.photos, 3);
    EXPECT_GE(2 * c.scenes, c.sceneCount);
    EXPECT_GT(c.score, 0);
    EXPECT_LE(c.score, 100);
  }
  for (std::size_t i = 1; i < found.size(); ++i) EXPECT_GE(found[i - 1].score, found[i].score);

  const auto& defects = PlantedDefects();
  const auto defect = [&](const char* what) {
    return *std::find_if(defects.begin(), defects.end(), [&](const TPlantedDefect& d) { return std::string(d.what) == what; });
  };
  // The defect of the long exposures shows in the four night photos only.
  const TSpotCandidate* night = FoundAt(found, defect("long exposures only"));
  ASSERT_NE(night, nullptr);
  EXPECT_EQ(night->photos, 4);
  EXPECT_EQ(FoundAt(found, defect("red dot"))->channels, kChannelRed);
  EXPECT_EQ(FoundAt(found, defect("blue dot"))->channels, kChannelBlue);
}

TEST(SpotDetector, WithoutExposureTimesFindsTheDefectsOfEveryPhoto) {
  std::vector<TPlantedDefect> always;
  for (const TPlantedDefect& d : PlantedDefects())
    if (d.fromSeconds == 0) always.push_back(d);
  const std::vector<TSpotCandidate> found = Detect(SetFindings(false));
  std::vector<TSpotCandidate> withoutNight;
  for (const TSpotCandidate& c : found)
    if (!(c.spot.X == 200 && c.spot.Y == 250)) withoutNight.push_back(c);
  Evaluate("without Exif", withoutNight, always);
}

TEST(SpotDetector, ATripodSeriesAloneOrTwoPhotosProveNothing) {
  const std::vector<TPhotoFindings>& all = SetFindings(true);
  // The four tripod photos: one scene, lamps and defects alike.
  EXPECT_TRUE(Detect({all.end() - 4, all.end()}).empty());
  // Two photos: too few, whatever they show.
  EXPECT_TRUE(Detect({all.begin(), all.begin() + 2}).empty());
}

// Defects fainter than any single photo's threshold, found by their
// evidence summed over the photos; the suggested W leaves no trace of them
// in the decoded photo (compared with the same photo made without them).
TEST(SpotDetector, SumsFaintDefectsOverThePhotosAndRepairsThemWithoutTrace) {
  namespace eval = testing::evaluation;
  const eval::TSet set(640, 480, 16, 3);
  TSpotDetector detector;
  std::vector<std::string> jpegs;
  for (int p = 0; p < int(set.Photos().size()); ++p) {
    jpegs.push_back(set.Jpeg(p, true));
    EXPECT_TRUE(detector.Add(Findings(jpegs.back())));
  }
  const std::vector<TSpotCandidate> found = detector.Candidates();
  const auto decoded = [](const std::string& jpeg) {
    TBitmap raster;
    DecodeJpeg(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), raster);
    return raster;
  };
  int falseSpots = 0;
  for (const TSpotCandidate& c : found) {
    const bool planted = std::any_of(set.Defects().begin(), set.Defects().end(), [&](const eval::TDefect& d) {
      return std::abs(c.spot.X - std::max(d.x, 1)) <= 2 && std::abs(c.spot.Y - std::max(d.y, 1)) <= 2;
    });
    falseSpots += !planted;
  }
  EXPECT_LE(falseSpots, 1);
  for (const eval::TDefect& d : set.Defects()) {
    // On the sky and at 35 levels or more: found in every case so far.
    if (d.ground != eval::kSky || d.level < 35 || d.share < 60) continue;
    const std::string what = std::to_string(d.level) + " levels, " + eval::kColourNames[d.colour] + ", " +
                             std::to_string(d.share) + " %";
    const auto hit = std::find_if(found.begin(), found.end(), [&](const TSpotCandidate& c) {
      return std::abs(c.spot.X - d.x) <= 2 && std::abs(c.spot.Y - d.y) <= 2;
    });
    ASSERT_NE(hit, found.end()) << what;
    if (d.level > 55) continue;
    EXPECT_GT(std::max({hit->evidence[0], hit->evidence[1], hit->evidence[2]}), 0.0f) << what;
    int p = 0;
    while (!d.shown[std::size_t(p)]) ++p;
    TBitmap with = decoded(jpegs[std::size_t(p)]), without = decoded(set.Jpeg(p, false));
    RepairSpot(with, hit->spot.X, hit->spot.Y, hit->spot.W);
    RepairSpot(without, hit->spot.X, hit->spot.Y, hit->spot.W);
    int largest = 0;
    for (int y = d.y - 2; y <= d.y + 2; ++y)
      for (int x = d.x - 2; x <= d.x + 2; ++x)
        for (int c = 0; c < 3; ++c)
          largest = std::max(largest, std::abs(int(with.ScanLine(y)[3 * x + c]) - int(without.ScanLine(y)[3 * x + c])));
    EXPECT_LT(largest, 8) << what << ", W " << hit->spot.W;
  }
}

// A faint defect smeared by demosaicing and compression shows at one pixel
// of its 3 x 3 in one photo and at another in the next: each photo counts
// for the spot, though no single pixel shows in three. Counted past 255
// photos too, where a pixel's count needs a second byte.
TEST(EvidenceSum, APhotoCountsWhereItsSpotShowsWithinAPixel) {
  constexpr int kSide = 64, kX = 32, kY = 32;
  const std::pair<int, int> shownAt[4] = {{kX - 1, kY}, {kX + 1, kY}, {kX, kY - 1}, {kX, kY + 1}};
  for (const int kPhotos : {8, 255, 256, 300}) {
    SCOPED_TRACE(kPhotos);
    TEvidenceSum sum(kSide, kSide);
    for (int p = 0; p < kPhotos; ++p) {
      TPhotoEvidence e = BlankEvidence(kSide);
      TEvidencePlane& light = e.planes[kEvidenceLight];
      light.units[std::size_t(kY) * kSide + kX] = kEvidenceUnitsPerSpread + 2;  // below 2 spreads: no show
      const auto [x, y] = shownAt[p % 4];
      light.units[std::size_t(y) * kSide + std::size_t(x)] = kEvidenceMax;
      sum.Add(e, {true}, kSide, 1);
    }
    const std::vector<TEvidenceSpot> spots = sum.Spots(6.0f, 3, kSide);
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_LE(std::abs(spots[0].x - kX) + std::abs(spots[0].y - kY), 1);
    EXPECT_EQ(spots[0].photos, kPhotos);
  }
}

// A photo counts where its light peaks: the largest of the 3 x 3 (a tie
// too), half a spread or more, inside the picture's outermost rows and
// columns, in a tile whose evidence counts.
TEST(PeakCount, CountsWhereTheLightPeaks) {
  constexpr int kSide = 32, kPhotos = 10;
  struct TCase {
    const char* what;
    std::vector<std::pair<int, int>> lit;  // pixels lit with `units`
    int units;
    bool counted;
    bool peaks;  // at the first pixel
  };
  const TCase cases[] = {
      {"alone", {{10, 10}}, kEvidenceUnitsPerSpread, true, true},
      {"tied with its neighbour", {{10, 10}, {11, 10}}, kEvidenceUnitsPerSpread, true, true},
      {"beside a brighter neighbour", {{10, 10}, {11, 11}}, kEvidenceUnitsPerSpread, true, false},
      {"below half a spread", {{10, 10}}, kEvidenceUnitsPerSpread / 2 - 1, true, false},
      {"at half a spread", {{10, 10}}, kEvidenceUnitsPerSpread / 2, true, true},
      {"in the outermost column", {{0, 10}}, kEvidenceUnitsPerSpread, true, false},
      {"in the outermost row", {{10, kSide - 1}}, kEvidenceUnitsPerSpread, true, false},
      {"in a tile not counted", {{10, 10}}, kEvidenceUnitsPerSpread, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TPeakCount peaks(kSide, kSide);
    for (int p = 0; p < kPhotos; ++p) {
      TEvidencePlane light{kSide, kSide, std::vector<std::int8_t>(std::size_t(kSide) * kSide, 0)};
      for (std::size_t i = 0; i < c.lit.size(); ++i)
        light.units[std::size_t(c.lit[i].second) * kSide + std::size_t(c.lit[i].first)] =
            std::int8_t(c.units + int(i > 0 && c.lit[0].second != c.lit[i].second));
      // Split as on two threads: rows above and from row 8.
      peaks.AddRows(light, {c.counted}, kSide, 1, 0, 8);
      peaks.AddRows(light, {c.counted}, kSide, 1, 8, kSide);
    }
    std::vector<TPeakCount::TTileLevel> tiles;
    const float standing = peaks.Standing(c.lit[0].first, c.lit[0].second, kSide, tiles);
    if (c.peaks) EXPECT_GT(standing, 10.0f);
    else EXPECT_LE(standing, 0.0f);
  }
}

// A light sum a little short of the threshold counts where the photos peak
// at its pixel: the same sum, made where a neighbour outshines it in every
// photo, does not; nor does one short by more than a spread.
TEST(EvidenceSum, ALightSumJustShortCountsWhereThePhotosPeakAtItsPixel) {
  constexpr int kSide = 64, kX = 30, kY = 30, kPhotos = 20;
  const auto sumOf = [&](bool outshone) {
    TEvidenceSum sum(kSide, kSide);
    std::uint32_t state = 7;
    for (int p = 0; p < kPhotos; ++p) {
      TPhotoEvidence e = TexturedEvidence(kSide, state);
      std::vector<std::int8_t>& light = e.planes[kEvidenceLight].units;
      PlaceLight(light, kSide, kX, kY, outshone, p);
      sum.Add(e, {true}, kSide, 1);
    }
    return sum;
  };
  for (const bool outshone : {false, true}) {
    SCOPED_TRACE(outshone ? "outshone" : "peaking");
    const TEvidenceSum sum = sumOf(outshone);
    const auto at = [&](float threshold) -> std::optional<TEvidenceSpot> {
      for (const TEvidenceSpot& spot : sum.Spots(threshold, 0, kSide))
        if (std::abs(spot.x - kX) <= 1 && std::abs(spot.y - kY) <= 1) return spot;
      return std::nullopt;
    };
    const std::optional<TEvidenceSpot> plain = at(3.0f);
    ASSERT_TRUE(plain);
    const float s = plain->significance[kEvidenceLight];
    ASSERT_GT(s, 3.0f);
    EXPECT_EQ(at(s + 0.5f).has_value(), !outshone) << "sum " << s;
    EXPECT_FALSE(at(s + 1.5f).has_value()) << "sum " << s;
  }
}

// A coloured spot whose light is faint where its colour centres sits at a
// clear light peak a few pixels off, where the photos peak at the same
// pixel: JPEG keeps the light of a faint one-pixel defect and little of its
// colour. A light peak farther off, or one where the photos do not peak,
// leaves it where its colour centres.
TEST(EvidenceSum, AColourSpotWhoseLightIsFaintSitsAtTheLightPeakNearIt) {
  constexpr int kSide = 64, kPhotos = 20, kCell = 15;  // the colour of photo pixels 30 and 31
  struct TCase {
    const char* what;
    int lightX, lightY;  // a light of 4 units in every photo, or none at -1
    bool everyPhotoAtOnePixel;
    int expectedX, expectedY;  // -1: where the colour centres, 29 to 32 (the light within a pixel of it)
  };
  const TCase cases[] = {
      {"no light peak", -1, -1, true, -1, -1},
      {"a light peak 3 pixels off", 34, 32, true, 34, 32},
      {"a light peak 5 pixels off", 36, 32, true, -1, -1},
      {"a light outshone by a neighbour in every photo", 34, 32, false, -1, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TEvidenceSum sum(kSide, kSide);
    std::uint32_t state = 11;
    for (int p = 0; p < kPhotos; ++p) {
      TPhotoEvidence e = TexturedEvidence(kSide, state);
      std::vector<std::int8_t>& light = e.planes[kEvidenceLight].units;
      e.planes[kEvidenceRed].units[std::size_t(kCell) * (kSide / 2) + kCell] = kEvidenceMax;
      if (c.lightX >= 0) PlaceLight(light, kSide, c.lightX, c.lightY, !c.everyPhotoAtOnePixel, p);
      sum.Add(e, {true}, kSide, 1);
    }
    const std::vector<TEvidenceSpot> spots = sum.Spots(6.0f, 0, kSide);
    const auto colour = std::max_element(spots.begin(), spots.end(), [](const TEvidenceSpot& a, const TEvidenceSpot& b) {
      return a.significance[kEvidenceRed] < b.significance[kEvidenceRed];
    });
    ASSERT_NE(colour, spots.end());
    ASSERT_GT(colour->significance[kEvidenceRed], 6.0f);
    if (c.expectedX >= 0) {
      EXPECT_EQ(colour->x, c.expectedX);
      EXPECT_EQ(colour->y, c.expectedY);
    } else {
      EXPECT_LE(std::abs(2 * colour->x - 61), 3) << colour->x;
      EXPECT_LE(std::abs(2 * colour->y - 61), 3) << colour->y;
    }
  }
}

// A tile whose upper part is smooth sky and lower part textured ground:
// the sky narrows the tile's spread, and the ground's chance sums would
// stand out of it. Judged by the ground around them too, they do not, while
// a defect on that ground still does.
TEST(EvidenceSum, ATileOfSkyAndGroundJudgesTheGroundByItsOwnSpread) {
  constexpr int kSide = 128, kTile = 64, kHorizon = 52, kPhotos = 20, kX = 90, kY = 58;
  for (const bool defect : {false, true}) {
    SCOPED_TRACE(defect ? "with a defect on the ground" : "chance alone");
    TEvidenceSum sum(kSide, kSide);
    std::uint32_t state = 5;
    for (int p = 0; p < kPhotos; ++p) {
      TPhotoEvidence e = BlankEvidence(kSide);
      std::vector<std::int8_t>& light = e.planes[kEvidenceLight].units;
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
          const int reach = y < kHorizon ? 1 : 6;  // sky: -1 to +1 units; ground: -6 to +6
          light[std::size_t(y) * kSide + std::size_t(x)] = Grain(state, reach);
        }
      if (defect) light[std::size_t(kY) * kSide + kX] = kEvidenceMax;
      sum.Add(e, std::vector<bool>(4, true), kTile, 2);
    }
    std::vector<std::pair<int, int>> found;
    for (const TEvidenceSpot& spot : sum.Spots(6.0f, 0, kTile)) found.emplace_back(spot.x, spot.y);
    const std::vector<std::pair<int, int>> expected =
        defect ? std::vector<std::pair<int, int>>{{kX, kY}} : std::vector<std::pair<int, int>>{};
    EXPECT_EQ(found, expected);
  }
}

// Added and judged on two threads, the same photos give the same spots,
// field for field.
TEST(SpotDetector, TwoThreadsGiveTheSameSpots) {
  namespace eval = testing::evaluation;
  const eval::TSet set(640, 480, 16, 3);
  TDetectorSettings twoThreads;
  twoThreads.threads = 2;
  TSpotDetector one, two(twoThreads);
  for (int p = 0; p < int(set.Photos().size()); ++p) {
    const TPhotoFindings findings = Findings(set.Jpeg(p, true));
    one.Add(findings), two.Add(findings);
  }
  const std::vector<TSpotCandidate> a = one.Candidates(), b = two.Candidates();
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const TSpotCandidate &p = a[i], &q = b[i];
    EXPECT_TRUE(p.spot.X == q.spot.X && p.spot.Y == q.spot.Y && p.spot.W == q.spot.W && p.photos == q.photos &&
                p.score == q.score && p.channels == q.channels && p.excess == q.excess &&
                std::equal(std::begin(p.evidence), std::end(p.evidence), std::begin(q.evidence)))
        << "spot " << i << " at " << p.spot.X << "," << p.spot.Y;
  }
}

// A tripod series is one scene: the evidence of its photos counts once.
TEST(SpotDetector, EvidenceOfOneSceneCountsOnce) {
  namespace eval = testing::evaluation;
  const eval::TSet set(320, 240, 12, 5);
  TSpotDetector detector;
  for (int p = 0; p < 12; ++p) detector.Add(Findings(set.Jpeg(1, true)));  // one photo, twelve times
  EXPECT_TRUE(detector.Candidates().empty());
}

// Dim tiles of two night scenes differ by less than a level per cell but
// not in pattern: they stay two scenes, so both photos' evidence counts. The
// same scene again, a little brighter (a tripod series), stays one.
TEST(SceneTable, NightScenesStayApartATripodSeriesStaysOne) {
  constexpr int kSide = 4 * kTileCells;
  const auto night = [](std::uint32_t scene, float gain) {
    TCellMeans cells{kSide, kSide, std::vector<std::uint8_t>(std::size_t(kSide) * kSide)};
    for (std::size_t i = 0; i < cells.means.size(); ++i) {
      const float day = 60.0f + float(testing::SetHash(std::uint32_t(i) * 7919u + scene) % 100);
      cells.means[i] = std::uint8_t(std::lround(gain * (0.1f * day + 3.0f)));
    }
    return cells;
  };
  TSceneTable table(kSide, kSide);
  const std::vector<std::uint16_t> first = table.Assign(night(1, 1.0f), kUnknownExposure);
  const std::vector<std::uint16_t> other = table.Assign(night(2, 1.0f), kUnknownExposure);
  const std::vector<std::uint16_t> again = table.Assign(night(1, 1.04f), kUnknownExposure);
  ASSERT_EQ(first.size(), 16u);
  for (std::size_t t = 0; t < first.size(); ++t) {
    EXPECT_NE(other[t], first[t]) << "tile " << t;
    EXPECT_EQ(again[t], first[t]) << "tile " << t;
  }
}

// The scene each tile of each photo is given, and the scenes each tile
// keeps, as they were before the comparison was made faster: a faster way
// must give the same (a tripod series, night scenes and textured ground).
TEST(SceneTable, AssignmentsStayAsTheyWere) {
  namespace eval = testing::evaluation;
  const eval::TSet set(480, 360, 12, 3);
  std::vector<TPhotoFindings> photos;
  for (int p = 0; p < 12; ++p) photos.push_back(Findings(set.Jpeg(p, true)));
  TSceneTable table(photos[0].cells.columns, photos[0].cells.rows);
  std::uint64_t hash = 1469598103934665603ull;
  const auto add = [&hash](std::uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
  for (const TPhotoFindings& f : photos)
    for (std::uint16_t scene : table.Assign(f.cells, f.exposure)) add(scene);
  for (int t = 0; t < table.TileCount(); ++t) add(table.Scenes(t).size());
  EXPECT_EQ(hash, 0xa6b94c41797c5664ull);
}

// Colour is measured as a share of the light: the grain of a tinted ground,
// brighter and darker in one hue, leaves no colour evidence, while a red
// point on it does.
TEST(PhotoEvidence, TheGrainOfATintedGroundIsNoColour) {
  constexpr int kSide = 96;
  TBitmap raster;
  raster.SetSize(kSide, kSide, 24);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const float base = 60.0f + float(testing::SetHash(std::uint32_t(y * kSide + x)) % 80);
      std::uint8_t* p = raster.MutableScanLine(y) + 3 * x;
      p[0] = std::uint8_t(std::lround(base * 0.8f)), p[1] = std::uint8_t(std::lround(base * 0.95f));
      p[2] = std::uint8_t(std::lround(base * 1.05f));
    }
  raster.MutableScanLine(48)[3 * 48 + 2] = 255;  // red, far above any grain
  const TPhotoEvidence evidence = MeasureEvidence(raster);
  int lightAbove = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) lightAbove += evidence.planes[kEvidenceLight].At(x, y) >= kEvidenceUnitsPerSpread;
  EXPECT_GT(lightAbove, 100);  // the grain is light's texture
  for (int c : {kEvidenceBlue, kEvidenceRed}) {
    const TEvidencePlane& plane = evidence.planes[c];
    for (int y = 0; y < plane.height; ++y)
      for (int x = 0; x < plane.width; ++x) {
        if (std::abs(x - 24) <= kEvidenceRing[c] && std::abs(y - 24) <= kEvidenceRing[c]) continue;  // the point's ring
        EXPECT_LE(std::abs(int(plane.At(x, y))), kEvidenceUnitsPerSpread) << "channel " << c << " at " << x << "," << y;
      }
  }
  EXPECT_EQ(evidence.planes[kEvidenceRed].At(24, 24), kEvidenceMax);
}

// Evidence refilled into the memory of a larger photo's is the evidence of
// the new photo alone.
TEST(PhotoEvidence, RefilledEvidenceEqualsFreshEvidence) {
  namespace eval = testing::evaluation;
  const auto decoded = [](const std::string& jpeg) {
    TBitmap raster;
    DecodeJpeg(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), raster);
    return raster;
  };
  const TBitmap large = decoded(eval::TSet(331, 257, 3, 1).Jpeg(0, true));
  const TBitmap small = decoded(eval::TSet(203, 161, 3, 2).Jpeg(0, true));
  TPhotoEvidence refilled;
  MeasureEvidence(large, refilled);
  MeasureEvidence(small, refilled);
  const TPhotoEvidence fresh = MeasureEvidence(small);
  for (int c = 0; c < kEvidenceChannels; ++c) {
    EXPECT_EQ(refilled.planes[c].width, fresh.planes[c].width);
    EXPECT_EQ(refilled.planes[c].height, fresh.planes[c].height);
    EXPECT_EQ(refilled.planes[c].units, fresh.planes[c].units) << "channel " << c;
  }
  EXPECT_EQ(refilled.levels, fresh.levels);
}

// A picture of grain on a ramp with bright points of one or all channels
// scattered over it, the same on every machine.
TBitmap GrainyPicture(int width, int height) {
  TBitmap raster;
  raster.SetSize(width, height, 24);
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 3 * width; ++x)
      raster.MutableScanLine(y)[x] = std::uint8_t(60 + next() % 40 + (x / 3 + y) % 100);
  for (int n = 0; n < width * height / 300 + 2; ++n) {
    const int x = int(next() % unsigned(width)), y = int(next() % unsigned(height)), c = int(next() % 4);
    for (int k = 0; k < 3; ++k)
      if (c == 3 || c == k) raster.MutableScanLine(y)[3 * x + k] = std::uint8_t(200 + next() % 56);
  }
  return raster;
}

std::uint64_t Fnv(std::uint64_t hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}
constexpr std::uint64_t kFnvStart = 1469598103934665603ull;

// The findings' bytes as they were before the measuring was made faster: a
// faster way must give the same bytes (the defects found, their W and
// the -v evidence all follow from them); the evidence's changed when a ring
// folded at the edge kept its 8 samples apart.
TEST(PhotoAnalysis, FindingsStayByteForByte) {
  struct TCase {
    int width, height;
    std::uint64_t evidence;
    std::size_t points;
    std::uint64_t pointHash, cells;
  };
  const TCase cases[] = {
      {101, 77, 0xe8216b81249c869f, 24, 0xd5e171328a203a3a, 0x4bb6a80916c8c6e4},
      {23, 5, 0xef31ee316a397c3d, 2, 0x7da7ffd1c6092e9f, 0x6e40fa50cbc78a36},  // lower than the rings reach
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const TPhotoFindings f = AnalysePhoto(GrainyPicture(c.width, c.height), {});
    std::uint64_t evidence = kFnvStart;
    for (const TEvidencePlane& p : f.evidence.planes) evidence = Fnv(evidence, p.units.data(), p.units.size());
    evidence = Fnv(evidence, f.evidence.levels.data(), f.evidence.levels.size());
    std::uint64_t points = kFnvStart;
    for (const TBrightPoint& p : f.points) {
      const int fields[5] = {p.x, p.y, p.channels, p.excess, p.radius};
      points = Fnv(points, fields, sizeof fields);
    }
    EXPECT_EQ(evidence, c.evidence);
    EXPECT_EQ(f.points.size(), c.points);
    EXPECT_EQ(points, c.pointHash);
    EXPECT_EQ(Fnv(kFnvStart, f.cells.means.data(), f.cells.means.size()), c.cells);
  }
}

// Rows taken a strip at a time, each strip written only just before it is
// taken (the rows below hold garbage), give the findings of the whole photo:
// nothing reads a row before it is complete.
TEST(PhotoAnalysis, StripByStripEqualsWhole) {
  namespace eval = testing::evaluation;
  TBitmap photo;
  const std::string jpeg = eval::TSet(331, 257, 3, 1).Jpeg(0, true);
  DecodeJpeg(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), photo);
  const TBitmap photos[] = {photo, GrainyPicture(101, 77), GrainyPicture(23, 5)};
  for (const TBitmap& source : photos) {
    const TPhotoFindings whole = AnalysePhoto(source, 0.5);
    for (int strip : {1, 2, 7, 16}) {
      SCOPED_TRACE(std::to_string(source.Width()) + " x " + std::to_string(source.Height()) + ", strips of " +
                   std::to_string(strip));
      TBitmap raster;
      raster.SetSize(source.Width(), source.Height(), 24);
      for (int y = 0; y < raster.Height(); ++y) std::fill_n(raster.MutableScanLine(y), raster.Stride(), 0xFF);
      TPhotoAnalysis analysis;
      TPhotoFindings findings;
      analysis.Start(raster, 0.5, {}, findings);
      for (int top = 0; top < raster.Height(); top += strip) {
        const int bottom = std::min(top + strip, raster.Height());
        for (int y = top; y < bottom; ++y) std::copy_n(source.ScanLine(y), source.Stride(), raster.MutableScanLine(y));
        analysis.Take(bottom);
      }
      analysis.Finish();
      ASSERT_EQ(findings.points.size(), whole.points.size());
      for (std::size_t i = 0; i < whole.points.size(); ++i) {
        const TBrightPoint &a = findings.points[i], &b = whole.points[i];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.channels == b.channels && a.excess == b.excess &&
                    a.radius == b.radius)
            << "point " << i;
      }
      EXPECT_EQ(findings.cells.means, whole.cells.means);
      EXPECT_EQ(findings.exposure, whole.exposure);
      for (int c = 0; c < kEvidenceChannels; ++c)
        EXPECT_EQ(findings.evidence.planes[c].units, whole.evidence.planes[c].units) << "channel " << c;
      EXPECT_EQ(findings.evidence.levels, whole.evidence.levels);
    }
  }
}

TEST(SpotDetector, PhotosOfAnotherSizeAreNotCounted) {
  TSpotDetector detector;
  TPhotoFindings first = SetFindings(true)[0];
  EXPECT_TRUE(detector.Add(first));
  TPhotoFindings other = first;
  other.width += 1;
  EXPECT_FALSE(detector.Add(other));
  EXPECT_EQ(detector.PhotoCount(), 1u);
}

}  // namespace
}  // namespace glintmend

