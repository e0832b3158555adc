/*
 * Computes where the window goes when settings give some of its bounds: given values replace the
 * current ones, the size is limited by the available area and then raised to the minimum, and the
 * position is clamped so the rectangle fits.
 */
#include "settings/WindowPlacement.h"

#include <algorithm>

namespace glintmend {

namespace {

// lo..hi, or lo when hi is below it; in 64 bits, so that no sum overflows.
std::int64_t Clamp(std::int64_t value, std::int64_t lo, std::int64_t hi) {
  // max is applied last, so lo wins whenever hi is below it.
  return std::max(lo, std::min(value, hi));
}

}  // namespace

TScreenRect PlaceWithin(const TWindowBounds& given, const TScreenRect& current,
                        const TScreenRect& available, std::int32_t minimumWidth,
                        std::int32_t minimumHeight) {
  // Available width 800, minimum 1000, given 1200: min gives 800 and max gives 1000, so the
  // minimum beats the area.
  const std::int64_t width =
      std::max<std::int64_t>(minimumWidth, std::min<std::int64_t>(given.Width.value_or(current.Width), available.Width));
  const std::int64_t height = std::max<std::int64_t>(
      minimumHeight, std::min<std::int64_t>(given.Height.value_or(current.Height), available.Height));
  // Continuing the example, hi is available.Left - 200, below lo, so left becomes available.Left
  // and the top-left corner stays on screen.
  const std::int64_t left = Clamp(given.Left.value_or(current.Left), available.Left,
                                  std::int64_t(available.Left) + available.Width - width);
  const std::int64_t top = Clamp(given.Top.value_or(current.Top), available.Top,
                                 std::int64_t(available.Top) + available.Height - height);
  return {std::int32_t(left), std::int32_t(top), std::int32_t(width), std::int32_t(height)};
}

}  // namespace glintmend
