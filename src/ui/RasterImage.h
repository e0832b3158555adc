#pragma once
#include <QImage>

#include "core/graphic/Graphic.h"
#include "core/pixels/Raster.h"

namespace glintmend {

// The raster's pixels as a Qt image of the same size, for drawing.
QImage RasterToQImage(const TBitmap& raster);

// What a view draws for a graphic: its pixels (a JPEG picture decodes on
// first use, and its decoding error leaves here once), an icon as Qt reads
// it; a metafile, or an icon Qt cannot read, draws as a neutral
// placeholder of its size.
QImage GraphicToQImage(TGraphic& graphic);

}  // namespace glintmend
