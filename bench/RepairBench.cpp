// The spot repair and the raster copy on a 24-megapixel photo, each beside a
// memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/SpotRepair.h"

namespace glintmend {
namespace {

constexpr int kWidth = 6000, kHeight = 4000;

const TBitmap& Photo() {
  static const TBitmap photo = [] {
    TBitmap r;
    r.SetSize(kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y) {
      std::uint8_t* row = r.MutableScanLine(y);
      for (std::size_t i = 0; i < r.Stride(); ++i) row[i] = std::uint8_t(i * 7 + y * 3);
    }
    return r;
  }();
  return photo;
}

void BM_MemcpyReference(benchmark::State& state) {
  const TBitmap& photo = Photo();
  const std::size_t bytes = photo.Stride() * std::size_t(kHeight);
  std::vector<std::uint8_t> src(bytes, 1), dst(bytes, 2);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_MemcpyReference)->Unit(benchmark::kMillisecond);

void BM_CopyRaster(benchmark::State& state) {
  const TBitmap& photo = Photo();
  for (auto _ : state) {
    TBitmap copy = photo;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyRaster)->Unit(benchmark::kMillisecond);

// A copy that is then written everywhere: the cost of a full unshare.
void BM_CopyRasterThenTouchEveryRow(benchmark::State& state) {
  const TBitmap& photo = Photo();
  for (auto _ : state) {
    TBitmap copy = photo;
    for (int y = 0; y < kHeight; ++y) copy.SetPixel(0, y, 0);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyRasterThenTouchEveryRow)->Unit(benchmark::kMillisecond);

void BM_RepairSpotW99(benchmark::State& state) {
  const TBitmap& photo = Photo();
  TBitmap work = photo;
  for (auto _ : state) {
    RepairSpot(work, 3000, 2000, 99);
    benchmark::DoNotOptimize(work);
  }
}
BENCHMARK(BM_RepairSpotW99)->Unit(benchmark::kMillisecond);

// What the after-magnifier does on every paint: refill the same working
// raster from the picture, then repair.
void BM_CopyThenRepairW99(benchmark::State& state) {
  const TBitmap& photo = Photo();
  TBitmap work;
  for (auto _ : state) {
    work = photo;
    RepairSpot(work, 3000, 2000, 99);
    benchmark::DoNotOptimize(work);
  }
}
BENCHMARK(BM_CopyThenRepairW99)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glintmend
