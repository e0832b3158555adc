#pragma once
#include <cstdint>
#include <optional>

namespace glintmend {

// The window bounds a settings file gives. A bound it does not give (no key,
// or no valid integer) is none, and is never applied: the window keeps what
// the window system chose.
struct TWindowBounds {
  std::optional<std::int32_t> Left, Top, Width, Height;
  bool Any() const noexcept { return Left || Top || Width || Height; }
  bool AnyPosition() const noexcept { return Left || Top; }
};

// A rectangle in screen pixels.
struct TScreenRect {
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TScreenRect&) const = default;
};

// Where the window goes for the bounds given: they replace the current
// ones; the size is then kept at least at the layout's minimum and at most
// at the available area's, and the position keeps the whole rectangle within
// the available area (its top-left corner first, should the minimum exceed
// the area).
TScreenRect PlaceWithin(const TWindowBounds& given, const TScreenRect& current,
                        const TScreenRect& available, std::int32_t minimumWidth,
                        std::int32_t minimumHeight);

}  // namespace glintmend
