/*
 * Checks that decoding a band of rows from a losslessly repaired JPEG gives the same pixels as
 * decoding the whole repaired file, for 24-bit and 8-bit photos, and that a truncated file throws.
 */
#include "core/jpeg/lossless/JpegRepairPreview.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/base/Errors.h"
#include "core/jpeg/JpegDecoder.h"
#include "core/jpeg/lossless/JpegLosslessRepair.h"
#include "support/JpegEncoding.h"

namespace glintmend {
namespace {

// A 96x72 synthetic photo encoded at quality 90, with one white pixel at 40,30; the 8-bit version
// gets a 256-grey palette before sizing.
std::vector<std::uint8_t> Photo(int bitsPerPixel) {
  TBitmap raster;
  if (bitsPerPixel == 8) {
    std::vector<TColor> greys;
    for (int i = 0; i < 256; ++i) greys.push_back(RGB(i, i, i));
    raster.SetPalette(greys);
  }
  raster.SetSize(96, 72, bitsPerPixel);
  for (int y = 0; y < 72; ++y)
    for (int x = 0; x < 96; ++x)
      raster.SetPixel(x, y, x == 40 && y == 30 ? RGB(255, 255, 255) : RGB(x * 2, y * 3, (x + y) % 200));
  const std::string jpeg = testing::EncodedAt(raster, 90);
  return {jpeg.begin(), jpeg.end()};
}

// The band equals those rows of the repaired file decoded whole.
TEST(JpegRepairPreview, BandIsTheRepairedFileDecoded) {
  const std::vector<TSpot> spots{{40, 30, 3}, {90, 70, 5}};
  for (int bits : {24, 8}) {
    const std::vector<std::uint8_t> jpeg = Photo(bits);
    TBitmap whole;
    const std::vector<std::uint8_t> repaired = RepairJpegLosslessly(jpeg, spots);
    DecodeJpeg(repaired.data(), repaired.size(), whole);
    struct Band { int top, bottom, first, rows; };
    // The bands are clipped to the picture: -10..10 yields rows 0..9, so 10 rows, and 60..80
    // yields rows 60..71, so 12 rows.
    for (const Band b : {Band{20, 40, 20, 20}, Band{-10, 10, 0, 10}, Band{60, 80, 60, 12}}) {
      TBitmap band;
      DecodeLosslessRepairBand(jpeg, spots, b.top, b.bottom, band);
      ASSERT_EQ(band.Height(), b.rows);
      ASSERT_EQ(band.Width(), 96);
      for (int y = 0; y < b.rows; ++y)
        for (int x = 0; x < 96; ++x)
          ASSERT_EQ(band.GetPixel(x, y), whole.GetPixel(x, b.first + y)) << bits << " bits, " << x << "," << y;
    }
  }
  TBitmap band;
  std::vector<std::uint8_t> cut = Photo(24);
  // Only 100 bytes are kept, so the file ends long before its image data does.
  cut.resize(100);
  EXPECT_ANY_THROW(DecodeLosslessRepairBand(cut, spots, 0, 10, band));
}

}  // namespace
}  // namespace glintmend
