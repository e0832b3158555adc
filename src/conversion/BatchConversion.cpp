#include "conversion/BatchConversion.h"

#include "core/bmp/BmpWriter.h"
#include "core/FileIO.h"
#include "core/jpeg/JpegEncoder.h"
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
      std::string outputPath = MakeJpgSaveName(source);
      try {
        EncodeJpeg(raster, static_cast<std::uint8_t>(parameters.Q()), jpegBytes);
        // Created only now, exclusively: a name taken while encoding is
        // passed by for the next one.
        TOutputFile file = TOutputFile::CreateNew(outputPath);
        outputPath = file.Path();
        file.Write(jpegBytes.data(), jpegBytes.size());
        file.Commit();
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
