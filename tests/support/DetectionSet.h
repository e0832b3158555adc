#pragma once
// The evaluation set of spot detection: photo-like pictures with planted
// sensor defects among the things that must not pass for one (bright points
// of a single photo, a tripod series sharing bright points, textured
// ground), saved as JPEG at qualities 85 to 95, most with an Exif exposure
// time.
#include <algorithm>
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

// Value noise, 0 to 1, on a lattice of `cell` pixels.
inline float SetNoise(int x, int y, int cell, std::uint32_t seed) {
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

}  // namespace glintmend::testing
