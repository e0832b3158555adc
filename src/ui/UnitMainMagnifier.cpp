// The magnifiers before and after the repair, and picking the spot.
#include <QCursor>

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

void TFormMain::PaintBoxBPaint(QPainter& canvas) {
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
