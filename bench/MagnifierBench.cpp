// One repaint of both magnifiers on a 24-megapixel photo, beside a memcpy of
// its decoded raster. Each paint copies the part of the picture it shows
// (the after-magnifier also the ring its repair reads) and the
// after-magnifier repairs that part, as the window does.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchPhoto.h"
#include "core/repair/Magnifier.h"

namespace glintmend {
namespace {

constexpr int kWidth = bench::kPhotoWidth, kHeight = bench::kPhotoHeight;

// A decoded photo as a picture holds it (a JPEG picture hands out its
// decoded raster the same way).
TBitmapGraphic& Photo() {
  static TBitmapGraphic photo(bench::StripedPhoto());
  return photo;
}

void BM_MemcpyDecodedRaster(benchmark::State& state) { bench::MemcpyPhotoBytes(state); }
BENCHMARK(BM_MemcpyDecodedRaster)->Unit(benchmark::kMillisecond);

// Argument: W. The window's rasters live on between paints.
void BM_RepaintBothMagnifiers(benchmark::State& state) {
  TBitmapGraphic& photo = Photo();
  const auto w = std::int16_t(state.range(0));
  TBitmap preview, work;
  std::vector<std::uint32_t> boxA(61 * 49), boxB(65 * 49);
  for (auto _ : state) {
    std::fill(boxA.begin(), boxA.end(), 0);
    std::fill(boxB.begin(), boxB.end(), 0);
    PaintMagnifierBefore(&photo, preview, 3000, 2000, w, {boxA.data(), 61, 49, 61});
    PaintMagnifierAfter(&photo, work, 3000, 2000, w, {boxB.data(), 65, 49, 65});
    benchmark::DoNotOptimize(boxA.data());
    benchmark::DoNotOptimize(boxB.data());
  }
}
BENCHMARK(BM_RepaintBothMagnifiers)->Arg(10)->Arg(99)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glintmend
