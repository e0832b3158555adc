// The evaluation of spot detection: makes sets of photo-like JPEGs with
// planted defects and decoys (tests/support/DetectionSet.h), runs the
// detector over each, and prints recall per level, colour, ground, share of
// photos and photo count, the false spots of each set, and whether the
// suggested W repairs each found defect without a trace.
//   DetectionEval [--size 1600x1200] [--photos 10,20,40] [--seeds 5] [--first-seed 1]
//                 [--clean] (photos without defects: every spot is false)
//                 [--threshold T] (the summed evidence's, in spreads)
// With EVAL_DETAIL set it prints the evidence of each required defect found;
// with EVAL_TERMS, each photo's evidence at a missed defect or a false spot,
// and at a missed one also its summed evidence (from a second detector with
// a threshold of EVAL_TERMS_THRESHOLD, 3 unless set) and what compression
// left of it in each photo that shows it. With EVAL_DISCRIM, for each spot
// of a detector with the threshold EVAL_DISCRIM_THRESHOLD (4 unless set),
// what might tell a defect from chance (TDiscriminators). With
// EVAL_AT=x,y (blue, or red with EVAL_AT=x,y,red) and a single set chosen
// by --photos and --first-seed, what JPEG left of a coloured defect there:
// per photo that shows it, its quality, the decoded change at the pixel and
// the colour's evidence at its colour pixel with and without the defect;
// then, summed over the photos (a tripod series once), the colour's
// evidence around its colour pixel and the light's around the pixel.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/detect/SpotDetector.h"
#include "core/jpeg/JpegDecoder.h"
#include "core/repair/SpotRepair.h"
#include "support/DetectionSet.h"

using namespace glintmend;
using namespace glintmend::testing::evaluation;

namespace {

struct TTally {
  int found = 0, total = 0;
  void Count(bool hit) { found += hit, ++total; }
};

std::string Percent(const TTally& t) {
  if (t.total == 0) return "    -";
  char text[32];
  std::snprintf(text, sizeof text, "%5.0f", 100.0 * t.found / t.total);
  return text;
}

TBitmap Decoded(const std::string& jpeg) {
  TBitmap raster;
  DecodeJpeg(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), raster);
  return raster;
}

// The largest difference of any channel within the 5 x 5 around (x, y).
int LargestDifference(const TBitmap& a, const TBitmap& b, int x, int y) {
  int largest = 0;
  for (int py = std::max(y - 2, 0); py <= std::min(y + 2, a.Height() - 1); ++py)
    for (int px = std::max(x - 2, 0); px <= std::min(x + 2, a.Width() - 1); ++px)
      for (int c = 0; c < 3; ++c)
        largest = std::max(largest, std::abs(int(a.ScanLine(py)[3 * px + c]) - int(b.ScanLine(py)[3 * px + c])));
  return largest;
}

// What tells a defect from chance among the spots that summed evidence
// shows near the threshold, per pixel and channel over the photos whose
// evidence counts (a tripod series once): the photos where the pixel peaks
// (the largest of its 3 x 3, half a spread or more), and those whose term
// there is positive and negative.
struct TDiscriminators {
  int width = 0, height = 0, counted = 0;
  std::vector<std::uint8_t> peaks[kEvidenceChannels], positive[kEvidenceChannels], negative[kEvidenceChannels];

