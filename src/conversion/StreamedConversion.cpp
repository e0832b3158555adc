/*
 * Streams a JPEG source through decoding and spot repair, either into an in-memory JPEG encoding
 * or into an unnamed BMP file, reusing the batch's buffers from file to file.
 */
#include "conversion/StreamedConversion.h"

#include <cstring>

#include "core/bmp/BmpRowWriter.h"
#include "core/files/FileIO.h"
#include "core/jpeg/JpegRowEncoder.h"

namespace glintmend {

std::exception_ptr EncodeRepairedJpeg(const std::string& source, std::span<const TSpot> spots,
                                      int quality, TStreamBuffers& buffers, TByteBuffer& encoded,
                                      const std::function<void()>& checkpoint) {
  ReadWholeFile(source, buffers.source);
  TJpegRowEncoder encoder(quality, encoded);
  return StreamJpegRepair(buffers.source.data(), buffers.source.size(), spots, encoder, buffers.rows,
                          checkpoint);
}

TOutputFile StreamJpegToBmp(const std::string& source, std::span<const TSpot> spots, const std::string& candidate,
                            TStreamBuffers& buffers, const std::function<void()>& checkpoint) {
  ReadWholeFile(source, buffers.source);
  TBmpRowWriter writer(candidate, false);
  const std::exception_ptr writeError =
      StreamJpegRepair(buffers.source.data(), buffers.source.size(), spots, writer, buffers.rows, checkpoint);
  // Decoding errors have already left StreamJpegRepair, so the writer's error is thrown only after
  // them, in the order a whole-raster conversion would give.
  if (writeError) std::rethrow_exception(writeError);
  return writer.TakeFile();
}

}  // namespace glintmend
