#pragma once
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <span>

#include "core/repair/SpotRepair.h"

namespace glintmend {

class TImageView;

// Where the source view marks the spot: a 1-pixel outline just outside the
// view pixels that show the repaired square (side 2 x (W div 2) + 1,
// centred on X, Y), or, where that outline would be under 5 view pixels, a
// small cross around the view pixel of the centre, which stays clear.
struct TSpotMarker {
  bool cross = false;
  QRect outline;  // the outline's pixels are its edges, right and bottom included
  QPoint centre;  // the view pixel showing the centre of pixel X, Y

  static constexpr int kMinOutlineSide = 5;
  static constexpr int kCrossGap = 2;  // from the centre to an arm's first pixel
  static constexpr int kCrossArm = 4;  // pixels in each arm
};

// The marker for the spot at x, y of size w as `view` shows it now.
TSpotMarker SpotMarkerIn(const TImageView& view, int x, int y, int w);

// How a marker is drawn: the current spot in dashes of black and white, so
// that it shows on light and dark pictures alike; a listed spot in a solid
// line of kListedMarkerColor.
enum class TMarkerStyle { Current, Listed };
inline constexpr QRgb kListedMarkerColor = 0xFFFF8000;

void PaintSpotMarker(QPainter& painter, const TSpotMarker& marker, TMarkerStyle style = TMarkerStyle::Current);

// Every listed spot, then the current one (X, Y, W) over them.
void PaintSpotMarkers(QPainter& painter, const TImageView& view, std::span<const TSpot> listed,
                      const TSpot& current);

}  // namespace glintmend
