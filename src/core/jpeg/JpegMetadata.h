#pragma once
// Carrying a source JPEG's metadata (Exif, ICC profile, XMP, comments) over
// to a JPEG encoded afresh from its pixels.
#include <cstdint>
#include <span>
#include <vector>

namespace glintmend {

// `encoded` with the source's APP1 to APP13 and APP15 segments and its COM
// segments inserted after its JFIF segment (after SOI when it has none),
// in the source's order. APP0 (JFIF/JFXX) stays the encoder's own, and
// APP14 (Adobe) is left out: its transform flag would make decoders read
// the new YCbCr data as something else. A source that is no JPEG, or
// whose segments end early, gives what it holds whole.
std::vector<std::uint8_t> WithJpegMetadata(std::span<const std::uint8_t> encoded,
                                           std::span<const std::uint8_t> source);

}  // namespace glintmend
