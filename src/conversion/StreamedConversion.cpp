#include "conversion/StreamedConversion.h"

#include <cstring>

#include "core/bmp/BmpRowWriter.h"
#include "core/files/FileIO.h"
#include "core/jpeg/JpegRowEncoder.h"
#include "core/files/OutputNames.h"

namespace glintmend {

namespace {

// Gathers streamed rows into a raster.
class TRasterRows final : public TRowSink {
 public:
  explicit TRasterRows(TBitmap& raster) : raster_(raster) {}
  void Start(const TBitmap& format, int width, int height) override {
    raster_.ResetKeepingMemory();
    raster_.SetPalette(format.Palette());
    raster_.SetSize(width, height, format.BitsPerPixel(), TBitmap::TInit::Uninitialized);
  }
  void Rows(const TBitmap& rows, int first, int count) override {
    for (int i = 0; i < count; ++i, ++next_)
      std::memcpy(raster_.MutableScanLine(next_), rows.ScanLine(first + i), raster_.Stride());
  }
  void Finish() override {}

 private:
  TBitmap& raster_;
  int next_ = 0;
};

}  // namespace

std::exception_ptr EncodeRepairedJpeg(const std::string& source, std::span<const TSpot> spots,
                                      int quality, TStreamBuffers& buffers, TByteBuffer& encoded,
                                      const std::function<void()>& checkpoint) {
  ReadWholeFile(source, buffers.source);
  TJpegRowEncoder encoder(quality, encoded);
  return StreamJpegRepair(buffers.source.data(), buffers.source.size(), spots, encoder, buffers.rows,
                          checkpoint);
}

void LoadRepairedJpeg(const std::string& source, std::span<const TSpot> spots, TStreamBuffers& buffers,
                      TBitmap& raster, const std::function<void()>& checkpoint) {
  ReadWholeFile(source, buffers.source);
  TRasterRows rows(raster);
  // Gathering rows cannot fail once the raster is made: an error is the
  // raster's own (EOSError).
  if (const std::exception_ptr error =
          StreamJpegRepair(buffers.source.data(), buffers.source.size(), spots, rows, buffers.rows, checkpoint))
    std::rethrow_exception(error);
}

void StreamJpegToBmp(const std::string& source, std::span<const TSpot> spots, TStreamBuffers& buffers,
                     TBatchObserver& observer) {
  ReadWholeFile(source, buffers.source);
  TBmpRowWriter writer(MakeBmpSaveName(source));
  const std::exception_ptr writeError =
      StreamJpegRepair(buffers.source.data(), buffers.source.size(), spots, writer, buffers.rows);
  if (writeError) std::rethrow_exception(writeError);
  observer.Written(writer.Path());
}

}  // namespace glintmend
