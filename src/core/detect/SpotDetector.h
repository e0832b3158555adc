#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/detect/BrightPoints.h"
#include "core/detect/EvidenceSum.h"
#include "core/detect/PhotoEvidence.h"
#include "core/pixels/Raster.h"
#include "core/detect/SceneTable.h"
#include "core/repair/SpotRepair.h"

namespace glintmend {

struct TDetectorSettings {
  // How much brighter than its surroundings a point must be, in levels.
  int minExcess = 40;
  // Bright points taken from one photo at most (the strongest).
  std::size_t maxPointsPerPhoto = 20000;
  // How far a pixel's summed evidence must stand out of its tile's sums,
  // in their spreads, in photos of up to 2 megapixels (a little more in
  // larger ones).
  float minSignificance = 6.0f;
  // Threads that adding each photo and the final judging may use (1 or 2;
  // the same spots either way).
  unsigned threads = 1;
};

// What one photo contributes: its bright points and a summary of its
// content, small beside the photo itself. Made independently for each photo
// (in any order, on any thread), then added to the detector in file order.
struct TPhotoFindings {
  int width = 0, height = 0;
  TExposureClass exposure = kUnknownExposure;
  std::vector<TBrightPoint> points;
  TCellMeans cells;
  TPhotoEvidence evidence;
};

// The findings of a photo of any raster format; exposureSeconds from its
// Exif data, when it has them.
TPhotoFindings AnalysePhoto(const TBitmap& raster, std::optional<double> exposureSeconds,
                            const TDetectorSettings& settings = {});
// The same into `findings`, reusing their memory (a batch, photo after photo).
void AnalysePhoto(const TBitmap& raster, std::optional<double> exposureSeconds, const TDetectorSettings& settings,
                  TPhotoFindings& findings);

// The same as a 24-bit raster's rows come, top down (a JPEG decoded a strip
// at a time), each row looked at while it is still in the cache: Start with
// the raster at its size, Take(rows) whenever the rows before `rows` are
// complete, Finish once all are. Keeps its memory for the next photo.
class TPhotoAnalysis {
 public:
  void Start(const TBitmap& raster, std::optional<double> exposureSeconds, const TDetectorSettings& settings,
             TPhotoFindings& findings);
  void Take(int rows);
  void Finish();

 private:
  TPhotoFindings* findings_ = nullptr;
  std::size_t maxPoints_ = 0;
  TBrightPointFinder points_;
  TCellMeter cells_;
  TEvidenceMeter evidence_;
};

// A spot that looks like a sensor defect.
struct TSpotCandidate {
  TSpot spot;                 // ready to repair: centre and the W that covers it
  int photos = 0;             // photos that show it
  int photoCount = 0;         // photos looked at
  int scenes = 0;             // distinct scenes that show it
  int sceneCount = 0;         // distinct scenes that could have shown it
  int score = 0;              // 0 to 100, higher is more certain
  // The channels it stands out in, in at least half of the photos that show
  // it: kChannelRed | kChannelGreen | kChannelBlue.
  std::uint8_t channels = 0;
  // By how much it stands out of its surroundings (levels, in its brightest
  // channel), on average over the photos where it is a bright point; 0 when
  // it is in none (a faint defect found by its summed evidence).
  int excess = 0;
  // How far its evidence summed over the photos stands out, in spreads of
  // the sums around it: light, blue, red (0 where it does not).
  float evidence[kEvidenceChannels] = {};
};

// Finds defects in a series of ordinary photos of one size. A defect is a
// small spot much brighter than its close surroundings that shows in at
// least 3 photos, in at least 2 distinct scenes, and in at least half of the
// distinct scenes that could have shown it. Photos of one scene there (a
// tripod series) count once, so a bright point of the scene itself does not
// pass; a scene whose photos show the spot only in part counts in part. A
// scene could have shown a spot when its surroundings there leave room for a
// brighter point. And the count must be more than bright points meeting by
// chance: with the photos' own density of bright points around the spot,
// fewer than kFalseAlarms spots that showed as often would be expected in
// the whole picture by chance (textured ground is full of bright grains). Defects grow with the exposure time: when the
// photos know their exposure, the counts may be restricted to the photos
// exposed at least as long as one that shows the spot, so a defect that
// only shows in the longer exposures of a batch is found.
//
// Beside these bright points, each photo's evidence at every pixel (see
// PhotoEvidence.h) is summed over the photos, a scene seen before in a tile
// adding nothing there; a pixel whose sum, without its largest term,
// stands out of the sums of its tile by minSignificance spreads is a
// defect too, however faint in each photo. Its W grows with how far it
// stands out and with its colour, as compression rings around it.
//
// Memory does not grow with the number of photos: per pixel that ever stood
// out, a few counters (the weakest are let go past a limit), per tile a
// bounded list of scene summaries, and per photo pixel the sums of
// TEvidenceSum (TEvidenceSum::kBytesPerPixel).
class TSpotDetector {
 public:
  explicit TSpotDetector(TDetectorSettings settings = {});

  // The first photo sets the size; false (and nothing counted) for a photo
  // of another size.
  bool Add(const TPhotoFindings& findings);

  std::size_t PhotoCount() const noexcept { return photoCount_; }
  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }

  // The defects found, most certain first; each appears once.
  std::vector<TSpotCandidate> Candidates() const;

  // Candidates kept at most before the weakest are let go.
  static constexpr std::size_t kMaxCandidates = std::size_t(1) << 17;
  static constexpr double kFalseAlarms = 0.01;

 private:
  struct THitScene {
    std::uint16_t scene;
    std::uint16_t hits;
    TExposureClass longest;
    bool anyKnown, anyUnknown;
  };
  struct TStats {
    std::uint32_t lastPhoto = 0;
    std::uint16_t photos = 0;
    std::uint16_t byChannel[3] = {};  // red, green, blue
    std::uint32_t excessSum = 0;
    std::int32_t offsetX = 0, offsetY = 0;  // of the points from the key pixel
    std::uint16_t radii[3] = {};
    std::uint16_t byExposure[kExposureClasses + 1] = {};  // the last for unknown
    std::vector<THitScene> scenes;
  };
  static constexpr std::size_t kMaxHitScenes = 255;

  void Count(TStats& stats, const TBrightPoint& point, int keyX, int keyY, std::uint16_t scene,
             TExposureClass exposure);
  void LetWeakestGo();
  std::optional<TSpotCandidate> Judge(std::uint32_t key, const TStats& stats) const;

  TDetectorSettings settings_;
  int width_ = 0, height_ = 0;
  std::size_t photoCount_ = 0;
  TSceneTable scenes_;
  // Bright points seen per tile, and photos by exposure class (the last for
  // unknown): how likely points meet by chance.
  std::vector<std::uint32_t> pointsPerTile_;
  std::uint32_t photosByExposure_[kExposureClasses + 1] = {};
  std::unordered_map<std::uint32_t, TStats> stats_;  // by pixel index y * width + x
  TEvidenceSum evidence_;
};

}  // namespace glintmend
