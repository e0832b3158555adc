#pragma once
// The little-endian fields of the file formats we read and write (BMP,
// icon, metafile headers).
#include <cstdint>
#include <vector>

namespace glintmend {

inline std::uint16_t ReadLE16(const std::uint8_t* p) noexcept { return std::uint16_t(p[0] | p[1] << 8); }

inline std::uint32_t ReadLE32(const std::uint8_t* p) noexcept {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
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
