// Any bytes as a BMP file. What loads must write, read back to the same
// raster, and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bmp/BmpReader.h"
#include "core/bmp/BmpWriter.h"
#include "core/base/Errors.h"

namespace {

using namespace glintmend;

// Round trips of larger rasters cost time, not coverage.
constexpr std::size_t kMaxCheckedBytes = 1u << 20;
// Files that claim huge rasters differ from small ones only in the size
// allocated, which costs ASan a second each; the unit tests cover them.
constexpr std::uint64_t kMaxClaimedPixels = 1u << 20;

std::uint64_t ClaimedPixels(const std::uint8_t* data, std::size_t size) {
  auto u16 = [data](std::size_t at) { return std::uint64_t(data[at] | data[at + 1] << 8); };
  auto i32 = [data](std::size_t at) {
    return std::int32_t(std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
                        std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24);
  };
  if (size < 26) return 0;
  if (data[14] == 12) return u16(18) * u16(20);
  const std::int64_t width = i32(18), height = i32(22);
  return std::uint64_t(width < 0 ? -width : width) * std::uint64_t(height < 0 ? -height : height);
}

std::vector<std::uint8_t> Encode(const TBitmap& raster) {
  std::vector<std::uint8_t> bytes;
  EncodeBmp(raster, [&bytes](TBytePieces pieces) {
    for (const auto& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
  });
  return bytes;
}

bool SameRaster(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.BitsPerPixel() != b.BitsPerPixel() ||
      a.HeaderKind != b.HeaderKind || a.XPelsPerMeter != b.XPelsPerMeter ||
      a.YPelsPerMeter != b.YPelsPerMeter)
    return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (ClaimedPixels(data, size) > kMaxClaimedPixels) return 0;
  TBitmap raster;
  try {
    ReadBmp(data, size, raster);
  } catch (const Exception&) {
    return 0;  // a clean refusal
  }
  if (raster.Stride() * std::size_t(raster.Height()) > kMaxCheckedBytes) return 0;
  const std::vector<std::uint8_t> written = Encode(raster);
  if (raster.Empty()) {  // written as an empty file, which reads as an empty raster
    if (!written.empty()) __builtin_trap();
    return 0;
  }
  TBitmap again;
  ReadBmp(written.data(), written.size(), again);  // our own output never fails
  if (!SameRaster(raster, again)) __builtin_trap();
  if (Encode(again) != written) __builtin_trap();
  return 0;
}
