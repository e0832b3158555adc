#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/pixels/Color.h"

struct jpeg_decompress_struct;

namespace glintmend {

template <class TCodecStruct>
class TJpegCodec;
using TJpegDecompressor = TJpegCodec<jpeg_decompress_struct>;

// Reads the markers up to the first scan into d, with libjpeg's working
// memory limited. EJPEG on a libjpeg error, and with libjpeg's "image too
// big" code for a size beyond the pixel limit.
void ReadJpegMarkers(TJpegDecompressor& d, const std::uint8_t* data, std::size_t size);

// Decodes a JPEG file top-down, a few rows at a time, with the picture's
// settings: full size, the floating-point IDCT, fancy upsampling and block
// smoothing. Colour (YCbCr, RGB, and CMYK/YCCK turned into RGB) gives rows
// of blue, green, red bytes; greyscale gives indices into libjpeg's one-pass
// map of 236 greys, dithered by Floyd-Steinberg. Warnings are ignored; data
// that end early end the image. Whether the rows are taken all at once or a
// few at a time, they are the same bytes.
class TJpegRowDecoder {
 public:
  // Reads the header and starts decompressing. EJPEG on a libjpeg error;
  // EOSError (ENOMEM) when the decoded image could not be held as a raster,
  // before libjpeg allocates anything for it.
  TJpegRowDecoder(const std::uint8_t* data, std::size_t size);
  TJpegRowDecoder(const TJpegRowDecoder&) = delete;
  TJpegRowDecoder& operator=(const TJpegRowDecoder&) = delete;
  ~TJpegRowDecoder();

  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  int BitsPerPixel() const noexcept { return bitsPerPixel_; }  // 24 or 8
  // The greys of an 8-bit result; empty for colour.
  const std::vector<TColor>& Palette() const noexcept { return palette_; }
  // Rows decoded so far: the next row's index.
  int NextRow() const noexcept;

  // Decodes the next `count` rows into rows[0..count). EJPEG on a libjpeg
  // error; NextRow() then tells how many rows were complete before it.
  void ReadRows(std::uint8_t* const* rows, int count);

 private:
  std::unique_ptr<TJpegDecompressor> d_;
  struct TScanLimit;
  std::unique_ptr<TScanLimit> scanLimit_;
  int width_ = 0;
  int height_ = 0;
  int bitsPerPixel_ = 24;
  bool cmyk_ = false;
  std::vector<TColor> palette_;
  std::vector<std::uint8_t> cmykRow_;
};

}  // namespace glintmend
