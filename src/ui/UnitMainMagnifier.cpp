// The magnifiers before and after the repair, and picking the spot.
#include <QCursor>

#include <algorithm>
#include <vector>

#include "core/jpeg/JpegImage.h"
#include "core/jpeg/lossless/JpegRepairPreview.h"
#include "core/repair/Magnifier.h"
#include "ui/Magnifier.h"
#include "ui/UnitMain.h"

namespace glintmend {

namespace {

// A picture that has no raster (an icon, a metafile) cannot be magnified,
// and a JPEG picture may fail to decode here: the source view's paint
// errors report that once for the picture shown, after the paint.
void PaintMagnifier(QPainter& canvas, TImageView& source, TBitmap* raster, TMagnifierImage image,
                    const TParameterWidgets& parameters, QSize box) {
  if (!raster) return;  // FormCreate failed before making the rasters
  source.PaintErrors().Run([&] {
    canvas.drawImage(0, 0, image(source.Graphic(), *raster, parameters.UpDownX->Position(),
                                 parameters.UpDownY->Position(), parameters.UpDownW->Position(), box));
  });
}

}  // namespace

void TFormMain::PaintBoxAPaint(QPainter& canvas) {
  PaintMagnifier(canvas, *ImageA, FPreviewBitmap.get(), MagnifierBeforeImage, Parameters, PaintBoxA->size());
}

// What the conversions will write: with 無劣化 and a JPEG source, the
// decoded lossless repair; with a spot list, the repair of every listed
// spot; else the spot at X, Y, W.
void TFormMain::PaintBoxBPaint(QPainter& canvas) {
  if (!FAfterBitmap) return;  // FormCreate failed before making the rasters
  const std::vector<TSpot> listed = SpotsOf(SpotPanel->Spots());
  const std::int16_t x = UpDownX->Position(), y = UpDownY->Position();
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(ImageA->Graphic()); jpeg && Parameters.Lossless()) {
    const std::vector<TSpot> spots = listed.empty() ? std::vector<TSpot>{{x, y, UpDownW->Position()}} : listed;
    const int top = y - kMagnifierSourceSide / 2;
    try {
      if (FLosslessBand.data != &jpeg->Data() || FLosslessBand.spots != spots || FLosslessBand.top != top) {
        FLosslessBand = {};
        DecodeLosslessRepairBand(jpeg->Data(), spots, top, top + kMagnifierSourceSide, FLosslessBand.band);
        FLosslessBand.data = &jpeg->Data();
        FLosslessBand.spots = spots;
        FLosslessBand.top = top;
      }
      canvas.drawImage(0, 0, MagnifierBandImage(FLosslessBand.band, std::max(top, 0), x, y, PaintBoxB->size()));
      return;
    } catch (const std::exception&) {
      // A file the lossless repair refuses fails its conversion with the
      // reason; the magnifier shows the pixel repair meanwhile.
      FLosslessBand = {};
    }
  }
  if (!listed.empty()) {
    ImageA->PaintErrors().Run([&] {
      canvas.drawImage(0, 0, MagnifierAfterSpotsImage(ImageA->Graphic(), *FAfterBitmap, x, y, listed, PaintBoxB->size()));
    });
    return;
  }
  PaintMagnifier(canvas, *ImageA, FAfterBitmap.get(), MagnifierAfterImage, Parameters, PaintBoxB->size());
}

void TFormMain::ImageAClick() {
  // Where the pointer is now, the release point, in picture pixels: the
  // view shows the picture from its origin at its zoom and moves as the box
  // scrolls.
  const QPoint at = ImageA->PicturePoint(ImageA->mapFromGlobal(QCursor::pos()));
  UpDownX->SetPosition(at.x());
  UpDownY->SetPosition(at.y());
  RepaintMagnifiers();
}

void TFormMain::LabelEditXChange() {
  RepaintMagnifiers();
  ImageA->update();  // the marker follows X, Y and W
}

void TFormMain::RepaintMagnifiers() {
  PaintBoxA->update();
  PaintBoxB->update();
}

}  // namespace glintmend
