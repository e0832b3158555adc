/*
 * Turns a core raster or graphic into a QImage for the views: 24-bit rasters are copied row by
 * row, other depths go through RasterToRGB, and icons and metafiles take their own paths.
 */
#include "ui/RasterImage.h"

#include <cstring>
#include <vector>

#include "core/graphic/IconGraphic.h"
#include "core/graphic/MetafileGraphic.h"

namespace glintmend {

QImage RasterToQImage(const TBitmap& raster) {
  const int w = raster.Width(), h = raster.Height();
  if (raster.Empty()) return QImage();
  // A 24-bit row is three bytes per pixel, laid out as Format_BGR888, so each row is copied as is
  // and then converted to RGB32.
  if (raster.BitsPerPixel() == 24) {
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), raster.ScanLine(y), std::size_t(w) * 3);
    return image.convertToFormat(QImage::Format_RGB32);
  }
  std::vector<TColor> pixels;
  RasterToRGB(raster, pixels);
  QImage image(w, h, QImage::Format_RGB32);
  const TColor* src = pixels.data();
  for (int y = 0; y < h; ++y) {
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x, ++src) {
      // Every colour goes through ColorToRGB before its channels are split into a qRgb.
      const TColor c = ColorToRGB(*src);
      dst[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    }
  }
  return image;
}

QImage GraphicToQImage(TGraphic& graphic) {
  if (graphic.Empty()) return QImage();
  if (auto* icon = dynamic_cast<TIcon*>(&graphic)) {
    const auto& data = icon->Data();
    // An icon is read from its own data by Qt's ICO reader; if that fails, it falls through to the
    // placeholder.
    QImage image = QImage::fromData(QByteArrayView(data.data(), qsizetype(data.size())), "ICO");
    if (!image.isNull()) return image;
  }
  // An icon Qt could not read, or any metafile, becomes a light grey box of the graphic's size.
  if (dynamic_cast<TIcon*>(&graphic) || dynamic_cast<TMetafile*>(&graphic)) {
    QImage placeholder(graphic.Width(), graphic.Height(), QImage::Format_RGB32);
    placeholder.fill(QColor(0xC0, 0xC0, 0xC0));
    return placeholder;
  }
  // Every other graphic is drawn from its raster.
  return RasterToQImage(graphic.Raster());
}

}  // namespace glintmend
