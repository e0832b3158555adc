#pragma once

namespace glintmend {

// The zoom of the image views: 1 shows a picture pixel as a screen pixel.
// The steps run from 12.5 % to 800 %; fitting a picture to its view may
// go below them.
inline constexpr double kZoomSteps[] = {0.125, 1.0 / 6, 0.25, 1.0 / 3, 0.5, 2.0 / 3, 1.0,
                                        2.0,   3.0,     4.0,  6.0,     8.0};

// The next step above (below) `zoom`; the last (first) step stays.
double ZoomStepIn(double zoom) noexcept;
double ZoomStepOut(double zoom) noexcept;

// The largest zoom at which a picture of width x height fits into
// roomWidth x roomHeight, at most the last step; 1 for an empty picture.
double FitZoom(int width, int height, int roomWidth, int roomHeight) noexcept;

// The side on screen of `side` picture pixels at `zoom`: at least 1 when
// there is a picture pixel at all.
int ZoomedSide(int side, double zoom) noexcept;

// The picture pixel under a view pixel (the one under its centre), when
// `side` picture pixels are shown as `shownSide` view pixels. Outside the
// view the same scale goes on.
int PictureCoordinate(int viewPixel, int side, int shownSide) noexcept;

// The first view pixel that shows picture pixel `pixel` (the first one
// past the picture for pixel == side).
int ViewCoordinate(int pixel, int side, int shownSide) noexcept;

}  // namespace glintmend
