// The magnifiers before and after the repair, and picking the spot.
#include "ui/UnitMain.h"

namespace glintmend {

void TFormMain::PaintBoxAPaint(QPainter&) {}

void TFormMain::PaintBoxBPaint(QPainter&) {}

void TFormMain::ImageAClick() {}

void TFormMain::LabelEditXChange() {
  PaintBoxA->update();
  PaintBoxB->update();
}

}  // namespace glintmend
