#include "core/jpeg/JpegEncoder.h"

#include "core/jpeg/JpegRowEncoder.h"

namespace glintmend {

void EncodeJpeg(const TBitmap& raster, int quality, std::vector<std::uint8_t>& out) {
  out.clear();
  if (raster.Empty()) return;
  TJpegRowEncoder encoder(quality, out);
  encoder.Start(raster, raster.Width(), raster.Height());
  encoder.Rows(raster, 0, raster.Height());
  encoder.Finish();
}

}  // namespace glintmend
