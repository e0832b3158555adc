/*
 * Adapts the core magnifier painters to Qt: each function makes a transparent premultiplied ARGB
 * image of the box's size, lets a core painter draw into its pixels through a pixel view, and
 * returns the image.
 */
#include "ui/Magnifier.h"

#include "core/repair/Magnifier.h"

namespace glintmend {

namespace {

QImage TransparentImage(QSize box) {
  QImage image(box, QImage::Format_ARGB32_Premultiplied);
  // Pixels the painter leaves alone stay transparent, so the box's background shows through them.
  image.fill(Qt::transparent);
  return image;
}

// Opaque 0xAARRGGBB pixels are the same premultiplied or not.
TPixelView ViewOf(QImage& image) {
  // The row stride is passed in pixels, derived from Qt's bytes per scan line.
  return {reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
          std::size_t(image.bytesPerLine()) / sizeof(std::uint32_t)};
}

}  // namespace

QImage MagnifierBeforeImage(TGraphic* picture, TBitmap& preview, std::int16_t X, std::int16_t Y,
                            std::int16_t W, QSize box) {
  QImage image = TransparentImage(box);
  PaintMagnifierBefore(picture, preview, X, Y, W, ViewOf(image));
  return image;
}

QImage MagnifierAfterImage(TGraphic* picture, TBitmap& work, std::int16_t X, std::int16_t Y,
                           std::int16_t W, QSize box) {
  QImage image = TransparentImage(box);
  PaintMagnifierAfter(picture, work, X, Y, W, ViewOf(image));
  return image;
}

QImage MagnifierBandImage(const TBitmap& band, int bandTop, std::int16_t X, std::int16_t Y, QSize box) {
  QImage image = TransparentImage(box);
  // The band holds only some rows, so Y is made relative to its first row: Y 120 in a band
  // starting at row 100 reads band row 20.
  DrawMagnifiedSquare(band, X, Y - bandTop, ViewOf(image));
  return image;
}

QImage MagnifierAfterSpotsImage(TGraphic* picture, TBitmap& work, std::int16_t X, std::int16_t Y,
                                std::span<const TSpot> spots, QSize box) {
  QImage image = TransparentImage(box);
  PaintMagnifierAfterSpots(picture, work, X, Y, spots, ViewOf(image));
  return image;
}

}  // namespace glintmend
