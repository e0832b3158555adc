/*
 * Stores TBitmap pixels in one heap block that copies share through a shared_ptr, with rows_
 * pointing into it. The first write to a row of a shared block goes through MutableScanLine, which
 * copies that row into ownedRows_; once enough rows are copied, UnshareAll copies the whole array
 * instead. Large freed blocks go to a process-wide Recycler that SetSize and UnshareAll draw from,
 * and released row buffers become spareRows_ for later row copies. GetPixel and SetPixel convert
 * between TColor and each depth: palette indices, masked 16- or 32-bit values scaled by Widen and
 * Narrow, or plain BGR bytes.
 */
#include "core/Raster.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/Errors.h"

namespace glintmend {

namespace {

// One freed large pixel array is kept for the next raster of about the same
// size: a batch decodes one photo after another, and fresh memory costs a
// page fault per 4 KiB.
constexpr std::size_t kRecycleMinBytes = 1u << 20;
// Spare row buffers a raster keeps at most, in bytes.
constexpr std::size_t kSpareRowBytes = 8u << 20;

// Holds at most one block; the mutex guards it, and the block is freed when the static is
// destroyed.
struct Recycler {
  std::mutex mutex;
  std::uint8_t* data = nullptr;
  std::size_t size = 0;

  ~Recycler() { std::free(data); }

  // A block of at least `size` bytes and whether it came back dirty.
  std::uint8_t* Take(std::size_t wanted, std::size_t& got) {
    std::lock_guard lock(mutex);
    // A held block is handed out only if it is at most a quarter larger than asked; for 4,000,000
    // bytes, a held block of up to 5,000,000 qualifies.
    if (data && size >= wanted && size - wanted <= wanted / 4) {
      std::uint8_t* result = data;
      got = size;
      data = nullptr;
      size = 0;
      return result;
    }
    return nullptr;
  }

