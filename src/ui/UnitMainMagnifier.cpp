// The magnifiers before and after the repair, and picking the spot.
#include <QCursor>

#include "ui/Magnifier.h"
#include "ui/SpotMarker.h"
#include "ui/UnitMain.h"

namespace glintmend {

void TFormMain::PaintBoxAPaint(QPainter& canvas) {
  PaintMagnifier(canvas, FPreviewBitmap.get(), MagnifierBeforeImage, PaintBoxA->size());
}

void TFormMain::PaintBoxBPaint(QPainter& canvas) {
  PaintMagnifier(canvas, FWorkBitmap.get(), MagnifierAfterImage, PaintBoxB->size());
}

// A picture that has no raster (an icon, a metafile) cannot be magnified,
// and a JPEG picture may fail to decode here: the source view's paint
// errors report that once for the picture shown, after the paint.
void TFormMain::PaintMagnifier(QPainter& canvas, TBitmap* raster, TMagnifierImage image, QSize box) {
  if (!raster) return;  // FormCreate failed before making the rasters
  ImageA->PaintErrors().Run([&] {
    canvas.drawImage(0, 0, image(ImageA->Graphic(), *raster, UpDownX->Position(), UpDownY->Position(),
                                 UpDownW->Position(), box));
  });
}

void TFormMain::ImageAClick() {
  if (BatchRunning()) return;  // X and Y stay as the batch read them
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

void TFormMain::ImageAPaintOver(QPainter& canvas) {
  if (!ImageA->Graphic()) return;
  PaintSpotMarker(canvas, SpotMarkerIn(*ImageA, UpDownX->Position(), UpDownY->Position(), UpDownW->Position()));
}

}  // namespace glintmend
