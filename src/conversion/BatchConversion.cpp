#include "conversion/BatchConversion.h"

#include <cctype>

#include "conversion/LosslessConversion.h"
#include "core/bmp/BmpWriter.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/jpeg/JpegEncoder.h"
#include "core/jpeg/JpegMetadata.h"
#include "core/OutputFile.h"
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

// Writes a JPEG output under the next free name after `outputPath`, created
// only now and exclusively, so a name taken meanwhile is passed by. A
// failure is a JPEG save error: reported, and the batch goes on.
void SaveJpegOutput(std::string outputPath, const std::vector<std::uint8_t>& bytes, TBatchObserver& observer) {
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
  SaveJpegOutput(MakeJpgSaveName(source), repaired, observer);
}

}  // namespace

void RunBatch(const std::vector<std::string>& files, TConversionParameters& parameters,
              TBatchObserver& observer, const TBatchOptions& options) {
  const std::size_t count = files.size();
  if (count == 0) return;

  // One raster and one buffer each for the file read and the file written,
  // kept from file to file: a batch of like photos reuses their memory.
  TBitmap raster;
  std::vector<std::uint8_t> fileBytes, jpegBytes, losslessSource, losslessResult;
  const bool jpeg = SaveTypeFromIndex(parameters.SaveTypeIndex()) == TSaveType::Jpeg;

  for (std::size_t i = 0; i < count; ++i) {
    const std::string& source = files[i];
    observer.Progress(i, count, source);
    if (!FileExists(source)) {
      observer.Skipped(source);
      continue;
    }

    if (options.lossless && IsJpegSource(source)) {
      ConvertLosslessly(source, parameters, observer, losslessSource, losslessResult);
      continue;
    }

    // The picture loader and the copy into the raster in one step; a JPEG
    // is decoded once, straight into the raster.
    fileBytes.clear();
    CreateGraphicFor(source)->LoadRasterFromFile(source, raster, fileBytes);
    RepairSpot(raster, parameters);

    if (jpeg) {
      const std::string outputPath = MakeJpgSaveName(source);
      try {
        EncodeJpeg(raster, static_cast<std::uint8_t>(parameters.Q()), jpegBytes);
        // A JPEG source's bytes are in fileBytes: its segments follow ours.
        if (options.keepMetadata && IsJpegSource(source)) jpegBytes = WithJpegMetadata(jpegBytes, fileBytes);
      } catch (const std::exception& error) {
        observer.JpgSaveError(outputPath, error);
        continue;
      }
      SaveJpegOutput(outputPath, jpegBytes, observer);
    } else {
      TOutputFile file = TOutputFile::CreateNew(MakeBmpSaveName(source));
      WriteBmp(raster, file);
      observer.Written(file.Path());
    }
  }
}

}  // namespace glintmend
