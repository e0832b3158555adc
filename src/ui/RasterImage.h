#pragma once
#include <QImage>

#include "core/Graphic.h"
#include "core/Raster.h"

namespace glintmend {

// The raster's pixels as a Qt image of the same size, for drawing.
QImage RasterToQImage(const TBitmap& raster);

// What a view draws for a graphic: its pixels (a JPEG picture decodes on
// first use, and its decoding error leaves here once); kinds without pixels
// of their own draw as a neutral placeholder of their size.
QImage GraphicToQImage(TGraphic& graphic);

}  // namespace glintmend
