// The spot repair and the raster copy on a 24-megapixel photo, each beside a
// memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchPhoto.h"
#include "core/SpotRepair.h"

namespace glintmend {
namespace {

constexpr int kWidth = bench::kPhotoWidth, kHeight = bench::kPhotoHeight;

const TBitmap& Photo() { return bench::StripedPhoto(); }

void BM_MemcpyReference(benchmark::State& state) { bench::MemcpyPhotoBytes(state); }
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
