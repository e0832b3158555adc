#include "conversion/BatchConversion.h"

#include <cctype>

#include "conversion/LosslessConversion.h"
#include "core/bmp/BmpWriter.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/jpeg/JpegImage.h"
#include "core/jpeg/JpegMetadata.h"
#include "core/OutputNames.h"
#include "core/Picture.h"
#include "core/Raster.h"
#include "core/SpotRepair.h"

namespace glintmend {

namespace {

// A source the picture loader opens as a JPEG picture.
bool IsJpegSource(const std::string& path) {
  std::string extension = PictureExtension(path);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension == "jpg" || extension == "jpeg";
}

// The lossless conversion of one JPEG source, with the buffers of the
// previous one (a batch of large photos then touches no fresh memory).
// Reading the file fails as loading it would; a refusal and a failed save
// are reported.
void ConvertLosslessly(const std::string& source, TConversionParameters& parameters, TBatchObserver& observer,
                       std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& repaired) {
  ReadWholeFile(source, bytes);
  try {
    RepairJpegLosslessly(bytes, parameters, repaired);
  } catch (const Exception& error) {
    observer.LosslessRefused(source, error);
    return;
  }
  const std::string outputPath = MakeJpgSaveName(source);
  try {
    WriteWholeFile(outputPath, repaired.data(), repaired.size());
  } catch (const std::exception& error) {
    observer.JpgSaveError(outputPath, error);
    return;
  }
  observer.Written(outputPath);
}

}  // namespace

void RunBatch(const std::vector<std::string>& files, TConversionParameters& parameters,
              TBatchObserver& observer, const TBatchOptions& options) {
  const std::size_t count = files.size();
  if (count == 0) return;

  // One picture, one raster and one JPEG object for the whole batch.
  TPicture picture;
  TBitmap raster;
  TJPEGImage jpegImage;
  std::vector<std::uint8_t> losslessSource, losslessResult;
  const bool jpeg = SaveTypeFromIndex(parameters.SaveTypeIndex()) == TSaveType::Jpeg;

  for (std::size_t i = 0; i < count; ++i) {
    const std::string& source = files[i];
    observer.Progress(i, count, source);
    if (!FileExists(source)) {
      observer.Skipped(source);
      continue;
    }

    // Let go of the previous file's pixels first, so that this file's
    // decoding reuses their memory instead of faulting in fresh pages.
    picture.Clear();
    raster.Clear();
    jpegImage.Assign(raster);

    if (options.lossless && IsJpegSource(source)) {
      ConvertLosslessly(source, parameters, observer, losslessSource, losslessResult);
      continue;
    }

    picture.LoadFromFile(source);
    picture.AssignTo(raster);
    RepairSpot(raster, parameters);

    if (jpeg) {
      const std::string outputPath = MakeJpgSaveName(source);
      try {
        jpegImage.Assign(raster);
        jpegImage.CompressionQuality = static_cast<std::uint8_t>(parameters.Q());
        jpegImage.Compress();
        if (options.keepMetadata)
          if (const TJPEGImage* jpegSource = JpegPicture(picture))
            jpegImage.LoadFromMemory(WithJpegMetadata(jpegImage.Data(), jpegSource->Data()));
        jpegImage.SaveToFile(outputPath);
      } catch (const std::exception& error) {
        observer.JpgSaveError(outputPath, error);
        continue;
      }
      observer.Written(outputPath);
    } else {
      const std::string outputPath = MakeBmpSaveName(source);
      WriteBmp(raster, outputPath);
      observer.Written(outputPath);
    }
  }
}

}  // namespace glintmend
