#include "conversion/BatchEntry.h"

#include "conversion/LosslessConversion.h"
#include "core/bmp/BmpWriter.h"
#include "core/base/Errors.h"
#include "core/files/FileIO.h"
#include "core/jpeg/JpegEncoder.h"
#include "core/jpeg/JpegImage.h"
#include "core/jpeg/JpegMetadata.h"
#include "core/files/OutputFile.h"
#include "core/files/OutputNames.h"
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

}  // namespace

bool IsJpegSource(const std::string& source) {
  const TGraphicKind* kind = GraphicKindFor(source);
  return kind && dynamic_cast<TJPEGImage*>(kind->create().get()) != nullptr;
}

std::span<const std::uint8_t> TPreparedEntry::JpegBytes() const noexcept {
  if (useRewritten) return rewritten;
  return {encoded.data(), encoded.size()};
}

void PrepareEntry(const std::string& source, bool jpeg, TConversionParameters& parameters,
                  const TBatchOptions& options, TEntryBuffers& buffers, TPreparedEntry& entry,
                  const std::function<void()>& checkpoint) {
  entry.bmp = false;
  entry.useRewritten = false;
  entry.saveError = nullptr;
  entry.refusal = nullptr;
  const bool jpegSource = IsJpegSource(source);

  if (options.lossless && jpegSource) {
    // Reading the file fails as loading it would; a file the repair does
    // not rewrite is a refusal.
    ReadWholeFile(source, buffers.fileBytes);
    try {
      RepairJpegLosslessly(buffers.fileBytes, parameters, entry.rewritten);
      entry.useRewritten = true;
    } catch (const Exception&) {
      entry.refusal = std::current_exception();
    }
    return;
  }

  if (jpeg && jpegSource) {
    // Rows go from the decoder through the repair to the encoder while
    // still in cache; the raster is never made.
    const std::vector<TSpot> spots = SpotsToRepair(parameters);
    const auto quality = static_cast<std::uint8_t>(parameters.Q());
    entry.saveError = EncodeRepairedJpeg(source, spots, quality, buffers.stream, entry.encoded, checkpoint);
    if (entry.saveError || !options.keepMetadata) return;
    try {
      const TByteBuffer& sourceBytes = buffers.stream.source;
      entry.rewritten = WithJpegMetadata({entry.encoded.data(), entry.encoded.size()},
                                         {sourceBytes.data(), sourceBytes.size()});
      entry.useRewritten = true;
    } catch (const std::exception&) {
      entry.saveError = std::current_exception();
    }
    return;
  }

  if (jpegSource) {
    LoadRepairedJpeg(source, SpotsToRepair(parameters), buffers.stream, entry.raster, checkpoint);
  } else {
    // The picture loader and the copy into the raster in one step.
    buffers.fileBytes.clear();
    CreateGraphicFor(source)->LoadRasterFromFile(source, entry.raster, buffers.fileBytes);
    RepairSpot(entry.raster, parameters);
  }
  if (!jpeg) {
    entry.bmp = true;
    return;
  }
  try {
    EncodeJpeg(entry.raster, static_cast<std::uint8_t>(parameters.Q()), entry.encoded);
  } catch (const std::exception&) {
    entry.saveError = std::current_exception();
  }
}

void CommitEntry(const std::string& source, const TPreparedEntry& entry, TBatchObserver& observer) {
  if (entry.skipped) {
    observer.Skipped(source);
  } else if (entry.refusal) {
    Report(entry.refusal, [&](const std::exception& e) { observer.LosslessRefused(source, e); });
  } else if (entry.bmp) {
    TOutputFile file = TOutputFile::CreateNew(MakeBmpSaveName(source));
    WriteBmp(entry.raster, file);
    observer.Written(file.Path());
  } else if (entry.saveError) {
    const std::string outputPath = MakeJpgSaveName(source);
    Report(entry.saveError, [&](const std::exception& e) { observer.JpgSaveError(outputPath, e); });
  } else {
    SaveJpegOutput(MakeJpgSaveName(source), entry.JpegBytes(), observer);
  }
}

}  // namespace glintmend
