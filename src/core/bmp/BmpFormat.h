#pragma once
// The on-disk layout of a BMP file, shared by the reader and the writer.
#include <cstddef>
#include <cstdint>

namespace glintmend::bmp {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// Bit-field masks (red, green, blue) sit right after the 40-byte part of
// the info header: in the longer headers they are its next fields, after a
// 40-byte header they follow it. Either way at the same file offset.
constexpr std::size_t kMasksOffset = kFileHeaderSize + kInfoHeaderSize;
constexpr std::size_t kMaskBytes = 12;
// Colour-table entries a raster deeper than 8 bits keeps at most.
constexpr std::size_t kMaxDeepPaletteEntries = 256;

enum TCompression : std::uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3 };

}  // namespace glintmend::bmp
