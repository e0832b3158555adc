/*
 * Shows the pixels the lossless repair would produce for a band of rows. The whole file is
 * repaired first and then decoded from the top, because rows can only be read in order. Rows above
 * the band are read into a scratch row and dropped. The band is clamped to the picture, and bottom
 * is never above top, so top 50 with bottom 20 gives an empty band.
 */
#include "core/jpeg/lossless/JpegRepairPreview.h"

#include <algorithm>
#include <vector>

#include "core/jpeg/JpegRowDecoder.h"
#include "core/jpeg/lossless/JpegLosslessRepair.h"

namespace glintmend {

void DecodeLosslessRepairBand(std::span<const std::uint8_t> jpeg, std::span<const TSpot> spots, int top, int bottom,
                              TBitmap& band) {
  const std::vector<std::uint8_t> repaired = RepairJpegLosslessly(jpeg, spots);
  TJpegRowDecoder decoder(repaired.data(), repaired.size());
  top = std::clamp(top, 0, decoder.Height());
  bottom = std::clamp(bottom, top, decoder.Height());
  band.Clear();
  if (!decoder.Palette().empty()) band.SetPalette(decoder.Palette());
  band.SetSize(decoder.Width(), bottom - top, decoder.BitsPerPixel());
  // The rows above the band are decoded and let go: a JPEG decodes top down.
  std::vector<std::uint8_t> above(TBitmap::StrideFor(decoder.Width(), decoder.BitsPerPixel()));
  for (int y = 0; y < bottom; ++y) {
    std::uint8_t* row = y < top ? above.data() : band.MutableScanLine(y - top);
    decoder.ReadRows(&row, 1);
  }
}

}  // namespace glintmend
