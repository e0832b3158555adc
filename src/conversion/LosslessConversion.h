#pragma once
// Conversions of JPEG pictures in their DCT data: the picture's own bytes,
// kept in memory since it was opened, are repaired without decoding and
// encoding them again (core/jpeg/JpegLosslessRepair.h).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "conversion/ConversionParameters.h"
#include "core/Picture.h"
#include "core/jpeg/JpegImage.h"

namespace glintmend {

// The JPEG picture a picture holds, or nullptr for any other kind.
const TJPEGImage* JpegPicture(const TPicture& picture);

// A JPEG file's bytes with the parameters' spot list, or else the spot at
// X, Y and W (read in that order, as they are at this moment), repaired
// losslessly. ELosslessRefusal, EJPEG or EOSError for a file that is not
// rewritten; nothing is written here.
std::vector<std::uint8_t> RepairJpegLosslessly(std::span<const std::uint8_t> jpeg,
                                               TConversionParameters& parameters);
// The same into `out`, which keeps its capacity for the next file.
void RepairJpegLosslessly(std::span<const std::uint8_t> jpeg, TConversionParameters& parameters,
                          std::vector<std::uint8_t>& out);

// The single conversion of a JPEG picture, lossless. imageA holding no JPEG
// picture: nothing happens and the result is false (the ordinary
// conversion applies). Otherwise the picture's bytes are repaired, written
// when `save` to SingleOutput(fileName, exeDir, JPEG) whether or not
// the source file is still there, and imageB takes the repaired file as a
// JPEG picture (decoded when drawn); the result is true. Any error leaves
// and imageB stays as it was.
bool ConvertSingleLossless(const TPicture& imageA, const std::string& fileName, const std::string& exeDir,
                           TConversionParameters& parameters, bool save, TPicture& imageB);

}  // namespace glintmend
