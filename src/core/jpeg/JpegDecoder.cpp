#include "core/jpeg/JpegDecoder.h"

#include <cstring>
#include <exception>
#include <vector>

#include "core/base/Errors.h"
#include "core/jpeg/JpegLibrary.h"
#include "core/jpeg/JpegRowDecoder.h"

namespace glintmend {

TJpegHeader ReadJpegHeader(const std::uint8_t* data, std::size_t size) {
  TJpegDecompressor d;
  ReadJpegMarkers(d, data, size);
  return {int(d.cinfo.image_width), int(d.cinfo.image_height), d.cinfo.num_components == 1,
          d.cinfo.progressive_mode != FALSE};
}

void DecodeJpeg(const std::uint8_t* data, std::size_t size, TBitmap& raster) {
  raster.ResetKeepingMemory();
  TJpegRowDecoder decoder(data, size);
  const int height = decoder.Height();
  if (!decoder.Palette().empty()) raster.SetPalette(decoder.Palette());
  raster.SetSize(decoder.Width(), height, decoder.BitsPerPixel(), TBitmap::TInit::Uninitialized);
  std::vector<std::uint8_t*> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[std::size_t(y)] = raster.MutableScanLine(y);

  std::exception_ptr error;
  try {
    decoder.ReadRows(rows.data(), height);
  } catch (const EJPEG&) {
    error = std::current_exception();
  }
  // Rows never reached are black rather than whatever the memory held.
  for (std::size_t y = std::size_t(decoder.NextRow()); y < rows.size(); ++y)
    std::memset(rows[y], 0, raster.Stride());
  if (error) std::rethrow_exception(error);
  // What follows the last row (normally just EOI) is not read: the image is
  // complete, and a damaged tail must not cost the user the picture.
}

}  // namespace glintmend
