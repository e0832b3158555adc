#pragma once
#include <string>

#include "conversion/ConversionParameters.h"
#include "core/files/OutputFile.h"
#include "core/Picture.h"
#include "core/pixels/Raster.h"

namespace glintmend {

// The test names the single conversion writes in the executable's folder
// when the source file is gone.
inline constexpr const char* kTestBmpName = "__test__.bmp";
inline constexpr const char* kTestJpgName = "__test__.jpg";

// Where the single conversion saves: the next free output name beside
// fileName when that file exists, else exeDir (ending in "/") followed by
// the test name, which is replaced when present.
struct TSingleOutput {
  std::string path;
  bool testName = false;
  // The file to save to: a new file under path or the next free name
  // (TOutputFile::CreateNew), or, for the test name, a file that replaces
  // the old one, never writing through a symbolic link (Replace).
  TOutputFile Create() const;
};
TSingleOutput SingleOutput(const std::string& fileName, const std::string& exeDir, bool jpeg);

// The single conversion (convert, with or without saving), of the picture
// shown in imageA, whatever its file has become since it was opened. Its
// plan is chosen from that picture's format (PlanConversion); the picture
// is decoded already, so the streamed plans take the raster's way, to the
// same bytes.
//  - imageA empty: nothing happens, the result is false.
//  - Lossless JPEG (`lossless` and a JPEG picture): the picture's own bytes
//    are repaired (RepairJpegLosslessly), written when `save` to the JPEG
//    SingleOutput, and imageB takes the repaired file as a JPEG picture
//    (decoded when drawn). workBitmap is not touched.
//  - Otherwise workBitmap takes imageA's graphic and is repaired. JPEG
//    (save type index 1): a JPEG image object takes workBitmap, is encoded
//    at Q, saved (when `save`) to SingleOutput, and imageB takes it. BMP:
//    workBitmap is written (when `save`), imageB takes its own copy of it.
//  - The result is true: the caller lines the result view up with the
//    source view.
// Any error leaves (imageB stays as it was; workBitmap holds whatever was
// done to it).
bool ConvertSingle(const TPicture& imageA, const std::string& fileName, const std::string& exeDir,
                   TBitmap& workBitmap, TConversionParameters& parameters, bool save,
                   TPicture& imageB, bool lossless = false);

}  // namespace glintmend
