#pragma once
#include <QImage>
#include <QSize>

#include <cstdint>
#include <span>

#include "core/graphic/Graphic.h"
#include "core/pixels/Raster.h"
#include "core/repair/SpotRepair.h"

namespace glintmend {

// What a magnifier box shows, as an image of the box's size to draw at its
// top-left corner: transparent where nothing is drawn, so that the box's
// background shows there. `picture` is the source view's graphic (null for
// none); it is copied into the raster given, as every paint does.
// A picture without a raster of its own fails with EConvertError.
using TMagnifierImage = QImage (*)(TGraphic* picture, TBitmap& raster, std::int16_t X, std::int16_t Y,
                                   std::int16_t W, QSize box);
QImage MagnifierBeforeImage(TGraphic* picture, TBitmap& preview, std::int16_t X, std::int16_t Y,
                            std::int16_t W, QSize box);
QImage MagnifierAfterImage(TGraphic* picture, TBitmap& work, std::int16_t X, std::int16_t Y,
                           std::int16_t W, QSize box);
// The square around (X, Y) of a band of picture rows whose first row is
// picture row `bandTop`, enlarged as the magnifiers do.
QImage MagnifierBandImage(const TBitmap& band, int bandTop, std::int16_t X, std::int16_t Y, QSize box);
// The after-magnifier of a spot list (PaintMagnifierAfterSpots).
QImage MagnifierAfterSpotsImage(TGraphic* picture, TBitmap& work, std::int16_t X, std::int16_t Y,
                                std::span<const TSpot> spots, QSize box);

}  // namespace glintmend
