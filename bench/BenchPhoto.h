#pragma once
// The 24-megapixel raster the benchmarks share, and the memcpy of its bytes
// they stand beside.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/pixels/Raster.h"

namespace glintmend::bench {

constexpr int kPhotoWidth = 6000, kPhotoHeight = 4000;

// A 6000 x 4000 24-bit raster with varied bytes, made once.
inline const TBitmap& StripedPhoto() {
  static const TBitmap photo = [] {
    TBitmap r;
    r.SetSize(kPhotoWidth, kPhotoHeight, 24);
    for (int y = 0; y < kPhotoHeight; ++y) {
      std::uint8_t* row = r.MutableScanLine(y);
      for (std::size_t i = 0; i < r.Stride(); ++i) row[i] = std::uint8_t(i * 7 + y * 3);
    }
    return r;
  }();
  return photo;
}

// The reference: a memcpy of as many bytes as the photo's pixel array holds.
inline void MemcpyPhotoBytes(benchmark::State& state) {
  const std::size_t bytes = StripedPhoto().Stride() * std::size_t(kPhotoHeight);
  std::vector<std::uint8_t> src(bytes, 1), dst(bytes, 2);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

}  // namespace glintmend::bench
