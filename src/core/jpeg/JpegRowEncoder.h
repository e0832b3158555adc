#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/pixels/ByteBuffer.h"
#include "core/pixels/Raster.h"
#include "core/pixels/RowSink.h"

struct jpeg_compress_struct;

namespace glintmend {

template <class TCodecStruct>
class TJpegCodec;
using TJpegCompressor = TJpegCodec<jpeg_compress_struct>;

// Encodes an image handed over a few rows at a time, top-down, into a
// baseline JFIF stream: 3 components YCbCr from the rows' colours (palette
// colours for a palette format, the fourth byte of a 32-bit format
// dropped), libjpeg's defaults with the given quality (1..100, forced
// baseline) and the floating-point DCT, all tables written. However the
// rows are split, the stream is the same bytes.
//
// The stream goes into `out` (a vector, or a byte buffer, which is not
// zeroed first), which keeps its capacity from one image to the next. Every step fails with EJPEG on a libjpeg error, and out is then
// empty.
class TJpegRowEncoder final : public TRowSink {
 public:
  TJpegRowEncoder(int quality, std::vector<std::uint8_t>& out);
  TJpegRowEncoder(int quality, TByteBuffer& out);
  TJpegRowEncoder(const TJpegRowEncoder&) = delete;
  TJpegRowEncoder& operator=(const TJpegRowEncoder&) = delete;
  ~TJpegRowEncoder() override;

  void Start(const TBitmap& format, int width, int height) override;
  void Rows(const TBitmap& rows, int first, int count) override;
  // Ends the stream: out holds it, SOI to EOI.
  void Finish() override;

 private:
  // Empties out, then EJPEG for libjpeg's last error, or for a code of our
  // own when one is given.
  [[noreturn]] void Fail(int ownCode = 0);

  struct TDestination;
  std::unique_ptr<TDestination> destination_;
  std::unique_ptr<TJpegCompressor> c_;
  int quality_;
  bool direct_ = false;  // rows go to libjpeg as they are
  std::array<std::uint8_t, 3 * 256> lut_{};
  std::vector<std::uint8_t*> rowPointers_;
  std::vector<std::uint8_t> converted_;
};

}  // namespace glintmend
