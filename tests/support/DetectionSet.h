#pragma once
// The evaluation set of spot detection: photo-like pictures with planted
// sensor defects among the things that must not pass for one (bright points
// of a single photo, a tripod series sharing bright points, textured
// ground), saved as JPEG at qualities 85 to 95, most with an Exif exposure
// time.
#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/detect/BrightPoints.h"
#include "core/pixels/Raster.h"
#include "support/ExifSegment.h"
#include "support/JpegEncoding.h"

namespace glintmend::testing {

inline constexpr int kSetWidth = 640, kSetHeight = 480;

// A defect of the sensor: where it is, its size (0: one hot photosite,
// which demosaicing spreads into its 8 neighbours; 1: a 3 x 3 cluster; 2: a
// 5 x 5 cluster), the channels it lights, and the shortest exposure at
// which it shows (0: always).
struct TPlantedDefect {
  const char* what;
  int x, y;
  int radius;
  std::uint8_t channels;
  double fromSeconds;
  int level;
  // The spot the detector should report: centre and W.
  int spotX, spotY, spotW;
};

inline const std::vector<TPlantedDefect>& PlantedDefects() {
  static const std::vector<TPlantedDefect> defects = {
      {"white pixel", 100, 120, 0, 7, 0, 170, 100, 120, 3},
      {"red dot", 333, 52, 0, kChannelRed, 0, 200, 333, 52, 3},
      {"blue dot", 500, 300, 0, kChannelBlue, 0, 200, 500, 300, 3},
      {"left border", 0, 200, 0, 7, 0, 170, 1, 200, 3},
      {"bottom right corner", 639, 479, 0, 7, 0, 170, 639, 479, 3},
      {"top border, 3 x 3 cluster", 250, 0, 1, 7, 0, 170, 250, 1, 3},
      {"on the textured ground", 420, 400, 0, 7, 0, 200, 420, 400, 3},
      {"long exposures only", 200, 250, 0, 7, 1.0, 170, 200, 250, 3},
      {"5 x 5 cluster", 560, 100, 2, 7, 0, 150, 560, 100, 5},
  };
  return defects;
}

// One photo of the set.
struct TSetPhoto {
  std::string name;
  std::uint32_t scene;    // photos of one scene share their content
  double seconds;         // exposure time
  bool exif;              // whether the file tells it
  bool night;
  int quality;
};

inline std::vector<TSetPhoto> SetPhotos() {
  std::vector<TSetPhoto> photos;
  int n = 0;
  const auto add = [&](const std::string& name, std::uint32_t scene, double seconds, bool exif, bool night) {
    photos.push_back({name, scene, seconds, exif, night, 85 + (n++ * 4) % 11});
  };
  // Daylight, each its own scene; two without Exif.
  const double day[] = {1.0 / 250, 1.0 / 125, 1.0 / 60, 1.0 / 500, 1.0 / 200, 1.0 / 320};
  for (int i = 0; i < 6; ++i) add("day" + std::to_string(i + 1), std::uint32_t(10 + i), day[i], i < 4, false);
  // Night, each its own scene: the only photos long enough for one defect.
  const double night[] = {2, 8, 15, 30};
  for (int i = 0; i < 4; ++i) add("night" + std::to_string(i + 1), std::uint32_t(20 + i), night[i], true, true);
  // A tripod series: one scene four times, with lamps of its own.
  for (int i = 0; i < 4; ++i) add("tripod" + std::to_string(i + 1), 30, 1.0 / 125, true, false);
  return photos;
}

inline std::uint32_t SetHash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// Value noise, 0 to 1, on a lattice of `cell` pixels, shifted by the seed
// (a lattice fixed across scenes would peak at the same pixels in all of
// them, as no real scene does).
inline float SetNoise(int x, int y, int cell, std::uint32_t seed) {
  x += int(SetHash(seed ^ 0x5bd1e995u) % 4096u);
  y += int(SetHash(seed ^ 0x1b873593u) % 4096u);
  const int cx = x / cell, cy = y / cell;
  float fx = float(x % cell) / float(cell), fy = float(y % cell) / float(cell);
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  const auto v = [&](int i, int j) {
    return float(SetHash(std::uint32_t(i) * 73856093u ^ std::uint32_t(j) * 19349663u ^ seed) & 0xFFFF) / 65535.0f;
  };
  const float top = v(cx, cy) + (v(cx + 1, cy) - v(cx, cy)) * fx;
  const float bottom = v(cx, cy + 1) + (v(cx + 1, cy + 1) - v(cx, cy + 1)) * fx;
  return top + (bottom - top) * fy;
}

// Bright points of the scene or of one photo: `count` of them, 1 to 3
// pixels across, at places drawn from `seed`, kept away from the defects.
inline void AddBrightPoints(std::vector<float>& rgb, std::uint32_t seed, int count, float level) {
  for (int i = 0, placed = 0; placed < count && i < count * 20; ++i) {
    const std::uint32_t draw = SetHash(seed) + 2 * std::uint32_t(i);
    const int x = int(SetHash(draw) % kSetWidth);
    const int y = int(SetHash(draw + 1) % kSetHeight);
    bool nearDefect = false;
    for (const TPlantedDefect& d : PlantedDefects())
      nearDefect = nearDefect || (std::abs(d.x - x) < 12 && std::abs(d.y - y) < 12);
    if (nearDefect) continue;
    ++placed;
    const int r = int(SetHash(seed ^ std::uint32_t(i)) % 2);
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || py < 0 || px >= kSetWidth || py >= kSetHeight) continue;
        for (int c = 0; c < 3; ++c) rgb[(std::size_t(py) * kSetWidth + std::size_t(px)) * 3 + std::size_t(c)] += level;
      }
  }
}

