/*
 * Both overloads share one template body: it clears the buffer, returns early on an empty raster,
 * and otherwise streams every row through a row encoder.
 */
#include "core/jpeg/JpegEncoder.h"

#include "core/jpeg/JpegRowEncoder.h"

namespace glintmend {

namespace {

template <class Buffer>
void EncodeInto(const TBitmap& raster, int quality, Buffer& out) {
  out.clear();
  // An empty raster returns here, before any encoder is made.
  if (raster.Empty()) return;
  TJpegRowEncoder encoder(quality, out);
  encoder.Start(raster, raster.Width(), raster.Height());
  encoder.Rows(raster, 0, raster.Height());
  encoder.Finish();
}

}  // namespace

void EncodeJpeg(const TBitmap& raster, int quality, std::vector<std::uint8_t>& out) {
  EncodeInto(raster, quality, out);
}

void EncodeJpeg(const TBitmap& raster, int quality, TByteBuffer& out) { EncodeInto(raster, quality, out); }

}  // namespace glintmend
