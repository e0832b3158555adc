/*
 * Paints nothing unless OnPaint is set; otherwise it hands the handler a painter on the box.
 */
#include "ui/PaintBox.h"

namespace glintmend {

void TPaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter canvas(this);
  OnPaint(canvas);
}

}  // namespace glintmend
