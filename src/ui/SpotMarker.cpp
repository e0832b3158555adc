/*
 * Turns a spot's image coordinates into view pixels for a marker and draws it: SpotMarkerIn picks
 * an outline or a cross from the view's current mapping, and PaintSpotMarker draws that choice, so
 * markers must be recomputed whenever the view changes.
 */
#include "ui/SpotMarker.h"

#include <QPen>

#include "ui/ImageView.h"

namespace glintmend {

TSpotMarker SpotMarkerIn(const TImageView& view, int x, int y, int w) {
  // For w = 5, half is 2, so the square covers x - 2 to x + 2.
  const int half = w / 2;
  // The view pixels showing the square run from `first` to `last` - 1.
  const QPoint first = view.ViewPoint({x - half, y - half});
  const QPoint last = view.ViewPoint({x + half + 1, y + half + 1});
  TSpotMarker marker;
  // Starting one pixel up and left of `first` and ending at `last` puts the outline just outside
  // the shown pixels on every side.
  marker.outline = QRect(first - QPoint(1, 1), last);
  const QPoint centreFirst = view.ViewPoint({x, y}), centreLast = view.ViewPoint({x + 1, y + 1});
  // At 400 %, with the centre pixel shown on view pixels 40 to 43, this gives 41; max keeps the
  // centre at `first` when the zoom shows the pixel on fewer than one view pixel.
  marker.centre = QPoint((centreFirst.x() + std::max(centreFirst.x(), centreLast.x() - 1)) / 2,
                         (centreFirst.y() + std::max(centreFirst.y(), centreLast.y() - 1)) / 2);
  marker.cross = marker.outline.width() < TSpotMarker::kMinOutlineSide ||
                 marker.outline.height() < TSpotMarker::kMinOutlineSide;
  return marker;
}

namespace {

// A line of single pixels from a to b (both included, on one row or
// column): white under black dashes, or solid.
void Line(QPainter& painter, QPoint a, QPoint b, TMarkerStyle style) {
  if (style == TMarkerStyle::Listed) {
    painter.setPen(QPen(QColor::fromRgb(kListedMarkerColor), 0));
    painter.drawLine(a, b);
    return;
  }
  QPen white(Qt::white, 0);
  painter.setPen(white);
  painter.drawLine(a, b);
  QPen black(Qt::black, 0, Qt::CustomDashLine);
  // Solid white first, then black dashes of 3 on and 3 off, so the gaps show white.
  black.setDashPattern({3, 3});
  painter.setPen(black);
  painter.drawLine(a, b);
}

}  // namespace

void PaintSpotMarker(QPainter& painter, const TSpotMarker& marker, TMarkerStyle style) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (marker.cross) {
    const int from = TSpotMarker::kCrossGap, to = TSpotMarker::kCrossGap + TSpotMarker::kCrossArm - 1;
    const QPoint c = marker.centre;
    Line(painter, c + QPoint(-to, 0), c + QPoint(-from, 0), style);
    Line(painter, c + QPoint(from, 0), c + QPoint(to, 0), style);
    Line(painter, c + QPoint(0, -to), c + QPoint(0, -from), style);
    Line(painter, c + QPoint(0, from), c + QPoint(0, to), style);
  } else {
    const QRect r = marker.outline;
    Line(painter, r.topLeft(), r.topRight(), style);
    Line(painter, r.topRight(), r.bottomRight(), style);
    Line(painter, r.bottomRight(), r.bottomLeft(), style);
    Line(painter, r.bottomLeft(), r.topLeft(), style);
  }
  painter.restore();
}

void PaintSpotMarkers(QPainter& painter, const TImageView& view, std::span<const TSpot> listed,
                      const TSpot& current) {
  // The listed spot equal to the current one is skipped, so it is drawn only once, in the current
  // style.
  for (const TSpot& s : listed)
    if (s != current) PaintSpotMarker(painter, SpotMarkerIn(view, s.X, s.Y, s.W), TMarkerStyle::Listed);
  PaintSpotMarker(painter, SpotMarkerIn(view, current.X, current.Y, current.W));
}

}  // namespace glintmend
