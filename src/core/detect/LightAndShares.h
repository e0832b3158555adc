#pragma once
#include <cstdint>

namespace glintmend {

// Two rows of B, G, R bytes (an odd height's last row given twice) as the
// values the evidence is measured on: each pixel's light, R + 2G + B, into
// `light0` and `light1`, and each 2 x 2's blue and red (4B or 4R less the
// light of its four pixels) as shares of its light, into `blue` and `red`,
// (width + 1) / 2 of each (an odd width's last column taken twice).
void LightAndShares(const std::uint8_t* top, const std::uint8_t* bottom, int width, std::int16_t* light0,
                    std::int16_t* light1, std::int16_t* blue, std::int16_t* red);

// The same in plain arithmetic on any processor: what the wide lanes are
// held to, value for value.
void LightAndSharesPlain(const std::uint8_t* top, const std::uint8_t* bottom, int width, std::int16_t* light0,
                         std::int16_t* light1, std::int16_t* blue, std::int16_t* red);

}  // namespace glintmend
