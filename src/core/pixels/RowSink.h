#pragma once
#include "core/pixels/Raster.h"

namespace glintmend {

// Takes an image's rows top-down, a few at a time, as a decoder makes them:
// an encoder or a file writer that never needs the whole raster.
class TRowSink {
 public:
  virtual ~TRowSink() = default;
  // Before the first row: the image's size and its rows' storage format
  // (depth, palette, masks of `format`; its own size does not matter).
  virtual void Start(const TBitmap& format, int width, int height) = 0;
  // Rows first .. first + count - 1 of `rows` (the image's width and
  // format) are the image's next rows.
  virtual void Rows(const TBitmap& rows, int first, int count) = 0;
  // After the last row.
  virtual void Finish() = 0;
};

}  // namespace glintmend
