#include "conversion/BatchConversion.h"

#include "conversion/StreamedConversion.h"
#include "core/bmp/BmpWriter.h"
#include "core/FileIO.h"
#include "core/jpeg/JpegImage.h"
#include "core/OutputFile.h"
#include "core/OutputNames.h"
#include "core/Picture.h"
#include "core/Raster.h"
#include "core/SpotRepair.h"

namespace glintmend {

void RunBatch(const std::vector<std::string>& files, TConversionParameters& parameters,
              TBatchObserver& observer) {
  const std::size_t count = files.size();
  if (count == 0) return;

  // One picture, one raster and one JPEG object for the whole batch.
  TPicture picture;
  TBitmap raster;
  TJPEGImage jpegImage;
  TStreamBuffers streamBuffers;
  TByteBuffer encoded;
  const bool jpeg = SaveTypeFromIndex(parameters.SaveTypeIndex()) == TSaveType::Jpeg;

  for (std::size_t i = 0; i < count; ++i) {
    const std::string& source = files[i];
    observer.Progress(i, count, source);
    if (!FileExists(source)) {
      observer.Skipped(source);
      continue;
    }
    // A JPEG source streams: rows go from the decoder through the repair
    // to the encoder or the file while still in cache, and the raster is
    // never made.
    if (StreamsFrom(source)) {
      const std::vector<TSpot> spots = SpotsToRepair(parameters);
      if (jpeg) {
        const std::exception_ptr encodeError = EncodeRepairedJpeg(
            source, spots, static_cast<std::uint8_t>(parameters.Q()), streamBuffers, encoded);
        SaveJpegOutput(source, encoded, encodeError, observer);
      } else {
        StreamJpegToBmp(source, spots, streamBuffers, observer);
      }
      continue;
    }

    // Let go of the previous file's pixels first, so that this file's
    // decoding reuses their memory instead of faulting in fresh pages.
    picture.Clear();
    raster.Clear();
    jpegImage.Assign(raster);

    picture.LoadFromFile(source);
    picture.AssignTo(raster);
    RepairSpot(raster, parameters);

    if (jpeg) {
      std::string outputPath = MakeJpgSaveName(source);
      try {
        jpegImage.Assign(raster);
        jpegImage.CompressionQuality = static_cast<std::uint8_t>(parameters.Q());
        jpegImage.Compress();
        // Created only now, exclusively: a name taken while encoding is
        // passed by for the next one.
        TOutputFile file = TOutputFile::CreateNew(outputPath);
        outputPath = file.Path();
        jpegImage.SaveToFile(file);
      } catch (const std::exception& error) {
        observer.JpgSaveError(outputPath, error);
        continue;
      }
      observer.Written(outputPath);
    } else {
      TOutputFile file = TOutputFile::CreateNew(MakeBmpSaveName(source));
      WriteBmp(raster, file);
      observer.Written(file.Path());
    }
  }
}

}  // namespace glintmend
