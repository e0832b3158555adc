/*
 * Serialises a raster as a BMP. LayoutFor decides the header kind, masks, colour-table length and
 * offsets; Headers turns that layout into the bytes before the first row; EncodeBmp hands the
 * headers and the bottom-up rows to a sink in batches of byte spans. WriteBmp sends those batches
 * to an output file as gathered writes and commits it. BmpHeaders is shared with the row writer,
 * so both produce the same header bytes.
 */
#include "core/bmp/BmpWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/pixels/LittleEndian.h"
#include "core/bmp/BmpFormat.h"

namespace glintmend {

namespace {

using namespace bmp;

// What goes into the file besides the rows.
struct TLayout {
  bool core = false;
  bool bitFields = false;
  std::size_t entries = 0;  // colour-table entries
  // Offset of the first pixel byte, which is also the total length of the header bytes.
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
    // Example: an 8-bit raster with a 16-colour palette writes 16 entries under an info header,
    // but all 256 under a core header, which has no count field. An empty palette writes the full
    // 256.
    l.entries = l.core || palette == 0 ? full : std::min(palette, full);
  } else {
    // Deeper rasters keep a table only under an info header, capped at the same count the reader
    // keeps.
    l.entries = l.core ? 0 : std::min(palette, kMaxDeepPaletteEntries);
  }
  const std::uint32_t header = l.core ? kCoreHeaderSize : kInfoHeaderSize;
  const std::uint32_t table = std::uint32_t(l.entries) * (l.core ? 3 : 4);
  // Example: info header, 8 bits, 256 entries gives 14 + 40 + 1024 = 1078.
  l.offBits = std::uint32_t(kFileHeaderSize) + header + (l.bitFields ? std::uint32_t(kMaskBytes) : 0) + table;
  // Below 2 GiB: the raster could not have been made otherwise.
  l.imageSize = std::uint32_t(TBitmap::StrideFor(width, bpp) * std::size_t(height));
  return l;
}

std::vector<std::uint8_t> Headers(const TBitmap& r, int width, int height, const TLayout& l) {
  std::vector<std::uint8_t> b;
  b.reserve(l.offBits);
  b.push_back('B');
  b.push_back('M');
  // The file-size field is the headers plus the image bytes.
  AppendLE32(b, l.offBits + l.imageSize);
  AppendLE32(b, 0);  // two reserved words
  AppendLE32(b, l.offBits);
  if (l.core) {
    AppendLE32(b, kCoreHeaderSize);
    AppendLE16(b, std::uint32_t(width));
    AppendLE16(b, std::uint32_t(height));
    AppendLE16(b, 1);
    AppendLE16(b, std::uint32_t(r.BitsPerPixel()));
  } else {
    AppendLE32(b, kInfoHeaderSize);
    AppendLE32(b, std::uint32_t(width));
    AppendLE32(b, std::uint32_t(height));
    AppendLE16(b, 1);
    AppendLE16(b, std::uint32_t(r.BitsPerPixel()));
    AppendLE32(b, l.bitFields ? kBiBitFields : kBiRgb);
    AppendLE32(b, l.imageSize);
    AppendLE32(b, std::uint32_t(r.XPelsPerMeter));
    AppendLE32(b, std::uint32_t(r.YPelsPerMeter));
    AppendLE32(b, std::uint32_t(l.entries));
    AppendLE32(b, 0);  // important colours
  }
  if (l.bitFields) {
    TChannelMasks m = r.Masks();
    // When all three stored masks are zero, the raster's effective masks are written instead.
    if ((m.red | m.green | m.blue) == 0) m = r.EffectiveMasks();
    AppendLE32(b, m.red);
    AppendLE32(b, m.green);
    AppendLE32(b, m.blue);
  }
  const std::vector<TColor>& palette = r.Palette();
  for (std::size_t i = 0; i < l.entries; ++i) {
    // Entries beyond the palette are written as black. This covers a core header at 8 bits or
    // less, or an empty palette.
    const TColor c = i < palette.size() ? palette[i] : 0;
    b.push_back(GetBValue(c));
    b.push_back(GetGValue(c));
    b.push_back(GetRValue(c));
    if (!l.core) b.push_back(0);
  }
  return b;
}

}  // namespace

std::vector<std::uint8_t> BmpHeaders(const TBitmap& format, int width, int height) {
  return Headers(format, width, height, LayoutFor(format, width, height));
}

void EncodeBmp(const TBitmap& raster, const TByteSink& sink) {
  // An empty raster writes nothing at all, not even headers.
  if (raster.Empty()) return;
  const std::vector<std::uint8_t> headers = BmpHeaders(raster, raster.Width(), raster.Height());
  // Rows bottom-up, each as its pixel bytes and, where the stride asks for
  // it, zero bytes: the raster's own padding is not trusted to be zero.
  static constexpr std::uint8_t kZeros[4] = {};
  const std::size_t used = TBitmap::UsedBytesFor(raster.Width(), raster.BitsPerPixel());
  // The padding is the stride beyond the pixel bytes. With BMP rows aligned to four bytes it is at
  // most three zeros, which fits in kZeros.
  const std::span<const std::uint8_t> padding(kZeros, raster.Stride() - used);
  constexpr std::size_t kPiecesPerCall = 1024;
  std::vector<std::span<const std::uint8_t>> pieces;
  pieces.reserve(kPiecesPerCall);
  pieces.emplace_back(headers);
  for (int y = raster.Height() - 1; y >= 0; --y) {
    pieces.emplace_back(raster.ScanLine(y), used);
    if (!padding.empty()) pieces.push_back(padding);
    // Flushes before the batch could exceed kPiecesPerCall, leaving room for the next row's two
    // pieces. The spans point into headers and the raster, which both outlive every sink call.
    if (pieces.size() + 2 > kPiecesPerCall) {
      sink(pieces);
      pieces.clear();
    }
  }
  if (!pieces.empty()) sink(pieces);
}

void WriteBmp(const TBitmap& raster, TOutputFile& file) {
  std::vector<struct iovec> batch;
  // batch is reused across sink calls. The data pointers are cast to non-const only because iovec
  // has no const form; the gathered write only reads through them.
  EncodeBmp(raster, [&](TBytePieces pieces) {
    batch.clear();
    for (const auto& piece : pieces)
      batch.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
    file.WriteGather(batch.data(), batch.size());
  });
  // Reached only after every piece has been written: an exception from a write skips the commit.
  file.Commit();
}

void WriteBmp(const TBitmap& raster, const std::string& path) {
  // Replace targets the given path itself, whereas the row writer creates a new output from a
  // candidate name.
  TOutputFile file = TOutputFile::Replace(path);
  WriteBmp(raster, file);
}

}  // namespace glintmend
