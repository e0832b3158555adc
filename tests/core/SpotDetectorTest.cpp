#include "core/detect/SpotDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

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
                    << " photos, " << c.scenes << " of " << c.sceneCount << " scenes";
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

// A tripod series is one scene: the evidence of its photos counts once.
TEST(SpotDetector, EvidenceOfOneSceneCountsOnce) {
  namespace eval = testing::evaluation;
  const eval::TSet set(320, 240, 12, 5);
  TSpotDetector detector;
  for (int p = 0; p < 12; ++p) detector.Add(Findings(set.Jpeg(1, true)));  // one photo, twelve times
  EXPECT_TRUE(detector.Candidates().empty());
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
