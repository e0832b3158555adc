/*
 * Stores and converts a raster's pixels in BMP row layout: TPixelArray owns the bytes through
 * AllocateLarge and FreeLarge, SetSize shapes them, and GetPixel and SetPixel turn them into
 * 0x00BBGGRR colours and back. Palette depths go through PaletteIndexAt and SetPaletteIndexAt;
 * direct depths go through the effective channel masks, each channel scaled to and from 0..255
 * with rounding. CopyArea and ResetKeepingMemory hand the pixel memory on so a later SetSize can
 * reuse it.
 */
#include "core/pixels/Raster.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "core/pixels/ByteBuffer.h"
#include "core/base/Errors.h"
#include "core/pixels/LittleEndian.h"

namespace glintmend {

namespace {

int LowestSetBit(std::uint32_t mask) noexcept { return mask ? __builtin_ctz(mask) : 0; }

// Channel under mask, widened to 0..255 with rounding.
inline std::uint32_t Widen(std::uint32_t value, std::uint32_t mask) noexcept {
  if (!mask) return 0;
  const int shift = LowestSetBit(mask);
  const std::uint64_t max = std::uint64_t(mask) >> shift;
  const std::uint64_t v = (std::uint64_t(value) & mask) >> shift;
  // Example: mask 0x7C00 gives shift 10 and max 31, so a field of 16 becomes (16 * 255 + 15) / 31
  // = 132.
  return std::uint32_t((v * 255 + max / 2) / max);
}

inline std::uint32_t Narrow(std::uint32_t channel, std::uint32_t mask) noexcept {
  if (!mask) return 0;
  const int shift = LowestSetBit(mask);
  const std::uint64_t max = std::uint64_t(mask) >> shift;
  // The inverse of Widen with rounding: channel 132 under mask 0x7C00 gives (132 * 31 + 127) / 255
  // = 16, placed back in bits 10 to 14, and the result is kept within the mask.
  return std::uint32_t(((std::uint64_t(channel) * max + 127) / 255) << shift) & mask;
}

}  // namespace

TBitmap::TPixelArray::TPixelArray(const TPixelArray& other) { *this = other; }

TBitmap::TPixelArray& TBitmap::TPixelArray::operator=(const TPixelArray& other) {
  if (this != &other) {
    Resize(other.size_);
    if (size_ != 0) std::memcpy(data_, other.data_, size_);
  }
  return *this;
}

TBitmap::TPixelArray::TPixelArray(TPixelArray&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

TBitmap::TPixelArray& TBitmap::TPixelArray::operator=(TPixelArray&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void TBitmap::TPixelArray::Resize(std::size_t size) {
  // Memory that the new size needs at least half of is kept; more would
  // hold a large picture's memory for a small one.
  if (size <= capacity_ && size >= capacity_ / 2) {
    size_ = size;
    return;
  }
  // The old block goes first, so a failed allocation leaves the array empty rather than holding
  // both; capacity 100 MB with a new size of 40 MB lands here and gets a fresh 40 MB block.
  Release();
  if (size == 0) return;
  data_ = static_cast<std::uint8_t*>(AllocateLarge(size, mapped_));
  if (!data_) throw EOSError(ENOMEM);
  size_ = capacity_ = size;
}

void TBitmap::TPixelArray::Release() noexcept {
  FreeLarge(data_, capacity_, mapped_);
  data_ = nullptr;
  size_ = capacity_ = 0;
  mapped_ = false;
}

void TBitmap::Clear() noexcept {
  width_ = height_ = 0;
  stride_ = 0;
  pixels_.Release();
}

void TBitmap::ResetKeepingMemory() noexcept {
  // Moving the pixels out first lets a default raster replace every other field; the memory then
  // comes back for the next SetSize to reuse.
  TPixelArray pixels = std::move(pixels_);
  *this = TBitmap();
  pixels_ = std::move(pixels);
}

void TBitmap::CheckSize(int width, int height, int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: throw EInvalidGraphic::InvalidBitmap();
  }
  if (width < 0 || height < 0) throw EOSError(EINVAL);
  // Dividing instead of multiplying keeps the check itself from overflowing: stride times height
  // must stay within kMaxPixelBytes.
  if (height != 0 && StrideFor(width, bitsPerPixel) > kMaxPixelBytes / std::size_t(height)) throw EOSError(ENOMEM);
}

void TBitmap::SetSize(int width, int height, int bitsPerPixel, TInit init) {
  CheckSize(width, height, bitsPerPixel);
  const std::size_t stride = StrideFor(width, bitsPerPixel);

  // The raster is emptied before Resize, so if the allocation throws it is left 0 x 0 rather than
  // with a size its memory lacks.
  width_ = height_ = 0;
  stride_ = 0;
  bpp_ = bitsPerPixel;
  if (width == 0 || height == 0) {
    pixels_.Release();
    return;
  }
  const std::size_t bytes = stride * std::size_t(height);
  pixels_.Resize(bytes);
  std::uint8_t* data = pixels_.Data();
  if (init == TInit::Zeroed) {
    std::memset(data, 0, bytes);
  } else {
    // Only the row padding is zeroed: 3 pixels at 24 bits use 9 bytes of a 12-byte stride, leaving
    // 3 bytes per row to clear.
    const std::size_t used = UsedBytesFor(width, bitsPerPixel);
    if (used < stride)
      for (std::size_t y = 0; y < std::size_t(height); ++y) std::memset(data + y * stride + used, 0, stride - used);
  }
  width_ = width;
  height_ = height;
  stride_ = stride;
}

void TBitmap::SetPalette(std::vector<TColor> palette) { palette_ = std::move(palette); }

void TBitmap::SetBitFields(const TChannelMasks& masks) {
  masks_ = masks;
  bitFields_ = true;
}

TChannelMasks TBitmap::EffectiveMasks() const noexcept {
  // Explicit masks win only when at least one colour channel is set; all-zero masks fall through
  // to the depth's defaults.
  if (bitFields_ && (masks_.red | masks_.green | masks_.blue) != 0) return masks_;
  // A bit-field raster without masks is 5-6-5, the masks a BMP file gets
  // for it; without bit fields 16 bits are 5-5-5.
  if (bpp_ == 16) return bitFields_ ? TChannelMasks{0xF800, 0x07E0, 0x001F} : TChannelMasks{0x7C00, 0x03E0, 0x001F};
  return {0x00FF0000, 0x0000FF00, 0x000000FF};
}

void TBitmap::CopyArea(const TBitmap& source, TPixelRect area) {
  // A copy from itself goes through a full copy first, because the pixel memory is about to be
  // moved into `copy` and reused.
  if (&source == this) {
    const TBitmap whole = source;
    CopyArea(whole, area);
    return;
  }
  // Clipping can leave Right below Left; Width and Height then report 0 and SetSize empties the
  // copy.
  area.Left = std::max(area.Left, 0);
  area.Top = std::max(area.Top, 0);
  area.Right = std::min(area.Right, source.width_);
  area.Bottom = std::min(area.Bottom, source.height_);
  TBitmap copy;
  copy.palette_ = source.palette_;
  copy.masks_ = source.masks_;
  copy.bitFields_ = source.bitFields_;
  copy.XPelsPerMeter = source.XPelsPerMeter;
  copy.YPelsPerMeter = source.YPelsPerMeter;
  copy.HeaderKind = source.HeaderKind;
  copy.pixels_ = std::move(pixels_);  // reused
  copy.SetSize(area.Width(), area.Height(), source.bpp_, TInit::Uninitialized);
  const int width = copy.Width(), height = copy.Height();  // 0 x 0 when either side is 0
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* from = source.ScanLine(area.Top + y);
    std::uint8_t* to = copy.MutableScanLine(y);
    // Whole-byte depths copy the row slice at once; 1- and 4-bit pixels may not start on a byte
    // boundary, so they move one index at a time.
    if (source.bpp_ >= 8) {
      const std::size_t bytesPerPixel = std::size_t(source.bpp_) / 8;
      std::memcpy(to, from + std::size_t(area.Left) * bytesPerPixel, std::size_t(width) * bytesPerPixel);
    } else {
      for (int x = 0; x < width; ++x)
        SetPaletteIndexAt(to, std::size_t(x), source.bpp_,
                          PaletteIndexAt(from, std::size_t(area.Left + x), source.bpp_));
    }
  }
  *this = std::move(copy);
}

TColor TBitmap::DecodeDirect(std::uint32_t value) const noexcept {
  const TChannelMasks m = EffectiveMasks();
  return RGB(std::uint8_t(Widen(value, m.red)), std::uint8_t(Widen(value, m.green)),
             std::uint8_t(Widen(value, m.blue)));
}

std::uint32_t TBitmap::EncodeDirect(TColor rgb) const noexcept {
  const TChannelMasks m = EffectiveMasks();
  return Narrow(GetRValue(rgb), m.red) | Narrow(GetGValue(rgb), m.green) |
         Narrow(GetBValue(rgb), m.blue);
}

TColor TBitmap::GetPixel(int x, int y) const noexcept {
  // Casting to unsigned rejects negative coordinates with the same comparison as those past the
  // edge.
  if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return clInvalid;
  const std::uint8_t* row = ScanLine(y);
  const std::size_t ux = std::size_t(x);
  switch (bpp_) {
    case 24: {
      const std::uint8_t* p = row + ux * 3;
      return RGB(p[2], p[1], p[0]);
    }
    case 32: {
      const std::uint8_t* p = row + ux * 4;
      // Without bit fields a 32-bit pixel is blue, green and red bytes, the fourth ignored.
      if (!bitFields_) return RGB(p[2], p[1], p[0]);
      return DecodeDirect(ReadLE32(p));
    }
    case 16: {
      const std::uint8_t* p = row + ux * 2;
      return DecodeDirect(ReadLE16(p));
    }
    default: {
      const unsigned index = PaletteIndexAt(row, ux, bpp_);
      // An index past the palette reads as black; the mask drops anything above the 24 colour
      // bits.
      return index < palette_.size() ? (palette_[index] & 0xFFFFFF) : 0;
    }
  }
}

int TBitmap::NearestPaletteIndex(TColor rgb) const noexcept {
  // Only as many entries as the depth can index are searched, e.g. 16 of a 256-colour palette at 4
  // bits; an empty palette gives index 0.
  const std::size_t entries = std::min<std::size_t>(palette_.size(), std::size_t(1) << bpp_);
  int best = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < entries; ++i) {
    const long dr = long(GetRValue(palette_[i])) - GetRValue(rgb);
    const long dg = long(GetGValue(palette_[i])) - GetGValue(rgb);
    const long db = long(GetBValue(palette_[i])) - GetBValue(rgb);
    const long d = dr * dr + dg * dg + db * db;
    // Strict less keeps the earliest of equally near entries, and an exact match ends the search.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = int(i);
      if (d == 0) break;
    }
  }
  return best;
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return;
  const TColor rgb = ColorToRGB(color);
  std::uint8_t* row = MutableScanLine(y);
  const std::size_t ux = std::size_t(x);
  switch (bpp_) {
    case 24: {
      std::uint8_t* p = row + ux * 3;
      p[0] = GetBValue(rgb);
      p[1] = GetGValue(rgb);
      p[2] = GetRValue(rgb);
      return;
    }
    case 32: {
      std::uint8_t* p = row + ux * 4;
      if (!bitFields_) {
        p[0] = GetBValue(rgb);
        p[1] = GetGValue(rgb);
        p[2] = GetRValue(rgb);
        return;  // the fourth byte keeps what it held
      }
      const TChannelMasks m = EffectiveMasks();
      const std::uint32_t colourBits = m.red | m.green | m.blue;
      // Bits outside the colour masks, such as an alpha byte, keep what the pixel held.
      WriteLE32(p, (ReadLE32(p) & ~colourBits) | EncodeDirect(rgb));
      return;
    }
    case 16: {
      std::uint8_t* p = row + ux * 2;
      const TChannelMasks m = EffectiveMasks();
      const std::uint32_t colourBits = m.red | m.green | m.blue;
      WriteLE16(p, (ReadLE16(p) & ~colourBits) | EncodeDirect(rgb));
      return;
    }
    default:
      SetPaletteIndexAt(row, ux, bpp_, unsigned(NearestPaletteIndex(rgb)));
      return;
  }
}

