#include "core/bmp/BmpReader.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "core/base/Errors.h"
#include "core/pixels/LittleEndian.h"
#include "core/bmp/BmpFormat.h"
#include "core/pixels/PixelLimit.h"

namespace glintmend {

namespace {

using namespace bmp;

// The fields of either header kind, widened to one form.
struct THeader {
  std::uint32_t size = 0;
  bool core = false;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: rows stored top-down
  std::uint16_t planes = 0;
  std::uint16_t bitsPerPixel = 0;
  std::uint32_t compression = kBiRgb;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t colorsUsed = 0;
};

class TBmpParser {
 public:
  TBmpParser(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Every check comes before `out` is touched; then it is filled in place,
  // reusing its memory.
  void Parse(TBitmap& out) {
    ReadHeaders();
    std::size_t tableStart = kFileHeaderSize + header_.size;
    TChannelMasks masks;
    if (header_.compression == kBiBitFields) {
      tableStart = std::max(tableStart, kMasksOffset + kMaskBytes);
      if (tableStart > size_) throw EReadError();
      const std::uint8_t* m = data_ + kMasksOffset;
      masks = {ReadLE32(m), ReadLE32(m + 4), ReadLE32(m + 8)};
    }
    std::vector<TColor> palette = ReadColorTable(tableStart);
    const bool runLengths = header_.compression == kBiRle8 || header_.compression == kBiRle4;
    TBitmap::CheckSize(Width(), Height(), runLengths ? 24 : header_.bitsPerPixel);

    out.ResetKeepingMemory();
    out.XPelsPerMeter = header_.xPelsPerMeter;
    out.YPelsPerMeter = header_.yPelsPerMeter;
    out.HeaderKind = header_.core ? THeaderKind::Core : THeaderKind::Info;
    if (header_.compression == kBiBitFields) out.SetBitFields(masks);
    const std::size_t pixelStart = PixelStart(tableStart);
    const std::size_t available = pixelStart < size_ ? size_ - pixelStart : 0;
    const std::uint8_t* pixels = data_ + std::min(pixelStart, size_);
    if (runLengths) {
      ExpandRunLengths(pixels, available, palette, out);
    } else {
      out.SetPalette(std::move(palette));
      CopyRows(pixels, available, out);
    }
  }

 private:
  void ReadHeaders() {
    // A short text file is not a bitmap either; only a file that starts
    // like one can end too early.
    if (data_[0] != 'B' || (size_ > 1 && data_[1] != 'M')) throw EInvalidGraphic::InvalidBitmap();
    if (size_ < kFileHeaderSize + 4) throw EReadError();
    offBits_ = ReadLE32(data_ + 10);
    const std::uint8_t* h = data_ + kFileHeaderSize;
    header_.size = ReadLE32(h);
    header_.core = header_.size == kCoreHeaderSize;
    if (!header_.core && header_.size < kInfoHeaderSize) throw EInvalidGraphic::InvalidBitmap();
    if (header_.size > size_ - kFileHeaderSize) throw EReadError();

    if (header_.core) {
      header_.width = ReadLE16(h + 4);
      header_.height = ReadLE16(h + 6);
      header_.planes = ReadLE16(h + 8);
      header_.bitsPerPixel = ReadLE16(h + 10);
    } else {
      header_.width = std::int32_t(ReadLE32(h + 4));
      header_.height = std::int32_t(ReadLE32(h + 8));
      header_.planes = ReadLE16(h + 12);
      header_.bitsPerPixel = ReadLE16(h + 14);
      header_.compression = ReadLE32(h + 16);
      header_.xPelsPerMeter = std::int32_t(ReadLE32(h + 24));
      header_.yPelsPerMeter = std::int32_t(ReadLE32(h + 28));
      header_.colorsUsed = ReadLE32(h + 32);
    }

    if (header_.planes != 1) throw EInvalidGraphic::InvalidBitmap();
    const int bpp = header_.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
      throw EInvalidGraphic::InvalidBitmap();
    if (header_.width < 0 || header_.height == INT32_MIN) throw EInvalidGraphic::InvalidBitmap();
    // The raster the file describes could not be made: as when memory runs out.
    if (ExceedsPixelLimit(std::uint64_t(header_.width), std::uint64_t(Height()))) throw EOSError(ENOMEM);
    // Run-length data exist only bottom-up; bit fields only for direct
    // colour (OS/2 reuses the value 3 for a 1-bit Huffman code).
    switch (header_.compression) {
      case kBiRgb: break;
      case kBiRle8: if (bpp != 8 || header_.height < 0) throw EInvalidGraphic::InvalidBitmap(); break;
      case kBiRle4: if (bpp != 4 || header_.height < 0) throw EInvalidGraphic::InvalidBitmap(); break;
      case kBiBitFields: if (bpp != 16 && bpp != 32) throw EInvalidGraphic::InvalidBitmap(); break;
      default: throw EInvalidGraphic::InvalidBitmap();  // JPEG, PNG, ...
    }
  }

  // Entries the file declares: a core header has no count field, so its
  // table runs up to the pixel offset.
  std::size_t DeclaredEntries(std::size_t tableStart) const {
    const int bpp = header_.bitsPerPixel;
    const std::size_t full = bpp <= 8 ? std::size_t(1) << bpp : 0;
    if (header_.core) {
      if (bpp > 8) return 0;
      if (offBits_ <= tableStart) return full;
      return std::min(full, (offBits_ - tableStart) / 3);
    }
    return header_.colorsUsed == 0 ? full : header_.colorsUsed;
  }

  std::vector<TColor> ReadColorTable(std::size_t tableStart) {
    const std::size_t entrySize = header_.core ? 3 : 4;
    const std::size_t declared = DeclaredEntries(tableStart);
    if (declared > (size_ - tableStart) / entrySize) throw EReadError();
    tableEnd_ = tableStart + declared * entrySize;
    const int bpp = header_.bitsPerPixel;
    const std::size_t kept =
        std::min(declared, bpp <= 8 ? std::size_t(1) << bpp : kMaxDeepPaletteEntries);
    std::vector<TColor> palette(kept);
    const std::uint8_t* p = data_ + tableStart;
    for (std::size_t i = 0; i < kept; ++i, p += entrySize) palette[i] = RGB(p[2], p[1], p[0]);
    return palette;
  }

  // The pixel offset when it points past the headers; otherwise (0 or
  // inside the headers) the pixels follow the colour table.
  std::size_t PixelStart(std::size_t tableStart) const {
    return offBits_ >= tableStart ? std::size_t(offBits_) : tableEnd_;
  }

  int Width() const noexcept { return int(header_.width); }
  int Height() const noexcept { return int(header_.height < 0 ? -header_.height : header_.height); }

  void CopyRows(const std::uint8_t* pixels, std::size_t available, TBitmap& raster) const {
    const int width = Width(), height = Height();
    const int bpp = header_.bitsPerPixel;
    if (width == 0 || height == 0) {
      raster.SetSize(0, 0, bpp);
      return;
    }
    const std::size_t stride = TBitmap::StrideFor(width, bpp);
    const std::size_t used = TBitmap::UsedBytesFor(width, bpp);
    // Rows the file holds in full need no zeroing first.
    const bool complete = available >= used && (available - used) / stride >= std::size_t(height - 1);
    raster.SetSize(width, height, bpp, complete ? TBitmap::TInit::Uninitialized : TBitmap::TInit::Zeroed);
    const bool topDown = header_.height < 0;
    for (int i = 0; i < height; ++i) {
      const std::size_t offset = std::size_t(i) * stride;
      if (offset >= available) break;
      const int y = topDown ? i : height - 1 - i;
      std::memcpy(raster.MutableScanLine(y), pixels + offset, std::min(used, available - offset));
    }
  }

  // RLE8/RLE4 into 24 bits. Pixels the data never reach stay black; runs
  // and deltas that leave the raster are clipped, never wrapped.
  void ExpandRunLengths(const std::uint8_t* p, std::size_t available,
                        const std::vector<TColor>& palette, TBitmap& raster) const {
    const int width = Width(), height = Height();
    raster.SetSize(width, height, 24, TBitmap::TInit::Zeroed);
    if (raster.Empty()) return;
    std::array<std::array<std::uint8_t, 3>, 256> bgr{};
    for (std::size_t i = 0; i < palette.size() && i < bgr.size(); ++i)
      bgr[i] = {GetBValue(palette[i]), GetGValue(palette[i]), GetRValue(palette[i])};

    const bool four = header_.compression == kBiRle4;
    const std::uint8_t* const end = p + available;
    int x = 0;    // may reach width, never more
    int row = 0;  // counted from the bottom
    std::uint8_t* line = raster.MutableScanLine(height - 1);
    auto put = [&](int at, unsigned index) { std::memcpy(line + std::size_t(at) * 3, bgr[index].data(), 3); };
    auto skip = [&](int columns, int rows) {
      x = int(std::min<long>(width, long(x) + columns));
      row += rows;
      if (row < height) line = raster.MutableScanLine(height - 1 - row);
    };

    while (end - p >= 2 && row < height) {
      const unsigned count = p[0], code = p[1];
      p += 2;
      if (count > 0) {  // a run of one index (RLE4: two alternating)
        const int n = std::min(int(count), width - x);
        for (int i = 0; i < n; ++i) put(x + i, four ? ((i & 1) ? code & 0x0F : code >> 4) : code);
        skip(int(count), 0);
        continue;
      }
      switch (code) {
        case 0:  // end of line
          x = 0;
          skip(0, 1);
          break;
        case 1:  // end of bitmap
          return;
        case 2:  // delta
          if (end - p < 2) return;
          skip(p[0], p[1]);
          p += 2;
          break;
        default: {  // `code` literal indices, padded to 16 bits
          const std::size_t bytes = four ? (code + 1) / 2 : code;
          const std::size_t present = std::min<std::size_t>(bytes, std::size_t(end - p));
          const int literals = four ? int(std::min<std::size_t>(code, present * 2)) : int(present);
          const int n = std::min(literals, width - x);
          for (int i = 0; i < n; ++i) put(x + i, four ? ((i & 1) ? p[i / 2] & 0x0F : p[i / 2] >> 4) : p[i]);
          skip(int(code), 0);
          p += std::min<std::size_t>((bytes + 1) & ~std::size_t(1), std::size_t(end - p));
          break;
        }
      }
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::uint32_t offBits_ = 0;
  THeader header_;
  std::size_t tableEnd_ = 0;
};

}  // namespace

void ReadBmp(const std::uint8_t* data, std::size_t size, TBitmap& out) {
  if (size == 0) {
    out = TBitmap();
    return;
  }
  TBmpParser(data, size).Parse(out);
}

}  // namespace glintmend
