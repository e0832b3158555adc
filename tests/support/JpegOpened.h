#pragma once
// A decompressor reading a file from memory, its header read: where the
// tests and fuzz targets of the JPEG code start.
#include <cstdint>
#include <span>

#include "core/jpeg/JpegLibrary.h"

namespace glintmend::testing {

// Points `d` at `file`, which must outlive it, and reads the header (the
// tables up to the first scan). Returns libjpeg's message code, 0 when it
// read. Set up the error manager's callbacks before, if any.
inline int TryOpenJpeg(TJpegDecompressor& d, std::span<const std::uint8_t> file) {
  j_decompress_ptr cinfo = &d.cinfo;
  const std::uint8_t* data = file.data();
  const unsigned long size = static_cast<unsigned long>(file.size());
  return d.Try([cinfo, data, size] {
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
  });
}

// The same, EJPEG when the header does not read.
inline void OpenJpeg(TJpegDecompressor& d, std::span<const std::uint8_t> file) {
  if (TryOpenJpeg(d, file)) d.ThrowError();
}

}  // namespace glintmend::testing
