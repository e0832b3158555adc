#pragma once
// Small BMP files built in code, field by field, for the reader and writer
// tests.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Color.h"

// Fixtures name only the fields they set; g++ 12 warns about the others
// even though designated initializers give them their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace glintmend::test {

inline void PutU16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
inline void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}
inline std::uint32_t GetU32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8 |
         std::uint32_t(b.at(at + 2)) << 16 | std::uint32_t(b.at(at + 3)) << 24;
}
inline std::uint16_t GetU16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint16_t(b.at(at) | b.at(at + 1) << 8);
}

struct TBmpSpec {
  std::uint32_t headerSize = 40;  // 12: core header
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t planes = 1;
  std::uint16_t bitsPerPixel = 24;
  std::uint32_t compression = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t colorsUsed = 0;
  // Red, green, blue masks at file offset 54: after a 40-byte header, inside
  // a longer one.
  std::vector<std::uint32_t> masks;
  std::vector<TColor> table;  // B, G, R (, 0) per entry
  std::optional<std::uint32_t> offBits;  // default: right after the table
  std::vector<std::uint8_t> pixels;
};

inline std::vector<std::uint8_t> MakeBmp(const TBmpSpec& s) {
  std::vector<std::uint8_t> header;
  PutU32(header, s.headerSize);
  if (s.headerSize == 12) {
    PutU16(header, std::uint32_t(s.width));
    PutU16(header, std::uint32_t(s.height));
    PutU16(header, s.planes);
    PutU16(header, s.bitsPerPixel);
  } else {
    PutU32(header, std::uint32_t(s.width));
    PutU32(header, std::uint32_t(s.height));
    PutU16(header, s.planes);
    PutU16(header, s.bitsPerPixel);
    PutU32(header, s.compression);
    PutU32(header, 0);  // image size
    PutU32(header, std::uint32_t(s.xPelsPerMeter));
    PutU32(header, std::uint32_t(s.yPelsPerMeter));
    PutU32(header, s.colorsUsed);
    PutU32(header, 0);
    header.resize(s.headerSize < 40 ? 40 : s.headerSize, 0);
  }
  std::vector<std::uint8_t> masks;
  for (std::uint32_t m : s.masks) PutU32(masks, m);
  if (s.headerSize >= 52)
    for (std::size_t i = 0; i < masks.size(); ++i) header.at(40 + i) = masks[i];
  else
    header.insert(header.end(), masks.begin(), masks.end());
  for (TColor c : s.table) {
    header.push_back(GetBValue(c));
    header.push_back(GetGValue(c));
    header.push_back(GetRValue(c));
    if (s.headerSize != 12) header.push_back(0);
  }
  std::vector<std::uint8_t> file{'B', 'M'};
  const std::uint32_t offBits = s.offBits.value_or(std::uint32_t(14 + header.size()));
  PutU32(file, std::uint32_t(14 + header.size() + s.pixels.size()));
  PutU32(file, 0);
  PutU32(file, offBits);
  file.insert(file.end(), header.begin(), header.end());
  file.resize(std::max<std::size_t>(file.size(), offBits), 0);
  file.insert(file.end(), s.pixels.begin(), s.pixels.end());
  return file;
}

}  // namespace glintmend::test