  void Add(const TPhotoEvidence& e) {
    ++counted;
    for (int c = 0; c < kEvidenceChannels; ++c) {
      const TEvidencePlane& pl = e.planes[c];
      const std::size_t n = std::size_t(pl.width) * std::size_t(pl.height);
      if (peaks[c].empty()) peaks[c].assign(n, 0), positive[c].assign(n, 0), negative[c].assign(n, 0);
      for (int y = 0; y < pl.height; ++y)
        for (int x = 0; x < pl.width; ++x) {
          const std::size_t i = std::size_t(y) * std::size_t(pl.width) + std::size_t(x);
          const int v = pl.units[i];
          positive[c][i] += v > 0;
          negative[c][i] += v < 0;
          bool peak = v >= kEvidenceUnitsPerSpread / 2;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int qx = x + dx, qy = y + dy;
              if (qx >= 0 && qy >= 0 && qx < pl.width && qy < pl.height && pl.At(qx, qy) > v) peak = false;
            }
          peaks[c][i] += peak;
        }
    }
  }
  int PlaneWidth(int c) const { return c == kEvidenceLight ? width : (width + 1) / 2; }
  int PlaneHeight(int c) const { return c == kEvidenceLight ? height : (height + 1) / 2; }
  // The peaks at (x, y) of channel c's plane, or the most within a pixel.
  int Peaks(int c, int x, int y, bool near) const {
    const int w = PlaneWidth(c), h = PlaneHeight(c);
    int most = 0;
    for (int dy = near ? -1 : 0; dy <= (near ? 1 : 0); ++dy)
      for (int dx = near ? -1 : 0; dx <= (near ? 1 : 0); ++dx)
        if (x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h)
          most = std::max(most, int(peaks[c][std::size_t(y + dy) * std::size_t(w) + std::size_t(x + dx)]));
    return most;
  }
  // How far the peaks at photo pixel (px, py) stand out of the same count
  // over its 64 x 64 tile's interior pixels (or the plane's edge pixels of
  // its kind, side or corner), in their standard deviation.
  float Standing(int c, int px, int py, bool near) const {
    const int s = c == kEvidenceLight ? 1 : 2, w = PlaneWidth(c), h = PlaneHeight(c), tile = 64 / s;
    const int x = px / s, y = py / s;
    const auto kind = [&](int qx, int qy) { return (qx == 0 || qx == w - 1) + (qy == 0 || qy == h - 1); };
    double sum = 0, squares = 0, n = 0;
    const auto take = [&](int qx, int qy) {
      if (kind(qx, qy) != kind(x, y)) return;
      const double v = Peaks(c, qx, qy, near);
      sum += v, squares += v * v, ++n;
    };
    if (kind(x, y) == 0) {
      for (int qy = y / tile * tile; qy < std::min(y / tile * tile + tile, h); ++qy)
        for (int qx = x / tile * tile; qx < std::min(x / tile * tile + tile, w); ++qx) take(qx, qy);
    } else {
      for (int qx = 0; qx < w; ++qx) take(qx, 0), take(qx, h - 1);
      for (int qy = 1; qy + 1 < h; ++qy) take(0, qy), take(w - 1, qy);
    }
    const double mean = sum / n, deviation = std::sqrt(std::max(squares / n - mean * mean, 0.25));
    return float((Peaks(c, x, y, near) - mean) / deviation);
  }
  void Print(const char* what, const TSpotCandidate& spot) const {
    const int x = spot.spot.X, y = spot.spot.Y;
    std::printf("  discriminate %-7s %4d,%4d in %2d photos, evidence %4.1f %4.1f %4.1f;", what, x, y, spot.photos,
                spot.evidence[0], spot.evidence[1], spot.evidence[2]);
    for (int c = 0; c < kEvidenceChannels; ++c) {
      const int s = c == kEvidenceLight ? 1 : 2;
      const std::size_t i = std::size_t(y / s) * std::size_t(PlaneWidth(c)) + std::size_t(x / s);
      std::printf("  %c peaks %2d near %2d, standing %5.2f near %5.2f, +%2d -%2d", "LBR"[c],
                  Peaks(c, x / s, y / s, false), Peaks(c, x / s, y / s, true), Standing(c, x, y, false),
                  Standing(c, x, y, true), int(positive[c][i]), int(negative[c][i]));
    }
    std::printf(" of %d\n", counted);
  }
};

