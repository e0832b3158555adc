// The spot repair and the raster copy on a 24-megapixel photo, each beside a
// memcpy of the same bytes. A copy copies every byte: about 1x.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchPhoto.h"
#include "core/repair/SpotRepair.h"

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

// A copy into a raster that already holds one of the same size reuses its
// memory: what is left is the memcpy. (A fresh copy costs a page fault per
// 4 KiB besides, which some machines make dear.)
void BM_CopyRasterIntoKeptRaster(benchmark::State& state) {
  const TBitmap& photo = Photo();
  TBitmap copy = photo;
  for (auto _ : state) {
    copy = photo;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyRasterIntoKeptRaster)->Unit(benchmark::kMillisecond);

void BM_RepairSpotW99(benchmark::State& state) {
  const TBitmap& photo = Photo();
  TBitmap work = photo;
  for (auto _ : state) {
    RepairSpot(work, 3000, 2000, 99);
    benchmark::DoNotOptimize(work);
  }
}
BENCHMARK(BM_RepairSpotW99)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glintmend
