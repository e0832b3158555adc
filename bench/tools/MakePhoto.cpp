// Writes a photo-like PPM (P6) to stdout: smooth colour regions, texture at
// several scales and sensor grain, different for every seed. Used by
// bench/batch.sh to make its JPEG sources with cjpeg.
//   MakePhoto WIDTH HEIGHT SEED > photo.ppm
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Mixes all 32 bits with xor-shifts and multiplies, so seeds one apart, such as seed + 7 and seed
// + 42 below, give unrelated values.
std::uint32_t Hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// Value noise on a lattice of `cell` pixels, 0..1, smoothly interpolated.
class TNoise {
 public:
  // The lattice has two more columns and rows than whole cells, so At can read cx + 1 and cy + 1
  // at the last pixel. Width 1000 with cell 512 gives 3 columns, and x = 999 reads columns 1 and
  // 2.
  TNoise(int width, int height, int cell, std::uint32_t seed)
      : cell_(cell), columns_(width / cell + 2), values_(std::size_t(columns_) * (height / cell + 2)) {
    for (std::size_t i = 0; i < values_.size(); ++i)
      values_[i] = float(Hash(std::uint32_t(i) * 2654435761u ^ seed) & 0xFFFF) / 65535.0f;
  }
  // Interpolates the four lattice values around the pixel, for x and y from 0 up to the size given
  // to the constructor. The smoothstep 3f^2 - 2f^3 flattens the slope at lattice points: with cell
  // 8, x = 10 gives fx 0.25, which becomes 0.15625.
  float At(int x, int y) const {
    const int cx = x / cell_, cy = y / cell_;
    float fx = float(x % cell_) / float(cell_), fy = float(y % cell_) / float(cell_);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const float* row0 = &values_[std::size_t(cy) * std::size_t(columns_) + std::size_t(cx)];
    const float* row1 = row0 + columns_;
    const float top = row0[0] + (row0[1] - row0[0]) * fx;
    const float bottom = row1[0] + (row1[1] - row1[0]) * fx;
    return top + (bottom - top) * fy;
  }

 private:
  int cell_;
  int columns_;
  std::vector<float> values_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: MakePhoto WIDTH HEIGHT SEED > photo.ppm\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  const std::uint32_t seed = std::uint32_t(std::atoi(argv[3]));
  if (width <= 0 || height <= 0) return 2;

  const int cells[] = {512, 128, 32, 8, 3};
  // The weights sum to 1, so detail stays in 0..1.
  const float weights[] = {0.35f, 0.2f, 0.15f, 0.15f, 0.15f};
  std::vector<TNoise> octaves;
  for (int i = 0; i < 5; ++i) octaves.emplace_back(width, height, cells[i], Hash(seed * 5 + i));
  TNoise hue(width, height, 700, Hash(seed + 99));
  TNoise shapes(width, height, 90, Hash(seed + 42));

  const float tint = float(Hash(seed) % 360) * 3.14159f / 180.0f;
  std::printf("P6\n%d %d\n255\n", width, height);
  std::vector<std::uint8_t> row(std::size_t(width) * 3);
  std::uint32_t grain = Hash(seed + 7);
  for (int y = 0; y < height; ++y) {
    const float sky = float(y) / float(height);
    for (int x = 0; x < width; ++x) {
      float detail = 0;
      for (int i = 0; i < 5; ++i) detail += weights[i] * octaves[i].At(x, y);
      const float h = tint + 2.5f * hue.At(x, y);
      // Objects with sharp outlines over the background.
      const float object = shapes.At(x, y) > 0.62f ? 0.18f : 0.0f;
      // Light reaches at most 0.2 + 0.55 + 0.12 + 0.18 = 1.05, so the brightest pixels rely on the
      // clamp below.
      const float light = 0.2f + 0.55f * detail + 0.12f * (1 - sky) + object;
      // One LCG step per pixel, carried across rows. The top 4 bits less 8 give -8..7, which
      // scales to -9.6..8.4 levels, added equally to all three channels.
      grain = grain * 1664525u + 1013904223u;
      const float noise = float(int(grain >> 28) - 8) * 1.2f;
      const float channel[3] = {light * (0.75f + 0.25f * std::cos(h)),
                                light * (0.75f + 0.25f * std::cos(h - 2.1f)),
                                light * (0.75f + 0.25f * std::cos(h + 2.1f))};
      for (int c = 0; c < 3; ++c) {
        const float v = channel[c] * 255.0f + noise;
        // Clamps before the cast, since converting a float outside 0..255 to uint8_t is undefined.
        row[std::size_t(x) * 3 + std::size_t(c)] = std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
    std::fwrite(row.data(), 1, row.size(), stdout);
  }
  return 0;
}
