#include "core/bmp/BmpWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>


namespace glintmend {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMaskBytes = 12;
constexpr std::size_t kMaxDeepPalette = 256;
constexpr std::uint32_t kBiRgb = 0, kBiBitFields = 3;

void PutU16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}

// What goes into the file besides the rows.
struct TLayout {
  bool core = false;
  bool bitFields = false;
  std::size_t entries = 0;  // colour-table entries
  std::uint32_t offBits = 0;
  std::uint32_t imageSize = 0;
};

TLayout LayoutFor(const TBitmap& r, int width, int height) {
  TLayout l;
  const int bpp = r.BitsPerPixel();
  // Core headers hold 16-bit sizes and no masks.
  l.core = r.HeaderKind == THeaderKind::Core && !r.HasBitFields() && width <= 0xFFFF && height <= 0xFFFF;
  l.bitFields = !l.core && (bpp == 16 || bpp == 32) && r.HasBitFields();
  const std::size_t palette = r.Palette().size();
  if (bpp <= 8) {
    const std::size_t full = std::size_t(1) << bpp;
    l.entries = l.core || palette == 0 ? full : std::min(palette, full);
  } else {
    l.entries = l.core ? 0 : std::min(palette, kMaxDeepPalette);
  }
  const std::uint32_t header = l.core ? kCoreHeaderSize : kInfoHeaderSize;
  const std::uint32_t table = std::uint32_t(l.entries) * (l.core ? 3 : 4);
  l.offBits = kFileHeaderSize + header + (l.bitFields ? kMaskBytes : 0) + table;
  // Below 2 GiB: the raster could not have been made otherwise.
  l.imageSize = std::uint32_t(TBitmap::StrideFor(width, bpp) * std::size_t(height));
  return l;
}

std::vector<std::uint8_t> Headers(const TBitmap& r, int width, int height, const TLayout& l) {
  std::vector<std::uint8_t> b;
  b.reserve(l.offBits);
  b.push_back('B');
  b.push_back('M');
  PutU32(b, l.offBits + l.imageSize);
  PutU32(b, 0);  // two reserved words
  PutU32(b, l.offBits);
  if (l.core) {
    PutU32(b, kCoreHeaderSize);
    PutU16(b, std::uint32_t(width));
    PutU16(b, std::uint32_t(height));
    PutU16(b, 1);
    PutU16(b, std::uint32_t(r.BitsPerPixel()));
  } else {
    PutU32(b, kInfoHeaderSize);
    PutU32(b, std::uint32_t(width));
    PutU32(b, std::uint32_t(height));
    PutU16(b, 1);
    PutU16(b, std::uint32_t(r.BitsPerPixel()));
    PutU32(b, l.bitFields ? kBiBitFields : kBiRgb);
    PutU32(b, l.imageSize);
    PutU32(b, std::uint32_t(r.XPelsPerMeter));
    PutU32(b, std::uint32_t(r.YPelsPerMeter));
    PutU32(b, std::uint32_t(l.entries));
    PutU32(b, 0);  // important colours
  }
  if (l.bitFields) {
    TChannelMasks m = r.Masks();
    if ((m.red | m.green | m.blue) == 0) m = r.EffectiveMasks();
    PutU32(b, m.red);
    PutU32(b, m.green);
    PutU32(b, m.blue);
  }
  const std::vector<TColor>& palette = r.Palette();
  for (std::size_t i = 0; i < l.entries; ++i) {
    const TColor c = i < palette.size() ? palette[i] : 0;
    b.push_back(GetBValue(c));
    b.push_back(GetGValue(c));
    b.push_back(GetRValue(c));
    if (!l.core) b.push_back(0);
  }
  return b;
}

// Hands out the rows bottom-up, each as its pixel bytes and, where the
// stride asks for it, zero bytes: the raster's own padding is not trusted
// to be zero.
template <class Emit>
void EmitRows(const TBitmap& raster, Emit&& emit) {
  static constexpr std::uint8_t kZeros[4] = {};
  const std::size_t stride = raster.Stride();
  const std::size_t used = (std::size_t(raster.Width()) * std::size_t(raster.BitsPerPixel()) + 7) / 8;
  for (int y = raster.Height() - 1; y >= 0; --y) {
    emit(raster.ScanLine(y), used);
    if (used < stride) emit(kZeros, stride - used);
  }
}

}  // namespace

std::vector<std::uint8_t> BmpHeaders(const TBitmap& format, int width, int height) {
  return Headers(format, width, height, LayoutFor(format, width, height));
}

void EncodeBmp(const TBitmap& raster, const TByteSink& sink) {
  if (raster.Empty()) return;
  const std::vector<std::uint8_t> headers = BmpHeaders(raster, raster.Width(), raster.Height());
  sink(headers.data(), headers.size());
  EmitRows(raster, sink);
}

void WriteBmp(const TBitmap& raster, TOutputFile& file) {
  if (!raster.Empty()) {
    const std::vector<std::uint8_t> headers = BmpHeaders(raster, raster.Width(), raster.Height());
    file.Write(headers.data(), headers.size());
    // Rows go out straight from the raster, many to a system call.
    constexpr std::size_t kBatch = 1024;
    std::vector<struct iovec> batch;
    batch.reserve(kBatch);
    EmitRows(raster, [&](const std::uint8_t* data, std::size_t size) {
      batch.push_back({const_cast<std::uint8_t*>(data), size});
      if (batch.size() == kBatch) {
        file.WriteGather(batch.data(), batch.size());
        batch.clear();
      }
    });
    file.WriteGather(batch.data(), batch.size());
  }
  file.Commit();
}

void WriteBmp(const TBitmap& raster, const std::string& path) {
  TOutputFile file = TOutputFile::Replace(path);
  WriteBmp(raster, file);
}

}  // namespace glintmend
