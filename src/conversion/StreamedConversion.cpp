#include "conversion/StreamedConversion.h"

#include "core/bmp/BmpRowWriter.h"
#include "core/FileIO.h"
#include "core/jpeg/JpegImage.h"
#include "core/jpeg/JpegRowEncoder.h"
#include "core/OutputFile.h"
#include "core/OutputNames.h"
#include "core/Picture.h"

namespace glintmend {

bool StreamsFrom(const std::string& source) {
  const TGraphicKind* kind = FindGraphicKind(source);
  return kind && dynamic_cast<TJPEGImage*>(kind->create().get()) != nullptr;
}

std::exception_ptr EncodeRepairedJpeg(const std::string& source, std::span<const TSpot> spots,
                                      int quality, TStreamBuffers& buffers, TByteBuffer& encoded,
                                      const std::function<void()>& checkpoint) {
  ReadWholeFile(source, buffers.source);
  TJpegRowEncoder encoder(quality, encoded);
  return StreamJpegRepair(buffers.source.data(), buffers.source.size(), spots, encoder, buffers.rows,
                          checkpoint);
}

void SaveJpegOutput(const std::string& source, const TByteBuffer& encoded,
                    std::exception_ptr encodeError, TBatchObserver& observer) {
  std::string outputPath = MakeJpgSaveName(source);
  try {
    if (encodeError) std::rethrow_exception(encodeError);
    // Created only now, exclusively: a name taken meanwhile is passed by for
    // the next one.
    TOutputFile file = TOutputFile::CreateNew(outputPath);
    outputPath = file.Path();
    file.Write(encoded.data(), encoded.size());
    file.Commit();
  } catch (const std::exception& error) {
    observer.JpgSaveError(outputPath, error);
    return;
  }
  observer.Written(outputPath);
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