void SetPaletteIndexAt(std::uint8_t* row, std::size_t x, int bitsPerPixel, unsigned index) noexcept {
  if (bitsPerPixel == 8) {
    row[x] = std::uint8_t(index);
  } else if (bitsPerPixel == 4) {
    // Even pixels sit in the high nibble, as PaletteIndexAt reads them.
    const int shift = (x & 1) ? 0 : 4;
    row[x / 2] = std::uint8_t((row[x / 2] & ~(0x0F << shift)) | ((index & 0x0F) << shift));
  } else {
    // Example: pixel 3 at 1 bit is byte 0, bit 4 counting from the low end.
    const int shift = 7 - int(x & 7);
    row[x / 8] = std::uint8_t((row[x / 8] & ~(1 << shift)) | ((index & 1) << shift));
  }
}

void RasterToRGB(const TBitmap& raster, std::vector<TColor>& out) {
  const int w = raster.Width(), h = raster.Height();
  out.resize(std::size_t(w) * std::size_t(h));
  TColor* dst = out.data();
  for (int y = 0; y < h; ++y) {
    if (raster.BitsPerPixel() == 24) {
      const std::uint8_t* p = raster.ScanLine(y);
      for (int x = 0; x < w; ++x, p += 3) *dst++ = RGB(p[2], p[1], p[0]);
    } else {
      for (int x = 0; x < w; ++x) *dst++ = raster.GetPixel(x, y);
    }
  }
}

}  // namespace glintmend
