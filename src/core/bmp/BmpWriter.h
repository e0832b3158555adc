#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/files/OutputFile.h"
#include "core/pixels/Raster.h"

namespace glintmend {

// Receives a file's bytes in order, a few pieces at a time; the pieces stay
// valid for the call only.
using TBytePieces = std::span<const std::span<const std::uint8_t>>;
using TByteSink = std::function<void(TBytePieces pieces)>;

// The bytes of an uncompressed BMP file holding the raster: 14-byte file
// header and 40-byte info header (a raster read from a core-header file
// gets its 12-byte header and 3-byte table entries back), the masks of a
// bit-field raster, the colour table, then the rows bottom-up, each padded
// with zeros to 4 bytes. Resolution comes from the raster. The rows are
// handed out where the raster holds them, not copied.
//
// An empty raster gives no bytes at all: the file a 0-byte BMP is read
// from, just as an empty JPEG stream is.
//
// Palettes are written as they are (at most 2^bpp, or 256 entries for a
// deeper raster) with that count in the colours-used field; a palette
// raster without palette gets 2^bpp black entries, which is what its pixels
// show. A core header has no count field, so its table always has 2^bpp
// entries, missing ones black.
void EncodeBmp(const TBitmap& raster, const TByteSink& sink);

// What EncodeBmp puts before the rows of a raster of width x height pixels
// in the storage format of `format` (depth, palette, masks, resolution,
// header kind; its own size does not matter).
std::vector<std::uint8_t> BmpHeaders(const TBitmap& format, int width, int height);

// Writes EncodeBmp's bytes to the file and commits it. EWriteError when they
// cannot all be written, EFCreateError when a replacing file cannot take
// its place; either way nothing is left of it.
void WriteBmp(const TBitmap& raster, TOutputFile& file);

// The same into a file that replaces whatever is at path once complete
// (TOutputFile::Replace): an existing file gives way, a symbolic link there
// is replaced, never written through.
void WriteBmp(const TBitmap& raster, const std::string& path);

}  // namespace glintmend
