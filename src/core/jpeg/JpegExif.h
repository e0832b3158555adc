#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace glintmend {

// The exposure time in seconds that a JPEG file's Exif data give
// (ExposureTime, or else the APEX ShutterSpeedValue), read from the APP1
// segment before the first scan. nullopt when the file has none, or when
// the markers or the Exif structure are damaged: every offset is checked
// against the segment before it is followed.
std::optional<double> ReadJpegExposureTime(const std::uint8_t* data, std::size_t size);

}  // namespace glintmend
