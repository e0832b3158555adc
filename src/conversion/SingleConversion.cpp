#include "conversion/SingleConversion.h"

#include <memory>

#include "core/bmp/BmpWriter.h"
#include "core/FileIO.h"
#include "core/jpeg/JpegImage.h"
#include "core/OutputNames.h"
#include "core/SpotRepair.h"

namespace glintmend {

std::string SingleOutputPath(const std::string& fileName, const std::string& exeDir, bool jpeg) {
  if (FileExists(fileName)) return jpeg ? MakeJpgSaveName(fileName) : MakeBmpSaveName(fileName);
  return exeDir + (jpeg ? kTestJpgName : kTestBmpName);
}

bool ConvertSingle(const TPicture& imageA, const std::string& fileName, const std::string& exeDir,
                   TBitmap& workBitmap, TConversionParameters& parameters, bool save,
                   TPicture& imageB) {
  if (!imageA.Graphic()) return false;
  const bool jpeg = SaveTypeFromIndex(parameters.SaveTypeIndex()) == TSaveType::Jpeg;
  const std::string outputPath = save ? SingleOutputPath(fileName, exeDir, jpeg) : std::string();

  imageA.AssignTo(workBitmap);
  RepairSpot(workBitmap, parameters);

  if (jpeg) {
    auto image = std::make_unique<TJPEGImage>();
    image->Assign(workBitmap);
    image->CompressionQuality = static_cast<std::uint8_t>(parameters.Q());
    image->Compress();
    if (save) image->SaveToFile(outputPath);
    // The view shows the repaired raster itself, not a decoding of the stream.
    imageB.Assign(std::move(image));
  } else {
    if (save) WriteBmp(workBitmap, outputPath);
    imageB.Assign(std::make_unique<TBitmapGraphic>(workBitmap));
  }
  return true;
}

}  // namespace glintmend