// The picture of one photo of the set, before encoding.
inline TBitmap SetPicture(const TSetPhoto& photo, std::uint32_t photoSeed) {
  const std::uint32_t scene = SetHash(photo.scene * 7919u);
  std::vector<float> rgb(std::size_t(kSetWidth) * kSetHeight * 3);
  const float tint = float(SetHash(scene) % 360) * 3.14159f / 180.0f;
  // A tripod series changes its light a little from shot to shot.
  const float light = 1.0f + (float(SetHash(photoSeed) % 61) - 30.0f) / 1000.0f;
  for (int y = 0; y < kSetHeight; ++y)
    for (int x = 0; x < kSetWidth; ++x) {
      const int horizon = int(kSetHeight * 0.3f + 60 * SetNoise(x, 0, 90, scene + 1));
      const int groundLine = int(kSetHeight * 0.68f + 20 * SetNoise(x, 0, 60, scene + 2));
      float r, g, b;
      if (y < horizon) {  // sky
        const float t = float(y) / float(kSetHeight), haze = float(SetHash(scene + 12) % 60);
        r = 90 + haze + 60 * t, g = 130 + haze / 2 + 40 * t, b = 200 - 20 * t;
        const float cloud = SetNoise(x, y, 40, scene + 3);
        if (cloud > 0.6f) r += 50 * (cloud - 0.6f), g += 50 * (cloud - 0.6f), b += 30 * (cloud - 0.6f);
      } else if (y < groundLine) {  // land: shapes and detail at several scales
        const float detail = 0.45f * SetNoise(x, y, 64, scene + 4) + 0.3f * SetNoise(x, y, 16, scene + 5) +
                             0.25f * SetNoise(x, y, 5, scene + 6);
        const float object = SetNoise(x, y, 50, scene + 7) > 0.65f ? 50.0f : 0.0f;
        const float h = tint + 2.0f * SetNoise(x, y, 120, scene + 8);
        const float base = 40 + 150 * detail + object;
        r = base * (0.8f + 0.25f * std::cos(h)), g = base * (0.8f + 0.25f * std::cos(h - 2.1f)),
        b = base * (0.8f + 0.25f * std::cos(h + 2.1f));
      } else {  // textured ground: fine grain and glinting stones
        const float coarse = SetNoise(x, y, 9, scene + 9), fine = SetNoise(x, y, 2, scene + 10);
        const float base = 70 + 60 * coarse + 70 * (fine - 0.5f);
        r = base * 1.05f, g = base * 0.95f, b = base * 0.8f;
        const std::uint32_t stone = SetHash(std::uint32_t(y * kSetWidth + x) ^ scene);
        if (stone % 400 == 0) r += 90, g += 90, b += 80;
      }
      const std::size_t i = (std::size_t(y) * kSetWidth + std::size_t(x)) * 3;
      rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
    }
  if (photo.night)
    for (float& v : rgb) v = v * 0.12f + 4;
  // The scene's own lamps (all photos of a scene share them) and, for every
  // photo, its own stars, glints and lit windows.
  AddBrightPoints(rgb, scene + 11, 10, 150);
  AddBrightPoints(rgb, photoSeed, 25, 160);
  // Sensor grain and the light of the shot.
  std::uint32_t grain = photoSeed;
  for (float& v : rgb) {
    grain = grain * 1664525u + 1013904223u;
    v = v * light + float(int(grain >> 29) - 4) * 0.8f;
  }
  // The sensor's defects, lit in the long exposures that show them.
  for (const TPlantedDefect& d : PlantedDefects()) {
    if (photo.seconds < d.fromSeconds) continue;
    const int reach = std::max(d.radius, 1);
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        const int px = d.x + dx, py = d.y + dy;
        if (px < 0 || py < 0 || px >= kSetWidth || py >= kSetHeight) continue;
        // Demosaicing shares a hot photosite with its neighbours: half across,
        // a quarter diagonally.
        const float share = d.radius > 0 || (dx == 0 && dy == 0) ? 1.0f
                            : dx == 0 || dy == 0                  ? 0.5f
                                                                  : 0.25f;
        for (int c = 0; c < 3; ++c) {
          const std::uint8_t bit = c == 0 ? kChannelRed : c == 1 ? kChannelGreen : kChannelBlue;
          if (d.channels & bit) rgb[(std::size_t(py) * kSetWidth + std::size_t(px)) * 3 + std::size_t(c)] += share * float(d.level);
        }
      }
  }
  TBitmap raster;
  raster.SetSize(kSetWidth, kSetHeight, 24);
  for (int y = 0; y < kSetHeight; ++y) {
    std::uint8_t* row = raster.MutableScanLine(y);
    for (int x = 0; x < kSetWidth; ++x) {
      const std::size_t i = (std::size_t(y) * kSetWidth + std::size_t(x)) * 3;
      for (int c = 0; c < 3; ++c) row[3 * x + 2 - c] = std::uint8_t(std::clamp(rgb[i + std::size_t(c)], 0.0f, 255.0f));
    }
  }
  return raster;
}

