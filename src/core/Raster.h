#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Color.h"

namespace glintmend {

// Which BMP info header a raster was read from; the writer writes a core
// header back as a core header and everything else as a 40-byte header.
enum class THeaderKind : std::uint8_t { Info, Core };

struct TChannelMasks {
  std::uint32_t red = 0, green = 0, blue = 0;
  bool operator==(const TChannelMasks&) const = default;
};

// A raster of Width x Height pixels in one storage format (1, 4, 8 bits with
// a palette; 16, 24, 32 bits direct). Rows are kept top-down, each padded to
// the BMP stride. Copies share pixel memory row by row and copy a row only
// when either side first writes to it, so copying a large raster and then
// touching a few rows costs next to nothing, and no write ever reaches the
// other copy.
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept = default;
  TBitmap& operator=(TBitmap&& other) noexcept = default;
  ~TBitmap() = default;

  // Reshapes to an empty 0 x 0 raster (format and palette kept).
  void Clear() noexcept;

  // Allocates zeroed pixels for the given size and depth. Keeps palette,
  // masks, resolution and header kind. Fails with EOSError when the size is
  // negative, beyond kMaxPixelBytes or cannot be allocated.
  // Uninitialized leaves pixel bytes unspecified (for a decoder that writes
  // every pixel) but still zeroes the row padding.
  enum class TInit { Zeroed, Uninitialized };
  void SetSize(int width, int height, int bitsPerPixel, TInit init = TInit::Zeroed);

  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  bool Empty() const noexcept { return width_ == 0 || height_ == 0; }
  int BitsPerPixel() const noexcept { return bpp_; }
  std::size_t Stride() const noexcept { return stride_; }
  static std::size_t StrideFor(int width, int bitsPerPixel) noexcept {
    return ((std::size_t(width) * std::size_t(bitsPerPixel) + 31) / 32) * 4;
  }
  // Largest pixel array that SetSize will make (2 GiB - 1, like a DIB).
  static constexpr std::size_t kMaxPixelBytes = 0x7FFFFFFF;

  // Palette colours (0x00BBGGRR); meaningful at 8 bits or fewer, and kept
  // for deeper rasters that came with a colour table of their own.
  const std::vector<TColor>& Palette() const noexcept { return palette_; }
  void SetPalette(std::vector<TColor> palette);

  // Masks of a bit-field raster (16 or 32 bits, BI_BITFIELDS); all zero
  // means the default bit-field masks of the depth (5-6-5 at 16 bits, 8-8-8
  // at 32), the ones a BMP file gets.
  bool HasBitFields() const noexcept { return bitFields_; }
  const TChannelMasks& Masks() const noexcept { return masks_; }
  void SetBitFields(const TChannelMasks& masks);
  // The masks pixels are read and written with (defaults filled in).
  TChannelMasks EffectiveMasks() const noexcept;

  std::int32_t XPelsPerMeter = 0;
  std::int32_t YPelsPerMeter = 0;
  THeaderKind HeaderKind = THeaderKind::Info;

  // Row y (0 = top), Stride() bytes. No bounds check.
  const std::uint8_t* ScanLine(int y) const noexcept { return rows_[std::size_t(y)]; }
  // Row y for writing: unshares it first.
  std::uint8_t* MutableScanLine(int y) {
    std::size_t i = std::size_t(y);
    if (block_.use_count() > 1 && !(i < ownedRows_.size() && ownedRows_[i])) UnshareRow(i);
    return rows_[i];
  }

  // Pixel colour; clInvalid outside the raster.
  TColor GetPixel(int x, int y) const noexcept;
  // Writes the nearest colour the format holds; nothing outside the raster.
  void SetPixel(int x, int y, TColor color);

 private:
  struct Block;  // one contiguous pixel array
  void UnshareRow(std::size_t y);
  void UnshareAll();
  void ReleaseOwnedRows() noexcept;
  void CopyFrom(const TBitmap& other);
  int NearestPaletteIndex(TColor rgb) const noexcept;
  std::uint32_t EncodeDirect(TColor rgb) const noexcept;
  TColor DecodeDirect(std::uint32_t value) const noexcept;

  int width_ = 0;
  int height_ = 0;
  int bpp_ = 24;
  std::size_t stride_ = 0;
  std::vector<TColor> palette_;
  TChannelMasks masks_;
  bool bitFields_ = false;

  std::shared_ptr<Block> block_;
  std::vector<std::uint8_t*> rows_;
  // Rows that this raster copied out of a shared block and owns alone
  // (empty until the first such copy).
  std::vector<std::unique_ptr<std::uint8_t[]>> ownedRows_;
  std::size_t ownedCount_ = 0;
  // Row buffers kept from earlier contents: a raster that is refilled and
  // touched in the same few rows again and again (a preview repainting)
  // then reuses them instead of fresh memory.
  std::vector<std::unique_ptr<std::uint8_t[]>> spareRows_;
  std::size_t spareStride_ = 0;
  mutable TColor lastNearestColor_ = -1;
  mutable int lastNearestIndex_ = 0;
};

// Pixels of a raster decoded to 0x00BBGGRR regardless of format, for drawing.
// Fills out with Width()*Height() values, row by row from the top.
void RasterToRGB(const TBitmap& raster, std::vector<TColor>& out);

}  // namespace glintmend
