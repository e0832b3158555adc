/*
 * Performs the single conversion of the shown picture. ConvertSingle picks a plan from the
 * picture's format, then either repairs the JPEG bytes losslessly or repairs a raster copy and
 * encodes it as JPEG or BMP. SingleOutput chooses the save path, a name beside the source or the
 * test name in exeDir, and TSingleOutput::Create opens it. imageB is assigned only after any save
 * has succeeded, so a failure leaves it as it was.
 */
#include "conversion/SingleConversion.h"

#include <memory>

#include "conversion/ConversionPlan.h"
#include "core/bmp/BmpWriter.h"
#include "core/files/FileIO.h"
#include "core/files/OutputNames.h"
#include "core/jpeg/JpegImage.h"
#include "core/jpeg/lossless/JpegLosslessRepair.h"

namespace glintmend {

namespace {

// The picture's own bytes repaired in their DCT data.
void ConvertLosslessly(const TJPEGImage& source, const std::string& fileName, const std::string& exeDir,
                       TConversionParameters& parameters, bool save, TPicture& imageB) {
  // The repaired bytes go into a fresh image object; imageB is replaced only at the end.
  auto result = std::make_unique<TJPEGImage>();
  result->LoadFromMemory(RepairJpegLosslessly(source.Data(), SpotsToRepair(parameters)));
  if (save) {
    TOutputFile file = SingleOutput(fileName, exeDir, true).Create();
    result->SaveToFile(file);
  }
  imageB.Assign(std::move(result));
}

// The picture copied into workBitmap, repaired, and encoded or written.
void ConvertRaster(const TPicture& imageA, const std::string& fileName, const std::string& exeDir,
                   TBitmap& workBitmap, TConversionParameters& parameters, bool save, bool jpeg,
                   TPicture& imageB) {
  // The output is chosen before repairing, from whether the source file exists now; it is left
  // empty when not saving.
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
}

}  // namespace

TOutputFile TSingleOutput::Create() const {
  return testName ? TOutputFile::Replace(path) : TOutputFile::CreateNew(path);
}

TSingleOutput SingleOutput(const std::string& fileName, const std::string& exeDir, bool jpeg) {
  // An existing source gets a save name beside it, opened as a new file. A missing one gets the
  // test name in exeDir, which replaces any old test file.
  if (FileExists(fileName)) return {jpeg ? MakeJpgSaveName(fileName) : MakeBmpSaveName(fileName), false};
  return {exeDir + (jpeg ? kTestJpgName : kTestBmpName), true};
}

bool ConvertSingle(const TPicture& imageA, const std::string& fileName, const std::string& exeDir,
                   TBitmap& workBitmap, TConversionParameters& parameters, bool save,
                   TPicture& imageB, bool lossless) {
  const TGraphic* graphic = imageA.Graphic();
  // An empty imageA leaves everything untouched.
  if (!graphic) return false;
  const TSaveType saveType = SaveTypeFromIndex(parameters.SaveTypeIndex());
  const TConversionPlan plan = PlanConversion(imageA.Format(), saveType, lossless);
  // The cast relies on PlanConversion choosing LosslessJpeg only for a picture whose graphic is a
  // TJPEGImage.
  if (plan == TConversionPlan::LosslessJpeg)
    ConvertLosslessly(static_cast<const TJPEGImage&>(*graphic), fileName, exeDir, parameters, save, imageB);
  else
    ConvertRaster(imageA, fileName, exeDir, workBitmap, parameters, save, WritesJpeg(plan), imageB);
  return true;
}

}  // namespace glintmend
