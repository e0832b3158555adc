/*
 * Does the zoom arithmetic for the image views: stepping through kZoomSteps with a small
 * tolerance, the fit zoom, and converting between picture and view pixels for a given shown size.
 */
#include "ui/ZoomScale.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace glintmend {

namespace {

// Steps are compared with a little room, so that 1/3 computed twice is
// still the same step.
constexpr double kSame = 1e-9;

}  // namespace

double ZoomStepIn(double zoom) noexcept {
  for (double step : kZoomSteps)
    if (step > zoom + kSame) return step;
  // A zoom at or above the last step is kept: 10 stays 10, and 8 stays 8.
  return std::max(zoom, kZoomSteps[std::size(kZoomSteps) - 1]);
}

double ZoomStepOut(double zoom) noexcept {
  for (auto step = std::rbegin(kZoomSteps); step != std::rend(kZoomSteps); ++step)
    if (*step < zoom - kSame) return *step;
  return std::min(zoom, kZoomSteps[0]);
}

double FitZoom(int width, int height, int roomWidth, int roomHeight) noexcept {
  if (width <= 0 || height <= 0) return 1.0;
  // Room below 1 counts as 1, so the zoom stays positive; 640 x 480 into 320 x 480 gives min(0.5,
  // 1) = 0.5.
  const double zoom = std::min(double(std::max(roomWidth, 1)) / width, double(std::max(roomHeight, 1)) / height);
  return std::min(zoom, kZoomSteps[std::size(kZoomSteps) - 1]);
}

int ZoomedSide(int side, double zoom) noexcept {
  if (side <= 0) return 0;
  return std::max(1, int(std::lround(side * zoom)));
}

int PictureCoordinate(int viewPixel, int side, int shownSide) noexcept {
  if (side <= 0 || shownSide <= 0 || side == shownSide) return viewPixel;
  // Samples at the view pixel's centre: 640 shown as 320, view pixel 10 gives floor(10.5 * 2) =
  // 21.
  return int(std::floor((viewPixel + 0.5) * side / shownSide));
}

int ViewCoordinate(int pixel, int side, int shownSide) noexcept {
  if (side <= 0 || shownSide <= 0 || side == shownSide) return pixel;
  // The first v with floor((v + 0.5) * side / shownSide) >= pixel.
  return int(std::ceil(double(pixel) * shownSide / side - 0.5));
}

}  // namespace glintmend
