#pragma once
// Small BMP files built in code, field by field, for the reader and writer
// tests.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/pixels/Color.h"
#include "core/pixels/LittleEndian.h"

namespace glintmend::test {

// A field of a file's bytes; a field past the end fails the test.
inline std::uint32_t GetU32(const std::vector<std::uint8_t>& b, std::size_t at) {
  b.at(at + 3);
  return ReadLE32(b.data() + at);
}
inline std::uint16_t GetU16(const std::vector<std::uint8_t>& b, std::size_t at) {
  b.at(at + 1);
  return ReadLE16(b.data() + at);
}

// The fields of a BMP file to make; tests name only those they set.
struct TBmpFields {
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
  std::vector<std::uint32_t> masks = {};
  std::vector<TColor> table = {};  // B, G, R (, 0) per entry
  std::optional<std::uint32_t> offBits = {};  // default: right after the table
  std::vector<std::uint8_t> pixels = {};
};

inline std::vector<std::uint8_t> MakeBmp(const TBmpFields& s) {
  std::vector<std::uint8_t> header;
  AppendLE32(header, s.headerSize);
  if (s.headerSize == 12) {
    AppendLE16(header, std::uint32_t(s.width));
    AppendLE16(header, std::uint32_t(s.height));
    AppendLE16(header, s.planes);
    AppendLE16(header, s.bitsPerPixel);
  } else {
    AppendLE32(header, std::uint32_t(s.width));
    AppendLE32(header, std::uint32_t(s.height));
    AppendLE16(header, s.planes);
    AppendLE16(header, s.bitsPerPixel);
    AppendLE32(header, s.compression);
    AppendLE32(header, 0);  // image size
    AppendLE32(header, std::uint32_t(s.xPelsPerMeter));
    AppendLE32(header, std::uint32_t(s.yPelsPerMeter));
    AppendLE32(header, s.colorsUsed);
    AppendLE32(header, 0);
    header.resize(s.headerSize < 40 ? 40 : s.headerSize, 0);
  }
  std::vector<std::uint8_t> masks;
  for (std::uint32_t m : s.masks) AppendLE32(masks, m);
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
  AppendLE32(file, std::uint32_t(14 + header.size() + s.pixels.size()));
  AppendLE32(file, 0);
  AppendLE32(file, offBits);
  file.insert(file.end(), header.begin(), header.end());
  file.resize(std::max<std::size_t>(file.size(), offBits), 0);
  file.insert(file.end(), s.pixels.begin(), s.pixels.end());
  return file;
}

}  // namespace glintmend::test
