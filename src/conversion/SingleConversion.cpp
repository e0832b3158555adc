#include "conversion/SingleConversion.h"

#include <memory>

#include "core/bmp/BmpWriter.h"
#include "core/files/FileIO.h"
#include "core/jpeg/JpegImage.h"
#include "core/files/OutputNames.h"
#include "core/repair/SpotRepair.h"

namespace glintmend {

TOutputFile TSingleOutput::Create() const {
  return testName ? TOutputFile::Replace(path) : TOutputFile::CreateNew(path);
}

TSingleOutput SingleOutput(const std::string& fileName, const std::string& exeDir, bool jpeg) {
  if (FileExists(fileName)) return {jpeg ? MakeJpgSaveName(fileName) : MakeBmpSaveName(fileName), false};
  return {exeDir + (jpeg ? kTestJpgName : kTestBmpName), true};
}

bool ConvertSingle(const TPicture& imageA, const std::string& fileName, const std::string& exeDir,
                   TBitmap& workBitmap, TConversionParameters& parameters, bool save,
                   TPicture& imageB) {
  if (!imageA.Graphic()) return false;
  const bool jpeg = SaveTypeFromIndex(parameters.SaveTypeIndex()) == TSaveType::Jpeg;
  const TSingleOutput output = save ? SingleOutput(fileName, exeDir, jpeg) : TSingleOutput{};

  imageA.AssignTo(workBitmap);
  RepairSpot(workBitmap, parameters);

  if (jpeg) {
    auto image = std::make_unique<TJPEGImage>();
    image->Assign(workBitmap);
    image->CompressionQuality = static_cast<std::uint8_t>(parameters.Q());
    image->Compress();
    if (save) {
      TOutputFile file = output.Create();
      image->SaveToFile(file);
    }
    // The view shows the repaired raster itself, not a decoding of the stream.
    imageB.Assign(std::move(image));
  } else {
    if (save) {
      TOutputFile file = output.Create();
      WriteBmp(workBitmap, file);
    }
    imageB.Assign(std::make_unique<TBitmapGraphic>(workBitmap));
  }
  return true;
}

}  // namespace glintmend