// What JPEG left of a coloured defect at (x, y): see EVAL_AT above.
void PrintWhatWasLeft(const TSet& set, int x, int y, int channel) {
  const int cx = x / 2, cy = y / 2;
  const TDefect* defect = nullptr;
  for (const TDefect& d : set.Defects())
    if (d.x == x && d.y == y) defect = &d;
  const auto clampedAt = [](const TEvidencePlane& plane, int px, int py) {
    return int(plane.At(std::clamp(px, 0, plane.width - 1), std::clamp(py, 0, plane.height - 1)));
  };
  int colour[5][5] = {}, light[7][7] = {};
  bool tripodCounted = false;
  for (std::size_t p = 0; p < set.Photos().size(); ++p) {
    const TPhoto& photo = set.Photos()[p];
    const TBitmap with = Decoded(set.Jpeg(int(p), true));
    const TPhotoEvidence e = MeasureEvidence(with);
    if (defect && defect->shown[p]) {
      const TBitmap without = Decoded(set.Jpeg(int(p), false));
      const std::uint8_t *a = with.ScanLine(y) + 3 * x, *b = without.ScanLine(y) + 3 * x;
      std::printf("  photo %2zu, q %d%s: decoded R G B %+4d %+4d %+4d; colour units %3d, without the defect %3d\n", p,
                  photo.quality, photo.night ? ", night" : "", a[2] - b[2], a[1] - b[1], a[0] - b[0],
                  clampedAt(e.planes[channel], cx, cy), clampedAt(MeasureEvidence(without).planes[channel], cx, cy));
    }
    if (photo.tripod && tripodCounted) continue;
    tripodCounted = tripodCounted || photo.tripod;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) colour[dy + 2][dx + 2] += clampedAt(e.planes[channel], cx + dx, cy + dy);
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) light[dy + 3][dx + 3] += clampedAt(e.planes[kEvidenceLight], x + dx, y + dy);
  }
  std::printf("  colour units summed, colour pixels %d..%d, %d..%d:\n", cx - 2, cx + 2, cy - 2, cy + 2);
  for (const auto& row : colour) {
    for (int v : row) std::printf(" %5d", v);
    std::printf("\n");
  }
  std::printf("  light units summed, pixels %d..%d, %d..%d:\n", x - 3, x + 3, y - 3, y + 3);
  for (const auto& row : light) {
    for (int v : row) std::printf(" %5d", v);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1600, height = 1200, seeds = 5, firstSeed = 1;
  std::vector<int> counts = {10, 20, 40};
  bool clean = false;
  TDetectorSettings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--size") std::sscanf(value, "%dx%d", &width, &height), ++i;
    else if (a == "--seeds") seeds = std::atoi(value), ++i;
    else if (a == "--first-seed") firstSeed = std::atoi(value), ++i;
    else if (a == "--clean") clean = true;
    else if (a == "--threshold") settings.minSignificance = float(std::atof(value)), ++i;
    else if (a == "--photos") {
      counts.clear();
      for (const char* p = value; *p;) {
        counts.push_back(std::atoi(p));
        while (*p && *p != ',') ++p;
        if (*p) ++p;
      }
      ++i;
    } else {
      std::fprintf(stderr, "usage: DetectionEval [--size WxH] [--photos 10,20,40] [--seeds N] [--first-seed S] [--clean] [--threshold T]\n");
      return 2;
    }
  }

  // Keys: photo count, then what the row says.
  std::map<std::string, TTally> recall;
  TTally repaired, required;
  std::map<std::string, TTally> repairedBy;
  std::map<std::string, std::map<int, int>> neededW;  // by colour and level: how often each W was the least that did
  int worstFalse = 0;
  bool requiredMet = true;
  for (int photos : counts)
    for (int seed = firstSeed; seed < firstSeed + seeds; ++seed) {
      const auto start = std::chrono::steady_clock::now();
      const TSet set(width, height, photos, std::uint32_t(seed));
      TSpotDetector detector(settings);
      // What a missed defect's sums come to: the same photos judged with a
      // low threshold.
      const bool terms = std::getenv("EVAL_TERMS") != nullptr;
      TDetectorSettings lowSettings = settings;
      lowSettings.minSignificance = std::getenv("EVAL_TERMS_THRESHOLD") ? float(std::atof(std::getenv("EVAL_TERMS_THRESHOLD"))) : 3.0f;
      TSpotDetector lowDetector(lowSettings);
      std::vector<std::string> jpegs;
      const bool discriminate = std::getenv("EVAL_DISCRIM") != nullptr && !clean;
      TDiscriminators discriminators;
      discriminators.width = width, discriminators.height = height;
      TDetectorSettings discriminateSettings = settings;
      discriminateSettings.minSignificance = std::getenv("EVAL_DISCRIM_THRESHOLD") ? float(std::atof(std::getenv("EVAL_DISCRIM_THRESHOLD"))) : 4.0f;
      TSpotDetector discriminateDetector(discriminateSettings);
      bool tripodCounted = false;
      for (int p = 0; p < photos; ++p) {
        std::string jpeg = set.Jpeg(p, !clean);
        // A photo's findings do not depend on the threshold: one analysis
        // serves every detector.
        const TPhotoFindings f = AnalysePhoto(Decoded(jpeg), set.Photos()[std::size_t(p)].seconds, settings);
        detector.Add(f);
        if (terms && !clean) lowDetector.Add(f);
        if (discriminate) {
          discriminateDetector.Add(f);
          if (!set.Photos()[std::size_t(p)].tripod || !tripodCounted) discriminators.Add(f.evidence);
          tripodCounted = tripodCounted || set.Photos()[std::size_t(p)].tripod;
        }
        if (!clean && (photos == 20 || terms)) jpegs.push_back(std::move(jpeg));
      }
      if (const char* at = std::getenv("EVAL_AT")) {
        int x = 0, y = 0;
        char colour[8] = "blue";
        if (std::sscanf(at, "%d,%d,%7s", &x, &y, colour) >= 2 && x >= 0 && y >= 0 && x < width && y < height)
          PrintWhatWasLeft(set, x, y, std::strcmp(colour, "red") == 0 ? kEvidenceRed : kEvidenceBlue);
      }
      const std::vector<TSpotCandidate> found = detector.Candidates();
      std::vector<bool> isDefect(found.size(), false);
      if (discriminate) {
        for (const TSpotCandidate& c : discriminateDetector.Candidates()) {
          if (std::max({c.evidence[0], c.evidence[1], c.evidence[2]}) <= 0) continue;
          const TDefect* defect = nullptr;
          for (const TDefect& d : set.Defects())
            if (std::abs(c.spot.X - std::max(d.x, 1)) <= 2 && std::abs(c.spot.Y - std::max(d.y, 1)) <= 2) defect = &d;
          bool foundNow = false;
          for (const TSpotCandidate& f : found)
            if (std::abs(c.spot.X - f.spot.X) <= 2 && std::abs(c.spot.Y - f.spot.Y) <= 2) foundNow = true;
          const bool required = defect && photos == 20 && defect->level >= 35 && defect->share >= 60;
          // Upper case: what the detector reports at its own threshold.
          const char* what = !defect ? (foundNow ? "FALSE" : "false")
                             : required ? (foundNow ? "REQ" : "req")
                                        : (foundNow ? "DEFECT" : "defect");
          // Defects found far above the threshold tell nothing.
          if (defect && foundNow && std::max({c.evidence[0], c.evidence[1], c.evidence[2]}) > 9) continue;
          discriminators.Print(what, c);
        }
      }
      const auto printTerms = [&](int tx, int ty, const TDefect* d) {
          for (int p = 0; p < photos; ++p) {
            const TPhotoEvidence e = MeasureEvidence(Decoded(jpegs[std::size_t(p)]));
            std::printf("    photo %2d %s%s:", p, d && d->shown[std::size_t(p)] ? "shown" : "     ",
                        set.Photos()[std::size_t(p)].tripod ? " tripod" : set.Photos()[std::size_t(p)].night ? " night " : "       ");
            for (int c = 0; c < kEvidenceChannels; ++c) {
              const TEvidencePlane& pl = e.planes[c];
              const int s = c == 0 ? 1 : 2, cx = tx / s, cy = ty / s;
              int best = -99;
              for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                  if (cx + dx >= 0 && cy + dy >= 0 && cx + dx < pl.width && cy + dy < pl.height)
                    best = std::max(best, int(pl.At(cx + dx, cy + dy)));
              std::printf(" %4d (%4d)", int(pl.At(cx, cy)), best);
            }
            std::printf("\n");
          }
      };
      TTally setRequired;
      std::map<int, TBitmap> withoutDefects;  // decoded lazily, by photo
      for (const TDefect& d : clean ? std::vector<TDefect>{} : set.Defects()) {
        const TSpotCandidate* hit = nullptr;
        for (std::size_t i = 0; i < found.size(); ++i)
          if (std::abs(found[i].spot.X - std::max(d.x, 1)) <= 2 && std::abs(found[i].spot.Y - std::max(d.y, 1)) <= 2) {
            if (!hit) hit = &found[i];
            isDefect[i] = true;
          }
        const std::string n = std::to_string(photos) + " photos";
        recall[n + " level " + std::to_string(d.level) + " share " + std::to_string(d.share)].Count(hit);
        recall[n + " level " + std::to_string(d.level) + " all"].Count(hit);
        if (d.share >= 60) {
          recall[n + " level " + std::to_string(d.level) + " " + kColourNames[d.colour]].Count(hit);
          recall[n + " level " + std::to_string(d.level) + " " + kGroundNames[d.ground]].Count(hit);
        }
        const bool isRequired = photos == 20 && d.level >= 35 && d.share >= 60;
        if (isRequired) setRequired.Count(hit), required.Count(hit);
        if (isRequired && hit && std::getenv("EVAL_DETAIL"))
          std::printf("  found %d,%d: %d levels, %s, %s, %d %%, evidence %.1f %.1f %.1f\n", d.x, d.y, d.level,
                      kColourNames[d.colour], kGroundNames[d.ground], d.share, hit->evidence[0], hit->evidence[1],
                      hit->evidence[2]);
        if (isRequired && !hit && terms) {
          printTerms(d.x, d.y, &d);
          // Its sums, light, blue and red, in spreads of its tile's sums.
          const std::vector<TSpotCandidate> low = lowDetector.Candidates();
          const TSpotCandidate* nearest = nullptr;
          for (const TSpotCandidate& c : low)
            if (std::abs(c.spot.X - d.x) <= 2 && std::abs(c.spot.Y - d.y) <= 2 &&
                (!nearest || c.evidence[0] + c.evidence[1] + c.evidence[2] >
                                 nearest->evidence[0] + nearest->evidence[1] + nearest->evidence[2]))
              nearest = &c;
          if (nearest)
            std::printf("    summed evidence %.1f %.1f %.1f\n", nearest->evidence[0], nearest->evidence[1], nearest->evidence[2]);
          else
            std::printf("    summed evidence below %.1f\n", double(lowSettings.minSignificance));
          // What compression left of it: the most its light ((R + 2G + B) / 4)
          // and its colour (R - G, B - G) changed within the 5 x 5.
          for (int p = 0; p < photos; ++p) {
            if (!d.shown[std::size_t(p)]) continue;
            const TBitmap with = Decoded(jpegs[std::size_t(p)]), without = Decoded(set.Jpeg(p, false));
            int light = 0, redGreen = 0, blueGreen = 0;
            for (int y = std::max(d.y - 2, 0); y <= std::min(d.y + 2, height - 1); ++y)
              for (int x = std::max(d.x - 2, 0); x <= std::min(d.x + 2, width - 1); ++x) {
                const std::uint8_t *a = with.ScanLine(y) + 3 * x, *b = without.ScanLine(y) + 3 * x;
                const int r = a[2] - b[2], g = a[1] - b[1], bl = a[0] - b[0];
                light = std::max(light, (r + 2 * g + bl) / 4);
                if (std::abs(r - g) > std::abs(redGreen)) redGreen = r - g;
                if (std::abs(bl - g) > std::abs(blueGreen)) blueGreen = bl - g;
              }
            std::printf("    photo %2d decoded: light %+4d, R - G %+4d, B - G %+4d\n", p, light, redGreen, blueGreen);
          }
        }
        if (isRequired && !hit)
          std::printf("  missed %d,%d: %d levels, %s, %s, %d %%\n", d.x, d.y, d.level, kColourNames[d.colour],
                      kGroundNames[d.ground], d.share);
        // The repair with the suggested W, on a photo that shows the defect
        // and on the same photo without it.
        if (hit && photos == 20) {
          int p = 0;
          while (!d.shown[std::size_t(p)]) ++p;
          if (!withoutDefects.count(p)) withoutDefects[p] = Decoded(set.Jpeg(p, false));
          TBitmap with = Decoded(jpegs[std::size_t(p)]), without = withoutDefects[p];
          const TBitmap withBefore = with, withoutBefore = without;
          RepairSpot(with, hit->spot.X, hit->spot.Y, hit->spot.W);
          RepairSpot(without, hit->spot.X, hit->spot.Y, hit->spot.W);
          const bool clear = LargestDifference(with, without, d.x, d.y) < 8;
          // The smallest W that would have done.
          int enough = 0;
          for (int w = 3; w <= 11 && !enough; w += 2) {
            TBitmap a = withBefore, b = withoutBefore;
            RepairSpot(a, hit->spot.X, hit->spot.Y, std::int16_t(w));
            RepairSpot(b, hit->spot.X, hit->spot.Y, std::int16_t(w));
            if (LargestDifference(a, b, d.x, d.y) < 8) enough = w;
          }
          neededW[std::string(kColourNames[d.colour]) + " " + std::to_string(d.level)][enough]++;
          if (std::getenv("EVAL_W_DETAIL"))
            std::printf("  W %s %d: excess %d, evidence %.0f %.0f %.0f, W %d, least %d\n", kColourNames[d.colour], d.level,
                        hit->excess, hit->evidence[0], hit->evidence[1], hit->evidence[2], hit->spot.W, enough);
          repaired.Count(clear);
          repairedBy[std::string(kColourNames[d.colour]) + " " + std::to_string(d.level)].Count(clear);
        }
      }
      int falseSpots = 0;
      for (std::size_t i = 0; i < found.size(); ++i)
        if (!isDefect[i]) {
          ++falseSpots;
          const TDefect* nearest = nullptr;
          for (const TDefect& d : set.Defects())
            if (!nearest || std::max(std::abs(d.x - found[i].spot.X), std::abs(d.y - found[i].spot.Y)) <
                                std::max(std::abs(nearest->x - found[i].spot.X), std::abs(nearest->y - found[i].spot.Y)))
              nearest = &d;
          if (nearest && !clean)
            std::printf("  (nearest defect at %d,%d: %d levels, %s, %d %%)\n", nearest->x, nearest->y, nearest->level,
                        kColourNames[nearest->colour], nearest->share);
          std::printf("  false spot X=%d Y=%d W=%d in %d of %d photos, score %d, evidence %.1f %.1f %.1f\n",
                      found[i].spot.X, found[i].spot.Y, found[i].spot.W, found[i].photos, found[i].photoCount,
                      found[i].score, found[i].evidence[0], found[i].evidence[1], found[i].evidence[2]);
          if (std::getenv("EVAL_TERMS") && !clean) printTerms(found[i].spot.X, found[i].spot.Y, nullptr);
        }
      worstFalse = std::max(worstFalse, falseSpots);
      if (photos == 20 && !clean && setRequired.found < setRequired.total) requiredMet = false;
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("seed %d, %d photos of %dx%d: %zu spots, %d false; required %d of %d (%.0f s)\n", seed, photos,
                  width, height, found.size(), falseSpots, setRequired.found, setRequired.total, seconds);
      std::fflush(stdout);
    }
  if (clean) {
    std::printf("false spots per set: at most %d\n", worstFalse);
    return worstFalse <= 1 ? 0 : 1;
  }

  const auto table = [&](const char* title, const std::vector<std::string>& rows) {
    std::printf("\n%s\n%-28s", title, "");
    for (int level : kLevels) std::printf("%6d", level);
    std::printf("\n");
    for (int photos : counts)
      for (const std::string& row : rows) {
        std::printf("%-28s", (std::to_string(photos) + " photos, " + row).c_str());
        for (int level : kLevels)
          std::printf(" %s", Percent(recall[std::to_string(photos) + " photos level " + std::to_string(level) + " " + row]).c_str());
        std::printf("\n");
      }
  };
  std::printf("\nRecall (%%) by level, over %d seeds\n", seeds);
  table("By share of photos showing the defect:", {"share 100", "share 60", "share 45", "all"});
  table("By colour (shown in 60 % or more):", {"white", "warm", "red", "blue"});
  table("By ground (shown in 60 % or more):", {"sky", "textured", "border", "corner"});
  std::printf("\nRequired (20 photos, 35 levels or more, in 60 %% or more): %d of %d; at most %d false spots per set\n",
              required.found, required.total, worstFalse);
  std::printf("Suggested W leaves less than 8 levels in the 5 x 5: %d of %d found defects\n", repaired.found, repaired.total);
  for (const auto& [what, t] : repairedBy)
    if (t.found < t.total) std::printf("  %s: %d of %d\n", what.c_str(), t.found, t.total);
  std::printf("The least W that would have done (0: none up to 11), by colour and level:\n");
  for (const auto& [what, counts] : neededW) {
    std::printf("  %-10s", what.c_str());
    for (const auto& [w, n] : counts) std::printf("  W=%d: %d", w, n);
    std::printf("\n");
  }
  return requiredMet && worstFalse <= 1 ? 0 : 1;
}
