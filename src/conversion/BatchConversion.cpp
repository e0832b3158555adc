#include "conversion/BatchConversion.h"

#include "core/bmp/BmpWriter.h"
#include "core/FileIO.h"
#include "core/jpeg/JpegEncoder.h"
#include "core/OutputNames.h"
#include "core/Picture.h"
#include "core/Raster.h"
#include "core/SpotRepair.h"

namespace glintmend {

void RunBatch(const std::vector<std::string>& files, TConversionParameters& parameters,
              TBatchObserver& observer) {
  const std::size_t count = files.size();
  if (count == 0) return;

  // One raster and one buffer each for the file read and the file written,
  // kept from file to file: a batch of like photos reuses their memory.
  TBitmap raster;
  std::vector<std::uint8_t> fileBytes, jpegBytes;
  const bool jpeg = SaveTypeFromIndex(parameters.SaveTypeIndex()) == TSaveType::Jpeg;

  for (std::size_t i = 0; i < count; ++i) {
    const std::string& source = files[i];
    observer.Progress(i, count, source);
    if (!FileExists(source)) {
      observer.Skipped(source);
      continue;
    }

    // The picture loader and the copy into the raster in one step; a JPEG
    // is decoded once, straight into the raster.
    CreateGraphicFor(source)->LoadRasterFromFile(source, raster, fileBytes);
    RepairSpot(raster, parameters);

    if (jpeg) {
      const std::string outputPath = MakeJpgSaveName(source);
      try {
        EncodeJpeg(raster, static_cast<std::uint8_t>(parameters.Q()), jpegBytes);
        WriteWholeFile(outputPath, jpegBytes.data(), jpegBytes.size());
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