// The photo's JPEG file, with its Exif exposure time when it has one.
inline std::string SetJpeg(const TSetPhoto& photo, std::uint32_t photoSeed) {
  const std::string jpeg = EncodedAt(SetPicture(photo, photoSeed), photo.quality);
  if (!photo.exif) return jpeg;
  const std::uint32_t denominator = photo.seconds < 1 ? std::uint32_t(std::lround(1 / photo.seconds)) : 1;
  const std::uint32_t numerator = photo.seconds < 1 ? 1 : std::uint32_t(photo.seconds);
  return WithSegment(jpeg, ExifExposureSegment(numerator, denominator));
}

// Whether a reported spot is one of the planted defects (any other find is
// a decoy: a lamp, a star, a glint or a stone).
inline bool IsPlantedDefect(int x, int y, int tolerance = 1) {
  for (const TPlantedDefect& d : PlantedDefects())
    if (std::abs(d.spotX - x) <= tolerance && std::abs(d.spotY - y) <= tolerance) return true;
  return false;
}


// The larger evaluation set, made from a seed: photos of any size (at least
// 1600 x 1200 for the figures that count) with many defects at once, every
// combination of level, colour, ground and share of photos, among decoys:
// stars in night skies, glints on the ground, lit windows, a tripod series
// with its lamps, and textured ground. Each photo can also be made without
// its defects, to judge a repair.
namespace evaluation {

inline constexpr int kLevels[] = {25, 35, 55, 90, 170};
enum TColour { kWhite, kWarm, kRed, kBlue, kColours };
inline constexpr const char* kColourNames[] = {"white", "warm", "red", "blue"};
// Each channel's share of the level (red, green, blue).
inline constexpr float kColourShares[kColours][3] = {{1, 1, 1}, {1, 0.7f, 0.4f}, {1, 0.12f, 0.06f}, {0.06f, 0.12f, 1}};
enum TGround { kSky, kTexture, kBorder, kCorner, kGrounds };
inline constexpr const char* kGroundNames[] = {"sky", "textured", "border", "corner"};
inline constexpr int kShares[] = {100, 60, 45};

struct TDefect {
  int x, y;
  int level;    // on its brightest channel, before compression
  TColour colour;
  TGround ground;
  int share;    // percent of the photos that show it
  std::vector<bool> shown;  // by photo
};

struct TPhoto {
  std::uint32_t scene;  // photos of one scene share their content
  bool night;
  bool tripod;
  double seconds;
  int quality;
};

// Value noise, 0 to 1, on a lattice of `cell` pixels, its values drawn once.
class TLattice {
 public:
  TLattice(int width, int height, int cell, std::uint32_t seed)
      : cell_(cell),
        offsetX_(int(SetHash(seed ^ 0x5bd1e995u) % std::uint32_t(cell))),
        offsetY_(int(SetHash(seed ^ 0x1b873593u) % std::uint32_t(cell))),
        columns_(width / cell + 3),
        values_(std::size_t(columns_) * std::size_t(height / cell + 3)) {
    for (std::size_t i = 0; i < values_.size(); ++i)
      values_[i] = float(SetHash(std::uint32_t(i) * 2654435761u ^ seed) & 0xFFFF) / 65535.0f;
  }
  // The lattice is shifted by the seed: one fixed across scenes would peak
  // at the same pixels in all of them, as no real scene does.
  float At(int x, int y) const {
    x += offsetX_, y += offsetY_;
    const int cx = x / cell_, cy = y / cell_;
    float fx = float(x % cell_) / float(cell_), fy = float(y % cell_) / float(cell_);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const float* r0 = &values_[std::size_t(cy) * std::size_t(columns_) + std::size_t(cx)];
    const float* r1 = r0 + columns_;
    const float top = r0[0] + (r0[1] - r0[0]) * fx, bottom = r1[0] + (r1[1] - r1[0]) * fx;
    return top + (bottom - top) * fy;
  }

