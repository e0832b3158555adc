#pragma once
// Little-endian fields: the headers of the file formats we read and write
// (BMP, icon, metafile) and the 16- and 32-bit pixels of a raster.
#include <cstdint>
#include <vector>

namespace glintmend {

inline std::uint16_t ReadLE16(const std::uint8_t* p) noexcept { return std::uint16_t(p[0] | p[1] << 8); }

inline std::uint32_t ReadLE32(const std::uint8_t* p) noexcept {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

inline void WriteLE16(std::uint8_t* p, std::uint32_t value) noexcept {
  p[0] = std::uint8_t(value);
  p[1] = std::uint8_t(value >> 8);
}

inline void WriteLE32(std::uint8_t* p, std::uint32_t value) noexcept {
  WriteLE16(p, value & 0xFFFF);
  WriteLE16(p + 2, value >> 16);
}

inline void AppendLE16(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  bytes.push_back(std::uint8_t(value));
  bytes.push_back(std::uint8_t(value >> 8));
}

inline void AppendLE32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  AppendLE16(bytes, value & 0xFFFF);
  AppendLE16(bytes, value >> 16);
}

}  // namespace glintmend
