#include "conversion/BatchEntry.h"

#include "core/base/Errors.h"
#include "core/bmp/BmpWriter.h"
#include "core/files/FileIO.h"
#include "core/files/OutputFile.h"
#include "core/files/OutputNames.h"
#include "core/jpeg/JpegEncoder.h"
#include "core/jpeg/JpegMetadata.h"
#include "core/jpeg/JpegStructure.h"
#include "core/jpeg/lossless/JpegLosslessRepair.h"
#include "core/Picture.h"
#include "core/repair/SpotBounds.h"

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
// The source goes into the streaming buffer, which is neither zeroed nor
// made anew for each file.
void PrepareLossless(const std::string& source, const TBatchParameters& parameters, TEntryBuffers& buffers,
                     TPreparedEntry& entry) {
  TByteBuffer& file = buffers.stream.source;
  ReadWholeFile(source, file);
  try {
    RepairJpegLosslessly({file.data(), file.size()}, parameters.spots, entry.rewritten);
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

// The width and height a JPEG file's frame header gives; false when there
// is none.
bool JpegSize(std::span<const std::uint8_t> file, int& width, int& height) {
  for (const TJpegSegment& segment : ReadJpegHeaderSegments(file)) {
    const std::uint8_t m = segment.marker;
    const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (!frame || segment.size < 9) continue;
    const std::span<const std::uint8_t> bytes = segment.Bytes(file);
    height = bytes[5] << 8 | bytes[6];
    width = bytes[7] << 8 | bytes[8];
    return true;
  }
  return false;
}

void NoteSpotsOutside(const TBatchParameters& parameters, int width, int height, TPreparedEntry& entry) {
  entry.width = width;
  entry.height = height;
  for (const TSpot& spot : parameters.spots)
    if (SpotOutside(spot, width, height)) entry.spotsOutside.push_back(spot);
}

void NoteSpotsOutsideJpeg(const TBatchParameters& parameters, std::span<const std::uint8_t> file,
                          TPreparedEntry& entry) {
  int width = 0, height = 0;
  if (JpegSize(file, width, height)) NoteSpotsOutside(parameters, width, height, entry);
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

std::string OutputBase(const std::string& source, const std::string& outputDir) {
  if (outputDir.empty()) return source;
  const std::size_t slash = source.rfind('/');
  std::string base = outputDir;
  if (base.back() != '/') base += '/';
  return base + (slash == std::string::npos ? source : source.substr(slash + 1));
}

std::string FirstOutputName(const std::string& source, TConversionPlan plan, const std::string& outputDir) {
  return ChangeFileExt(OutputBase(source, outputDir), WritesJpeg(plan) ? "_.jpg" : "_.bmp");
}

void PrepareEntry(const std::string& source, const TBatchParameters& parameters, TEntryBuffers& buffers,
                  TPreparedEntry& entry, const std::function<void()>& checkpoint) {
  entry.plan = PlanConversion(SourceFormat(source), parameters.saveType, parameters.options.lossless);
  entry.streamed.reset();
  entry.useRewritten = false;
  entry.saveError = nullptr;
  entry.refusal = nullptr;
  entry.spotsOutside.clear();
  switch (entry.plan) {
    case TConversionPlan::LosslessJpeg:
      PrepareLossless(source, parameters, buffers, entry);
      NoteSpotsOutsideJpeg(parameters, {buffers.stream.source.data(), buffers.stream.source.size()}, entry);
      return;
    case TConversionPlan::JpegStreamedToJpeg:
      PrepareStreamedJpeg(source, parameters, buffers, entry, checkpoint);
      NoteSpotsOutsideJpeg(parameters, {buffers.stream.source.data(), buffers.stream.source.size()}, entry);
      return;
    case TConversionPlan::JpegStreamedToBmp:
      // Written whole into a file of no name yet, in the output's folder;
      // the name is only looked at for a creation error's message.
      entry.streamed.emplace(StreamJpegToBmp(source, parameters.spots,
                                             MakeBmpSaveName(OutputBase(source, parameters.options.outputDir)),
                                             buffers.stream, checkpoint));
      NoteSpotsOutsideJpeg(parameters, {buffers.stream.source.data(), buffers.stream.source.size()}, entry);
      return;
    case TConversionPlan::RasterToBmp:
      LoadRepairedRaster(source, parameters, buffers, entry);
      NoteSpotsOutside(parameters, entry.raster.Width(), entry.raster.Height(), entry);
      return;
    case TConversionPlan::RasterToJpeg:
      LoadRepairedRaster(source, parameters, buffers, entry);
      NoteSpotsOutside(parameters, entry.raster.Width(), entry.raster.Height(), entry);
      try {
        EncodeJpeg(entry.raster, static_cast<std::uint8_t>(parameters.quality), entry.encoded);
      } catch (const std::exception&) {
        entry.saveError = std::current_exception();
      }
      return;
  }
}

void CommitEntry(const std::string& source, TPreparedEntry& entry, const TBatchParameters& parameters,
                 TBatchObserver& observer, const std::string& planned) {
  if (entry.skipped) {
    observer.Skipped(source);
    return;
  }
  if (!entry.doneAs.empty() || !entry.outputOf.empty()) {
    observer.SkippedDone(source, entry.doneAs, entry.outputOf);
    return;
  }
  for (const TSpot& spot : entry.spotsOutside) observer.SpotOutside(source, spot, entry.width, entry.height);
  const std::string base = OutputBase(source, parameters.options.outputDir);
  const auto name = [&](bool jpeg) {
    if (!planned.empty()) return planned;
    return jpeg ? MakeJpgSaveName(base) : MakeBmpSaveName(base);
  };
  if (entry.refusal) {
    Report(entry.refusal, [&](const std::exception& e) { observer.LosslessRefused(source, e); });
  } else if (entry.streamed) {
    // Named now, in list order; a BMP that cannot be named ends the batch.
    TOutputFile file = std::move(*entry.streamed);
    entry.streamed.reset();
    file.Commit(name(false));
    observer.Written(file.Path());
  } else if (!WritesJpeg(entry.plan)) {
    // Named now; a BMP that cannot be created or written ends the batch.
    TOutputFile file = TOutputFile::CreateNew(name(false));
    WriteBmp(entry.raster, file);
    observer.Written(file.Path());
  } else if (entry.saveError) {
    const std::string outputPath = name(true);
    Report(entry.saveError, [&](const std::exception& e) { observer.JpgSaveError(outputPath, e); });
  } else {
    // Named now; a JPEG that cannot be created or written is reported.
    SaveJpegOutput(name(true), entry.JpegBytes(), observer);
  }
}

}  // namespace glintmend
