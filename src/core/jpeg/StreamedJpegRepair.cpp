/*
 * Decodes the JPEG row by row and hands rows to the sink in order: unrepaired stretches go through
 * a strip of up to kStripRows rows, and each spot band is decoded whole into its own buffer,
 * repaired, then passed on. `y` marks the first row not yet decoded, so bands and strips follow
 * one another without gaps. Decoder errors propagate; sink errors are caught and returned.
 */
#include "core/jpeg/StreamedJpegRepair.h"

#include <algorithm>

#include "core/jpeg/JpegRowDecoder.h"
#include "core/repair/SpotBands.h"

namespace glintmend {

namespace {

// Rows decoded and encoded at a time: one iMCU row of a 2x2 sampled file,
// about 200 KB of a 12-megapixel photo, so that they stay in cache.
constexpr int kStripRows = 16;

// Reallocates only when the shape changes, so buffers reused across files keep their memory.
void Reshape(TBitmap& rows, const TJpegRowDecoder& decoder, int height) {
  if (rows.Width() != decoder.Width() || rows.Height() != height ||
      rows.BitsPerPixel() != decoder.BitsPerPixel())
    rows.SetSize(decoder.Width(), height, decoder.BitsPerPixel(), TBitmap::TInit::Uninitialized);
  rows.SetPalette(decoder.Palette());
}

}  // namespace

std::exception_ptr StreamJpegRepair(const std::uint8_t* data, std::size_t size,
                                    std::span<const TSpot> spots, TRowSink& sink,
                                    TRowBuffers& buffers,
                                    const std::function<void()>& checkpoint) {
  TJpegRowDecoder decoder(data, size);
  const int width = decoder.Width(), height = decoder.Height();
  TBitmap& strip = buffers.strip;
  Reshape(strip, decoder, std::min(kStripRows, height));

  std::exception_ptr sinkError;
  // After the sink's first throw, later sink steps are skipped while decoding goes on.
  auto guarded = [&sinkError](auto&& step) {
    if (sinkError) return;
    try {
      step();
    } catch (...) {
      sinkError = std::current_exception();
    }
  };
  auto decodeInto = [&](TBitmap& rows, int count) {
    if (checkpoint) checkpoint();
    buffers.pointers.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) buffers.pointers[std::size_t(i)] = rows.MutableScanLine(i);
    decoder.ReadRows(buffers.pointers.data(), count);
  };

  guarded([&] { sink.Start(strip, width, height); });
  int y = 0;
  auto passOn = [&](int end) {
    while (y < end) {
      // A 40-row gap is decoded as 16, 16, then 8 rows.
      const int n = std::min(kStripRows, end - y);
      decodeInto(strip, n);
      guarded([&] { sink.Rows(strip, 0, n); });
      y += n;
    }
  };
  for (const TSpotBand& band : SpotBands(spots, height)) {
    passOn(band.top);
    const int rows = band.bottom - band.top + 1;
    Reshape(buffers.band, decoder, rows);
    decodeInto(buffers.band, rows);
    // Repair is skipped once the sink has failed, since nothing more is passed on.
    if (!sinkError) RepairBand(buffers.band, band);
    guarded([&] { sink.Rows(buffers.band, 0, rows); });
    y = band.bottom + 1;
  }
  passOn(height);
  guarded([&] { sink.Finish(); });
  return sinkError;
}

}  // namespace glintmend
