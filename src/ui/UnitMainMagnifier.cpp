// The magnifiers before and after the repair, and picking the spot.
#include <QCursor>

#include "core/Errors.h"
#include "ui/Magnifier.h"
#include "ui/UnitMain.h"

namespace glintmend {

namespace {

// A picture that has no raster (an icon, a metafile) cannot be magnified;
// that is told once for the picture shown, not at every paint, since
// closing the message box paints the boxes again.
template <class Paint>
void ReportingConvertErrorOnce(const TGraphic*& shownFor, const TGraphic* picture, Paint&& paint) {
  try {
    paint();
  } catch (const EConvertError&) {
    if (shownFor == picture) return;
    shownFor = picture;
    throw;
  }
}

}  // namespace

void TFormMain::PaintBoxAPaint(QPainter& canvas) {
  if (!FPreviewBitmap) return;
  TGraphic* picture = ImageA->Graphic();
  ReportingConvertErrorOnce(FConvertErrorShownFor, picture, [&] {
    canvas.drawImage(0, 0,
                     MagnifierBeforeImage(picture, *FPreviewBitmap, UpDownX->Position(),
                                          UpDownY->Position(), UpDownW->Position(),
                                          PaintBoxA->size()));
  });
}

void TFormMain::PaintBoxBPaint(QPainter& canvas) {
  if (!FWorkBitmap) return;
  TGraphic* picture = ImageA->Graphic();
  ReportingConvertErrorOnce(FConvertErrorShownFor, picture, [&] {
    canvas.drawImage(0, 0,
                     MagnifierAfterImage(picture, *FWorkBitmap, UpDownX->Position(),
                                         UpDownY->Position(), UpDownW->Position(),
                                         PaintBoxB->size()));
  });
}

void TFormMain::ImageAClick() {
  if (BatchRunning()) return;  // X and Y stay as the batch read them
  // Where the pointer is now, the release point, in picture pixels: the
  // view shows the picture unscaled from its origin and moves as the box
  // scrolls.
  const QPoint at = ImageA->mapFromGlobal(QCursor::pos());
  UpDownX->SetPosition(at.x());
  UpDownY->SetPosition(at.y());
  PaintBoxA->update();
  PaintBoxB->update();
}

void TFormMain::LabelEditXChange() {
  PaintBoxA->update();
  PaintBoxB->update();
}

}  // namespace glintmend
