#pragma once
// A decompressor reading a file from memory, its header read: where the
// tests and fuzz targets of the JPEG code start.
#include <cstdint>
#include <span>

#include "core/base/Errors.h"
#include "core/jpeg/JpegLibrary.h"

namespace glintmend::testing {

// Points `d` at `file`, which must outlive it, and reads the header (the
// tables up to the first scan); EJPEG when it does not read. Set up the
// error manager's callbacks before, if any.
inline void OpenJpeg(TJpegDecompressor& d, std::span<const std::uint8_t> file) { ReadJpegHeaderFrom(d, file); }

// The same, giving libjpeg's message code instead, 0 when it read.
inline int TryOpenJpeg(TJpegDecompressor& d, std::span<const std::uint8_t> file) {
  try {
    ReadJpegHeaderFrom(d, file);
    return 0;
  } catch (const EJPEG& e) {
    return e.Code();
  }
}

}  // namespace glintmend::testing
