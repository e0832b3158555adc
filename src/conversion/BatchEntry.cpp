#include "conversion/BatchEntry.h"

#include "core/base/Errors.h"
#include "core/bmp/BmpWriter.h"
#include "core/files/FileIO.h"
#include "core/files/OutputFile.h"
#include "core/files/OutputNames.h"
#include "core/jpeg/JpegEncoder.h"
#include "core/jpeg/JpegMetadata.h"
#include "core/jpeg/lossless/JpegLosslessRepair.h"
#include "core/Picture.h"

namespace glintmend {

namespace {

// Writes a JPEG output under the next free name after `outputPath`, created
// only now and exclusively, so a name taken meanwhile is passed by. A
// failure is a JPEG save error: reported, and the batch goes on.
void SaveJpegOutput(std::string outputPath, std::span<const std::uint8_t> bytes, TBatchObserver& observer) {
  try {
    TOutputFile file = TOutputFile::CreateNew(outputPath);
    outputPath = file.Path();
    file.Write(bytes.data(), bytes.size());
    file.Commit();
  } catch (const std::exception& error) {
    observer.JpgSaveError(outputPath, error);
    return;
  }
  observer.Written(outputPath);
}

// Hands a kept error to a reporting function.
template <class Reporter>
void Report(std::exception_ptr error, Reporter&& report) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    report(e);
  }
}

// The source's own bytes repaired in their DCT data; a file the repair does
// not rewrite is a refusal. Reading the file fails as loading it would.
void PrepareLossless(const std::string& source, const TBatchParameters& parameters, TEntryBuffers& buffers,
                     TPreparedEntry& entry) {
  ReadWholeFile(source, buffers.fileBytes);
  try {
    RepairJpegLosslessly(buffers.fileBytes, parameters.spots, entry.rewritten);
    entry.useRewritten = true;
  } catch (const Exception&) {
    entry.refusal = std::current_exception();
  }
}

// Rows go from the decoder through the repair to the encoder while still in
// cache; the raster is never made. The source's segments are carried over
// when asked.
void PrepareStreamedJpeg(const std::string& source, const TBatchParameters& parameters, TEntryBuffers& buffers,
                         TPreparedEntry& entry, const std::function<void()>& checkpoint) {
  const auto quality = static_cast<std::uint8_t>(parameters.quality);
  entry.saveError = EncodeRepairedJpeg(source, parameters.spots, quality, buffers.stream, entry.encoded, checkpoint);
  if (entry.saveError || !parameters.options.keepMetadata) return;
  try {
    const TByteBuffer& sourceBytes = buffers.stream.source;
    entry.rewritten =
        WithJpegMetadata({entry.encoded.data(), entry.encoded.size()}, {sourceBytes.data(), sourceBytes.size()});
    entry.useRewritten = true;
  } catch (const std::exception&) {
    entry.saveError = std::current_exception();
  }
}

// The picture loader and the copy into the raster in one step, then the
// repair.
void LoadRepairedRaster(const std::string& source, const TBatchParameters& parameters, TEntryBuffers& buffers,
                        TPreparedEntry& entry) {
  buffers.fileBytes.clear();
  CreateGraphicFor(source)->LoadRasterFromFile(source, entry.raster, buffers.fileBytes);
  RepairSpots(entry.raster, parameters.spots);
}

}  // namespace

std::span<const std::uint8_t> TPreparedEntry::JpegBytes() const noexcept {
  if (useRewritten) return rewritten;
  return {encoded.data(), encoded.size()};
}

void PrepareEntry(const std::string& source, const TBatchParameters& parameters, bool streamBmpAtCommit,
                  TEntryBuffers& buffers, TPreparedEntry& entry, const std::function<void()>& checkpoint) {
  entry.plan = PlanConversion(SourceFormat(source), parameters.saveType, parameters.options.lossless);
  entry.streamAtCommit = false;
  entry.useRewritten = false;
  entry.saveError = nullptr;
  entry.refusal = nullptr;
  switch (entry.plan) {
    case TConversionPlan::LosslessJpeg:
      PrepareLossless(source, parameters, buffers, entry);
      return;
    case TConversionPlan::JpegStreamedToJpeg:
      PrepareStreamedJpeg(source, parameters, buffers, entry, checkpoint);
      return;
    case TConversionPlan::JpegStreamedToBmp:
      if (streamBmpAtCommit) entry.streamAtCommit = true;
      else LoadRepairedJpeg(source, parameters.spots, buffers.stream, entry.raster, checkpoint);
      return;
    case TConversionPlan::RasterToBmp:
      LoadRepairedRaster(source, parameters, buffers, entry);
      return;
    case TConversionPlan::RasterToJpeg:
      LoadRepairedRaster(source, parameters, buffers, entry);
      try {
        EncodeJpeg(entry.raster, static_cast<std::uint8_t>(parameters.quality), entry.encoded);
      } catch (const std::exception&) {
        entry.saveError = std::current_exception();
      }
      return;
  }
}

void CommitEntry(const std::string& source, const TPreparedEntry& entry, const TBatchParameters& parameters,
                 TEntryBuffers& buffers, TBatchObserver& observer) {
  if (entry.skipped) {
    observer.Skipped(source);
  } else if (entry.streamAtCommit) {
    // Named now, before decoding; written row by row as they are repaired.
    StreamJpegToBmp(source, parameters.spots, buffers.stream, observer);
  } else if (entry.refusal) {
    Report(entry.refusal, [&](const std::exception& e) { observer.LosslessRefused(source, e); });
  } else if (!WritesJpeg(entry.plan)) {
    // Named now; a BMP that cannot be created or written ends the batch.
    TOutputFile file = TOutputFile::CreateNew(MakeBmpSaveName(source));
    WriteBmp(entry.raster, file);
    observer.Written(file.Path());
  } else if (entry.saveError) {
    const std::string outputPath = MakeJpgSaveName(source);
    Report(entry.saveError, [&](const std::exception& e) { observer.JpgSaveError(outputPath, e); });
  } else {
    // Named now; a JPEG that cannot be created or written is reported.
    SaveJpegOutput(MakeJpgSaveName(source), entry.JpegBytes(), observer);
  }
}

}  // namespace glintmend