 private:
  int cell_, offsetX_, offsetY_, columns_;
  std::vector<float> values_;
};

class TSet {
 public:
  // Sky above 0.25 of the height, textured ground below 0.75, in every photo.
  TSet(int width, int height, int photos, std::uint32_t seed) : width_(width), height_(height), seed_(seed) {
    std::uint32_t draw = SetHash(seed * 2654435761u + 17);
    const auto next = [&] { return draw = SetHash(draw + 0x9E3779B9u); };
    // A tripod series of a fifth of the photos (at least 3), the rest a scene
    // each; a quarter of them at night.
    const int tripod = std::max(3, photos / 5);
    for (int i = 0; i < photos; ++i) {
      TPhoto p;
      p.tripod = i >= 1 && i <= tripod;  // not first: the first photo is no special case
      p.scene = p.tripod ? 1 : std::uint32_t(100 + i);
      p.night = !p.tripod && next() % 4 == 0;
      const double day[] = {1.0 / 500, 1.0 / 250, 1.0 / 125, 1.0 / 60};
      const double night[] = {2, 8, 15, 30};
      p.seconds = p.tripod ? 1.0 / 125 : p.night ? night[next() % 4] : day[next() % 4];
      p.quality = 85 + int(next() % 11);
      photos_.push_back(p);
    }
    // Every combination on sky, textured ground and borders; four corners
    // take four combinations, a different four for each seed.
    std::vector<std::pair<int, int>> taken;
    const auto farFromOthers = [&](int x, int y) {
      for (const auto& [tx, ty] : taken)
        if (std::abs(tx - x) < 24 && std::abs(ty - y) < 24) return false;
      return true;
    };
    const int combinations = int(std::size(kLevels)) * kColours * int(std::size(kShares));
    for (int g = 0; g < kGrounds; ++g)
      for (int k = 0; k < combinations; ++k) {
        if (g == kCorner && (k + int(seed) * 7) % (combinations / 4) != 0) continue;
        TDefect d{};
        d.level = kLevels[k % 5];
        d.colour = TColour((k / 5) % kColours);
        d.share = kShares[k / 20];
        d.ground = TGround(g);
        for (int tries = 0; tries < 1000; ++tries) {
          if (g == kSky) {
            d.x = 8 + int(next() % std::uint32_t(width - 16)), d.y = 8 + int(next() % std::uint32_t(height / 4 - 16));
          } else if (g == kTexture) {
            d.x = 8 + int(next() % std::uint32_t(width - 16));
            d.y = height * 3 / 4 + 8 + int(next() % std::uint32_t(height / 4 - 16));
          } else if (g == kBorder) {
            const std::uint32_t side = next() % 4;
            const int along = 30 + int(next() % std::uint32_t((side < 2 ? width : height) - 60));
            d.x = side < 2 ? along : side == 2 ? 0 : width - 1;
            d.y = side >= 2 ? along : side == 0 ? 0 : height - 1;
          } else {
            const int corner = int(taken.size()) % 4;
            d.x = corner % 2 ? width - 1 : 0, d.y = corner / 2 ? height - 1 : 0;
          }
          if (farFromOthers(d.x, d.y)) break;
        }
        taken.push_back({d.x, d.y});
        // Which photos show it: that share of them, drawn.
        std::vector<int> order(static_cast<std::size_t>(photos));
        for (int i = 0; i < photos; ++i) order[std::size_t(i)] = i;
        for (int i = photos - 1; i > 0; --i) std::swap(order[std::size_t(i)], order[next() % std::uint32_t(i + 1)]);
        d.shown.assign(std::size_t(photos), false);
        const int count = (photos * d.share + 50) / 100;
        for (int i = 0; i < count; ++i) d.shown[std::size_t(order[std::size_t(i)])] = true;
        defects_.push_back(d);
      }
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<TPhoto>& Photos() const { return photos_; }
  const std::vector<TDefect>& Defects() const { return defects_; }

  // Photo `index` before compression, with or without its defects.
  TBitmap Picture(int index, bool withDefects) const {
    const TPhoto& photo = photos_[std::size_t(index)];
    const std::uint32_t scene = SetHash(photo.scene * 7919u + seed_ * 104729u);
    const std::uint32_t own = SetHash(scene + std::uint32_t(index) * 31u + 5);
    const int w = width_, h = height_;
    std::vector<float> rgb(std::size_t(w) * std::size_t(h) * 3);
    const TLattice horizonLine(w, 1, 97, scene + 1), groundLine(w, 1, 61, scene + 2), cloud(w, h, 70, scene + 3);
    const TLattice shape(w, h, 64, scene + 4), detail(w, h, 16, scene + 5), fine(w, h, 5, scene + 6);
    const TLattice hue(w, h, 150, scene + 8), coarse(w, h, 9, scene + 9), grain(w, h, 2, scene + 10);
    const float tint = float(scene % 360) * 3.14159f / 180.0f, haze = float(SetHash(scene + 12) % 50);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int horizon = int(float(h) * (0.3f + 0.12f * horizonLine.At(x, 0)));
        const int ground = int(float(h) * (0.62f + 0.1f * groundLine.At(x, 0)));
        float r, g, b;
        if (y < horizon) {  // sky: a smooth gradient with soft clouds
          const float t = float(y) / float(h), c = std::max(0.0f, cloud.At(x, y) - 0.55f);
          r = 90 + haze + 60 * t + 80 * c, g = 130 + haze / 2 + 40 * t + 80 * c, b = 205 - 20 * t + 50 * c;
        } else if (y < ground) {  // land: shapes and detail at several scales
          const float d = 0.45f * shape.At(x, y) + 0.3f * detail.At(x, y) + 0.25f * fine.At(x, y);
          const float object = shape.At(x / 2 + 7, y / 2) > 0.66f ? 45.0f : 0.0f;
          const float hh = tint + 2.0f * hue.At(x, y), base = 40 + 150 * d + object;
          r = base * (0.8f + 0.25f * std::cos(hh)), g = base * (0.8f + 0.25f * std::cos(hh - 2.1f)),
          b = base * (0.8f + 0.25f * std::cos(hh + 2.1f));
        } else {  // textured ground: gravel, grain and pebbles
          const float base = 80 + 50 * coarse.At(x, y) + 36 * (grain.At(x, y) - 0.5f);
          r = base * 1.05f, g = base * 0.95f, b = base * 0.8f;
          if (SetHash(std::uint32_t(y * w + x) ^ scene) % 300 == 0) r += 50, g += 50, b += 40;
        }
        const std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
        rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
      }
    if (photo.night)
      for (float& v : rgb) v = v * 0.1f + 3;
    std::uint32_t draw = own;
    const auto next = [&] { return draw = SetHash(draw + 0x9E3779B9u); };
    // Lit windows in the land, and the tripod's lamps: the scene's own.
    std::uint32_t sceneDraw = scene + 77;
    const auto nextOfScene = [&] { return sceneDraw = SetHash(sceneDraw + 0x9E3779B9u); };
    const int windows = w * h / 60000;
    for (int i = 0; i < windows; ++i) {
      const int x = int(nextOfScene() % std::uint32_t(w - 4)), y = h * 45 / 100 + int(nextOfScene() % std::uint32_t(h / 6));
      const int ww = 1 + int(nextOfScene() % 3), wh = 1 + int(nextOfScene() % 3);
      const float level = 60 + float(nextOfScene() % 140);
      for (int dy = 0; dy < wh; ++dy)
        for (int dx = 0; dx < ww; ++dx) Add(rgb, x + dx, y + dy, level, {1, 0.85f, 0.5f});
    }
    if (photo.tripod)
      for (int i = 0; i < w * h / 80000; ++i) {
        const int x = int(nextOfScene() % std::uint32_t(w)), y = int(nextOfScene() % std::uint32_t(h));
        Spot(rgb, x, y, 40 + float(nextOfScene() % 160), {1, 0.9f, 0.7f});
      }
    // Stars at night; glints on the ground by day: the photo's own.
    if (photo.night)
      for (int i = 0; i < w * h / 8000; ++i) {
        const int x = int(next() % std::uint32_t(w)), y = int(next() % std::uint32_t(h * 3 / 10));
        const float tone = float(next() % 100) / 100.0f;
        Spot(rgb, x, y, 20 + float(next() % 200), {0.8f + 0.2f * tone, 0.85f, 1.0f - 0.2f * tone});
      }
    for (int i = 0; i < w * h / 15000; ++i) {
      const int x = int(next() % std::uint32_t(w)), y = h * 3 / 4 + int(next() % std::uint32_t(h / 4));
      Spot(rgb, x, y, 30 + float(next() % 150), {1, 1, 0.95f});
    }
    // Sensor grain and the light of the shot.
    const float light = 1.0f + (float(own % 61) - 30.0f) / 1000.0f;
    std::uint32_t noise = own;
    for (float& v : rgb) {
      noise = noise * 1664525u + 1013904223u;
      v = v * light + float(int(noise >> 29) - 4) * 0.7f;
    }
    if (withDefects)
      for (const TDefect& d : defects_)
        if (d.shown[std::size_t(index)])
          Spot(rgb, d.x, d.y, float(d.level), {kColourShares[d.colour][0], kColourShares[d.colour][1], kColourShares[d.colour][2]});
    TBitmap raster;
    raster.SetSize(w, h, 24, TBitmap::TInit::Uninitialized);
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = raster.MutableScanLine(y);
      for (int x = 0; x < w; ++x) {
        const std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
        for (int c = 0; c < 3; ++c)
          row[3 * x + 2 - c] = std::uint8_t(std::lround(std::clamp(rgb[i + std::size_t(c)], 0.0f, 255.0f)));
      }
    }
    return raster;
  }