  void Give(std::uint8_t* block, std::size_t blockSize) {
    // Blocks under 1 MiB are freed at once, and a new block replaces and frees the one held
    // before.
    if (blockSize < kRecycleMinBytes) {
      std::free(block);
      return;
    }
    std::lock_guard lock(mutex);
    std::free(data);
    data = block;
    size = blockSize;
  }
};

Recycler& TheRecycler() {
  // A function-local static is built on first use, and its initialisation is thread-safe.
  static Recycler recycler;
  return recycler;
}

int LowestSetBit(std::uint32_t mask) noexcept { return mask ? __builtin_ctz(mask) : 0; }

// Channel under mask, widened to 0..255 with rounding.
inline std::uint32_t Widen(std::uint32_t value, std::uint32_t mask) noexcept {
  if (!mask) return 0;
  const int shift = LowestSetBit(mask);
  const std::uint64_t max = std::uint64_t(mask) >> shift;
  const std::uint64_t v = (std::uint64_t(value) & mask) >> shift;
  // Example with red mask 0x7C00: shift 10, max 31; a field of 31 gives 255, and 16 gives (4080 +
  // 15) / 31 = 132.
  return std::uint32_t((v * 255 + max / 2) / max);
}

inline std::uint32_t Narrow(std::uint32_t channel, std::uint32_t mask) noexcept {
  if (!mask) return 0;
  const int shift = LowestSetBit(mask);
  const std::uint64_t max = std::uint64_t(mask) >> shift;
  // Rounds to the nearest step: 132 under a five-bit mask gives (4092 + 127) / 255 = 16, so Widen
  // and Narrow round-trip.
  return std::uint32_t(((std::uint64_t(channel) * max + 127) / 255) << shift) & mask;
}

}  // namespace

struct TBitmap::Block {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  Block(std::uint8_t* d, std::size_t s) : data(d), size(s) {}
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  // The last raster to drop a block passes its memory, at its real size, to the recycler.
  ~Block() { TheRecycler().Give(data, size); }
};

TBitmap::TBitmap(const TBitmap& other) { CopyFrom(other); }

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

void TBitmap::CopyFrom(const TBitmap& other) {
  ReleaseOwnedRows();  // before stride_ changes: spares are kept by stride
  width_ = other.width_;
  height_ = other.height_;
  bpp_ = other.bpp_;
  stride_ = other.stride_;
  palette_ = other.palette_;
  masks_ = other.masks_;
  bitFields_ = other.bitFields_;
  XPelsPerMeter = other.XPelsPerMeter;
  YPelsPerMeter = other.YPelsPerMeter;
  HeaderKind = other.HeaderKind;
  // The palette may have changed, so the nearest-colour cache is reset.
  lastNearestColor_ = -1;
  // Shares the other's block and row pointers; rows the other owns alone lie outside that block,
  // so the loop below copies them into this raster.
  block_ = other.block_;
  rows_ = other.rows_;
  // Rows the other raster owns alone stay its own: take private copies.
  for (std::size_t y = 0; y < other.ownedRows_.size(); ++y) {
    if (other.ownedRows_[y] && rows_[y] == other.rows_[y]) UnshareRow(y);
  }
}

// Moves owned row buffers into spareRows_ up to 8 MiB, dropping spares of another stride first,
// since only same-stride buffers are reused. At stride 12,000 the limit allows 699 spares, because
// 700 × 12,000 exceeds 8,388,608.
void TBitmap::ReleaseOwnedRows() noexcept {
  if (ownedCount_ == 0) {
    ownedRows_.clear();
    return;
  }
  if (spareStride_ != stride_) {
    spareRows_.clear();
    spareStride_ = stride_;
  }
  for (auto& row : ownedRows_) {
    if (!row) continue;
    if ((spareRows_.size() + 1) * spareStride_ > kSpareRowBytes) break;
    try {
      spareRows_.push_back(std::move(row));
    } catch (...) {
      break;  // no room to keep it: let it go
    }
  }
  ownedRows_.clear();
  ownedCount_ = 0;
}

void TBitmap::Clear() noexcept {
  // Palette, depth, masks and spare rows survive; only size and pixels go.
  ReleaseOwnedRows();
  width_ = height_ = 0;
  stride_ = 0;
  block_.reset();
  rows_.clear();
  ownedRows_.clear();
}

void TBitmap::SetSize(int width, int height, int bitsPerPixel, TInit init) {
  switch (bitsPerPixel) {
    // Any other depth throws before anything changes.
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: throw EInvalidGraphic::InvalidBitmap();
  }
  if (width < 0 || height < 0) throw EOSError(EINVAL);
  const std::size_t stride = StrideFor(width, bitsPerPixel);
  // The overflow test divides instead of multiplying; width 10,000 at 24 bits has stride 30,000,
  // so any height above 71,582 fails.
  if (height != 0 && stride > kMaxPixelBytes / std::size_t(height)) throw EOSError(ENOMEM);
  const std::size_t bytes = stride * std::size_t(height);

  // Clear comes only after every check has passed, so a rejected size leaves the raster as it was;
  // a failed allocation after this leaves it empty.
  Clear();
  bpp_ = bitsPerPixel;
  lastNearestColor_ = -1;
  // A zero width or height makes no block, and both dimensions become 0.
  if (width == 0 || height == 0) {
    width_ = height_ = 0;
    return;
  }

  std::size_t got = 0;
  std::uint8_t* data = TheRecycler().Take(bytes, got);
  if (data) {
    // A recycled block holds old pixels, so Zeroed clears it; Uninitialized still zeroes each
    // row's padding, as with width 3 at 24 bits: 9 used bytes, stride 12, 3 zeroed.
    if (init == TInit::Zeroed) {
      std::memset(data, 0, bytes);
    } else {
      const std::size_t used = (std::size_t(width) * std::size_t(bitsPerPixel) + 7) / 8;
      if (used < stride)
        for (std::size_t y = 0; y < std::size_t(height); ++y)
          std::memset(data + y * stride + used, 0, stride - used);
    }
  } else {
    data = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
    if (!data) throw EOSError(ENOMEM);
    // calloc memory is already zero; got records the real block size, which a recycled block may
    // exceed.
    got = bytes;
  }
  try {
    // If make_shared throws, the block is freed and the failure is reported as ENOMEM.
    block_ = std::make_shared<Block>(data, got);
  } catch (...) {
    std::free(data);
    throw EOSError(ENOMEM);
  }
  rows_.resize(std::size_t(height));
  for (std::size_t y = 0; y < rows_.size(); ++y) rows_[y] = data + y * stride;
  width_ = width;
  height_ = height;
  stride_ = stride;
}

void TBitmap::SetPalette(std::vector<TColor> palette) {
  palette_ = std::move(palette);
  lastNearestColor_ = -1;
}

void TBitmap::SetBitFields(const TChannelMasks& masks) {
  masks_ = masks;
  bitFields_ = true;
}

TChannelMasks TBitmap::EffectiveMasks() const noexcept {
  if (bitFields_ && (masks_.red | masks_.green | masks_.blue) != 0) return masks_;
  // A bit-field raster without masks is 5-6-5, the masks a BMP file gets
  // for it; without bit fields 16 bits are 5-5-5.
  if (bpp_ == 16) return bitFields_ ? TChannelMasks{0xF800, 0x07E0, 0x001F} : TChannelMasks{0x7C00, 0x03E0, 0x001F};
  return {0x00FF0000, 0x0000FF00, 0x000000FF};
}

void TBitmap::UnshareRow(std::size_t y) {
  // Once a good part of the rows is written, one copy of the whole array is
  // cheaper than many small ones.
  if (ownedCount_ >= rows_.size() / 4 + 16) {
    UnshareAll();
    return;
  }
  if (ownedRows_.empty()) ownedRows_.resize(rows_.size());
  std::unique_ptr<std::uint8_t[]> row;
  // A spare buffer is reused only when its stride matches the current one.
  if (!spareRows_.empty() && spareStride_ == stride_) {
    row = std::move(spareRows_.back());
    spareRows_.pop_back();
  } else {
    row.reset(new std::uint8_t[stride_]);
  }
  std::memcpy(row.get(), rows_[y], stride_);
  rows_[y] = row.get();
  ownedRows_[y] = std::move(row);
  ++ownedCount_;
}

// Copies every row, owned or shared, into a fresh block; malloc suffices because each byte is then
// overwritten.
void TBitmap::UnshareAll() {
  const std::size_t bytes = stride_ * rows_.size();
  std::size_t got = 0;
  std::uint8_t* data = TheRecycler().Take(bytes, got);
  if (!data) {
    data = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (!data) throw EOSError(ENOMEM);
    got = bytes;
  }
  std::shared_ptr<Block> block;
  try {
    block = std::make_shared<Block>(data, got);
  } catch (...) {
    std::free(data);
    throw EOSError(ENOMEM);
  }
  for (std::size_t y = 0; y < rows_.size(); ++y) {
    std::memcpy(data + y * stride_, rows_[y], stride_);
    rows_[y] = data + y * stride_;
  }
  // Owned rows are released only after the copy, since some rows_ entries still pointed into them.
  ReleaseOwnedRows();
  block_ = std::move(block);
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
  // Casting to unsigned turns negative coordinates into large values, so one comparison covers
  // both ends.
  if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return clInvalid;
  const std::uint8_t* row = rows_[std::size_t(y)];
  const std::size_t ux = std::size_t(x);
  switch (bpp_) {
    case 24: {
      const std::uint8_t* p = row + ux * 3;
      return RGB(p[2], p[1], p[0]);
    }
    case 32: {
      const std::uint8_t* p = row + ux * 4;
      // Without bit fields the fourth byte is ignored.
      if (!bitFields_) return RGB(p[2], p[1], p[0]);
      return DecodeDirect(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                          std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
    }
    case 16: {
      const std::uint8_t* p = row + ux * 2;
      return DecodeDirect(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8);
    }
    default: {
      unsigned index;
      if (bpp_ == 8) index = row[ux];
      else if (bpp_ == 4) index = (row[ux / 2] >> ((ux & 1) ? 0 : 4)) & 0x0F;
      else index = (row[ux / 8] >> (7 - (ux & 7))) & 1;
      // An index beyond the palette gives black, and the entry's high byte is masked off.
      return index < palette_.size() ? (palette_[index] & 0xFFFFFF) : 0;
    }
  }
}

int TBitmap::NearestPaletteIndex(TColor rgb) const noexcept {
  // The cache lets a run of SetPixel calls in the same colour skip the search; SetPalette, SetSize
  // and CopyFrom reset it.
  if (rgb == lastNearestColor_) return lastNearestIndex_;
  // Only the entries the depth can address are searched; ties keep the lowest index, and an empty
  // palette gives 0.
  const std::size_t entries = std::min<std::size_t>(palette_.size(), std::size_t(1) << bpp_);
  int best = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < entries; ++i) {
    const long dr = long(GetRValue(palette_[i])) - GetRValue(rgb);
    const long dg = long(GetGValue(palette_[i])) - GetGValue(rgb);
    const long db = long(GetBValue(palette_[i])) - GetBValue(rgb);
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = int(i);
      if (d == 0) break;
    }
  }
  lastNearestColor_ = rgb;
  lastNearestIndex_ = best;
  return best;
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return;
  const TColor rgb = ColorToRGB(color);
  // Getting the row for writing unshares it first, so a copy sharing the block never sees this
  // write.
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
      std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                        std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
      // Bits outside the colour masks, such as an alpha field, keep their old values.
      v = (v & ~colourBits) | EncodeDirect(rgb);
      p[0] = std::uint8_t(v);
      p[1] = std::uint8_t(v >> 8);
      p[2] = std::uint8_t(v >> 16);
      p[3] = std::uint8_t(v >> 24);
      return;
    }
    case 16: {
      std::uint8_t* p = row + ux * 2;
      const TChannelMasks m = EffectiveMasks();
      const std::uint32_t colourBits = m.red | m.green | m.blue;
      std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
      v = (v & ~colourBits) | EncodeDirect(rgb);
      p[0] = std::uint8_t(v);
      p[1] = std::uint8_t(v >> 8);
      return;
    }
    default: {
      const unsigned index = unsigned(NearestPaletteIndex(rgb));
      if (bpp_ == 8) {
        row[ux] = std::uint8_t(index);
      } else if (bpp_ == 4) {
        const int shift = (ux & 1) ? 0 : 4;
        // Only this pixel's nibble is replaced; its neighbour in the same byte is left as it was.
        row[ux / 2] = std::uint8_t((row[ux / 2] & ~(0x0F << shift)) | ((index & 0x0F) << shift));
      } else {
        const int shift = 7 - int(ux & 7);
        row[ux / 8] = std::uint8_t((row[ux / 8] & ~(1 << shift)) | ((index & 1) << shift));
      }
      return;
    }
  }
}

void RasterToRGB(const TBitmap& raster, std::vector<TColor>& out) {
  const int w = raster.Width(), h = raster.Height();
  out.resize(std::size_t(w) * std::size_t(h));
  TColor* dst = out.data();
  for (int y = 0; y < h; ++y) {
    // 24-bit rows are read straight from the bytes; other depths go through GetPixel pixel by
    // pixel.
    if (raster.BitsPerPixel() == 24) {
      const std::uint8_t* p = raster.ScanLine(y);
      for (int x = 0; x < w; ++x, p += 3) *dst++ = RGB(p[2], p[1], p[0]);
    } else {
      for (int x = 0; x < w; ++x) *dst++ = raster.GetPixel(x, y);
    }
  }
}

}  // namespace glintmend
