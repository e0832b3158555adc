#pragma once
#include <cstdint>

namespace glintmend {

// 0x00BBGGRR for a colour; negative values are not colours.
using TColor = std::int32_t;

// What a read outside a raster yields.
inline constexpr TColor clInvalid = -1;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clGray = 0x808080;

// Negative values stand for system colours; the only one that reaches us is
// -1, whose index names no system colour, so every negative value is black.
constexpr TColor ColorToRGB(TColor c) noexcept { return c < 0 ? 0 : c; }

constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr std::uint8_t GetRValue(TColor c) noexcept { return std::uint8_t(c); }
constexpr std::uint8_t GetGValue(TColor c) noexcept { return std::uint8_t(c >> 8); }
constexpr std::uint8_t GetBValue(TColor c) noexcept { return std::uint8_t(c >> 16); }

}  // namespace glintmend