  // The photo as its JPEG file, 4:2:0, with its Exif exposure time.
  std::string Jpeg(int index, bool withDefects) const {
    const TPhoto& photo = photos_[std::size_t(index)];
    const std::string jpeg = EncodedAt(Picture(index, withDefects), photo.quality);
    const std::uint32_t denominator = photo.seconds < 1 ? std::uint32_t(std::lround(1 / photo.seconds)) : 1;
    const std::uint32_t numerator = photo.seconds < 1 ? 1 : std::uint32_t(photo.seconds);
    return WithSegment(jpeg, ExifExposureSegment(numerator, denominator));
  }

 private:
  void Add(std::vector<float>& rgb, int x, int y, float level, std::array<float, 3> shares) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const std::size_t i = (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 3;
    for (std::size_t c = 0; c < 3; ++c) rgb[i + c] += level * shares[c];
  }
  // A point as demosaicing leaves one lit photosite: the core, half across,
  // a quarter diagonally.
  void Spot(std::vector<float>& rgb, int x, int y, float level, std::array<float, 3> shares) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        Add(rgb, x + dx, y + dy, level * (dx == 0 && dy == 0 ? 1.0f : dx == 0 || dy == 0 ? 0.5f : 0.25f), shares);
  }

  int width_, height_;
  std::uint32_t seed_;
  std::vector<TPhoto> photos_;
  std::vector<TDefect> defects_;
};

}  // namespace evaluation

}  // namespace glintmend::testing
