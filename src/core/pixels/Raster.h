#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/pixels/Color.h"

namespace glintmend {

// Which BMP info header a raster was read from; the writer writes a core
// header back as a core header and everything else as a 40-byte header.
enum class THeaderKind : std::uint8_t { Info, Core };

struct TChannelMasks {
  std::uint32_t red = 0, green = 0, blue = 0;
  bool operator==(const TChannelMasks&) const = default;
};

// A rectangle of pixel positions: columns Left to Right - 1, rows Top to
// Bottom - 1.
struct TPixelRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const noexcept { return Right > Left ? Right - Left : 0; }
  int Height() const noexcept { return Bottom > Top ? Bottom - Top : 0; }
};

// A raster of Width x Height pixels in one storage format (1, 4, 8 bits with
// a palette; 16, 24, 32 bits direct). Rows are kept top-down, each padded to
// the BMP stride, in one array that the raster owns: a copy is a copy of
// every byte.
class TBitmap {
 public:
  // Reshapes to an empty 0 x 0 raster (format and palette kept) and lets
  // the pixel memory go.
  void Clear() noexcept;

  // Back to a new raster's format (0 x 0, 24 bits, no palette or masks, no
  // resolution, info header) but keeping the pixel memory for the next
  // SetSize: a batch refilling one raster file after file.
  void ResetKeepingMemory() noexcept;

  // Allocates zeroed pixels for the given size and depth. Keeps palette,
  // masks, resolution and header kind. Fails with EOSError when the size is
  // negative, beyond kMaxPixelBytes or cannot be allocated (the raster is
  // then empty, or as it was when the size was refused).
  // Uninitialized leaves pixel bytes unspecified (for a decoder that writes
  // every pixel) but still zeroes the row padding.
  // Memory the raster holds is reused for a size that needs most of it.
  enum class TInit { Zeroed, Uninitialized };
  void SetSize(int width, int height, int bitsPerPixel, TInit init = TInit::Zeroed);
  // The checks of SetSize alone: EInvalidGraphic for a depth no raster has,
  // EOSError for a size it refuses.
  static void CheckSize(int width, int height, int bitsPerPixel);

  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  bool Empty() const noexcept { return width_ == 0 || height_ == 0; }
  int BitsPerPixel() const noexcept { return bpp_; }
  std::size_t Stride() const noexcept { return stride_; }
  static std::size_t StrideFor(int width, int bitsPerPixel) noexcept {
    return ((std::size_t(width) * std::size_t(bitsPerPixel) + 31) / 32) * 4;
  }
  // Bytes of a row that hold pixels; the rest of the stride is padding.
  static std::size_t UsedBytesFor(int width, int bitsPerPixel) noexcept {
    return (std::size_t(width) * std::size_t(bitsPerPixel) + 7) / 8;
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
  const std::uint8_t* ScanLine(int y) const noexcept { return pixels_.Data() + std::size_t(y) * stride_; }
  std::uint8_t* MutableScanLine(int y) noexcept { return pixels_.Data() + std::size_t(y) * stride_; }

  // Pixel colour; clInvalid outside the raster.
  TColor GetPixel(int x, int y) const noexcept;
  // Writes the nearest colour the format holds; nothing outside the raster.
  void SetPixel(int x, int y, TColor color);

  // The pixels of `area` within `source` (clipped to it), with the source's
  // format, palette, masks and resolution: pixel (x, y) here is pixel
  // (Left + x, Top + y) there, byte for byte.
  void CopyArea(const TBitmap& source, TPixelRect area);

 private:
  int NearestPaletteIndex(TColor rgb) const noexcept;
  std::uint32_t EncodeDirect(TColor rgb) const noexcept;
  TColor DecodeDirect(std::uint32_t value) const noexcept;

  // The pixel bytes, owned alone: copied with the raster, new bytes left
  // as they come (SetSize zeroes what it must).
  class TPixelArray {
   public:
    TPixelArray() = default;
    TPixelArray(const TPixelArray& other);
    TPixelArray& operator=(const TPixelArray& other);
    TPixelArray(TPixelArray&& other) noexcept;
    TPixelArray& operator=(TPixelArray&& other) noexcept;
    ~TPixelArray() { Release(); }

    std::uint8_t* Data() const noexcept { return data_; }
    // EOSError when the memory cannot be had. A large array is mapped with
    // huge pages where the system allows (AllocateLarge): a photo's first
    // fill then costs a few page faults instead of one per 4 KiB.
    void Resize(std::size_t size);
    void Release() noexcept;

   private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
  };

  int width_ = 0;
  int height_ = 0;
  int bpp_ = 24;
  std::size_t stride_ = 0;
  std::vector<TColor> palette_;
  TChannelMasks masks_;
  bool bitFields_ = false;
  TPixelArray pixels_;
};

// The palette index of pixel x in a row of a 1-, 4- or 8-bit raster
// (leftmost pixel in the high-order bits), and writing one.
inline unsigned PaletteIndexAt(const std::uint8_t* row, std::size_t x, int bitsPerPixel) noexcept {
  if (bitsPerPixel == 8) return row[x];
  if (bitsPerPixel == 4) return (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
  return (row[x / 8] >> (7 - (x & 7))) & 1;
}
void SetPaletteIndexAt(std::uint8_t* row, std::size_t x, int bitsPerPixel, unsigned index) noexcept;

// Pixels of a raster decoded to 0x00BBGGRR regardless of format, for drawing.
// Fills out with Width()*Height() values, row by row from the top.
void RasterToRGB(const TBitmap& raster, std::vector<TColor>& out);

}  // namespace glintmend
