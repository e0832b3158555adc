#include "ui/PaintBox.h"

#include "ui/ErrorDisplay.h"

namespace glintmend {

void TPaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  TPaintScope painting;
  QPainter canvas(this);
  Guard([&] { OnPaint(canvas); });
}

}  // namespace glintmend
