#pragma once
#include <cstdint>
#include <string>

namespace glintmend::testing {

// An APP1 Exif segment whose Exif directory holds ExposureTime
// numerator/denominator, in either byte order.
inline std::string ExifExposureSegment(std::uint32_t numerator, std::uint32_t denominator,
                                       bool bigEndian = false) {
  std::string tiff;
  auto u16 = [&](std::uint16_t v) {
    tiff += bigEndian ? char(v >> 8) : char(v & 0xFF);
    tiff += bigEndian ? char(v & 0xFF) : char(v >> 8);
  };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) tiff += char(v >> (bigEndian ? 24 - 8 * i : 8 * i));
  };
  tiff += bigEndian ? "MM" : "II";
  u16(42);
  u32(8);
  // IFD0 at 8: one entry pointing to the Exif directory at 26.
  u16(1);
  u16(0x8769), u16(4), u32(1), u32(26);
  u32(0);
  // Exif directory at 26: ExposureTime, a rational at 44.
  u16(1);
  u16(0x829A), u16(5), u32(1), u32(44);
  u32(0);
  u32(numerator), u32(denominator);
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  const std::size_t length = payload.size() + 2;
  return std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
}

// A JPEG file's bytes with a segment put right after its start marker.
inline std::string WithSegment(const std::string& jpeg, const std::string& segment) {
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

}  // namespace glintmend::testing
