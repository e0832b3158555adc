#pragma once
#include <cstdint>

namespace glintmend {

// The largest raster a file may describe: 2^28 pixels, about 268 megapixels,
// more than any single-shot camera gives. Readers refuse more from the
// header, before anything is allocated, so that a file of a few bytes cannot
// claim gigabytes.
inline constexpr std::uint64_t kMaxRasterPixels = std::uint64_t(1) << 28;

inline bool ExceedsPixelLimit(std::uint64_t width, std::uint64_t height) noexcept {
  return width != 0 && height > kMaxRasterPixels / width;
}

}  // namespace glintmend
