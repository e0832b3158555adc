/*
 * Repairs JPEG pictures in their DCT data using the live parameters: the spot list when it holds
 * any, else one spot from X, Y and W, read in that order. The vector-returning form wraps the
 * out-parameter form. The single conversion first checks that imageA holds a JPEG, then repairs
 * its stored bytes, optionally writes them, and hands the result to imageB.
 */
#include "conversion/LosslessConversion.h"

#include <memory>

#include "conversion/SingleConversion.h"
#include "core/jpeg/lossless/JpegLosslessRepair.h"

namespace glintmend {

const TJPEGImage* JpegPicture(const TPicture& picture) {
  return dynamic_cast<const TJPEGImage*>(picture.Graphic());
}

void RepairJpegLosslessly(std::span<const std::uint8_t> jpeg, TConversionParameters& parameters,
                          std::vector<std::uint8_t>& out) {
  // The spot list when there is one, as the pixel conversions repair it.
  if (const std::span<const TSpot> spots = parameters.Spots(); !spots.empty()) {
    RepairJpegLosslessly(jpeg, spots, out);
    return;
  }
  const std::int16_t x = parameters.X();
  const std::int16_t y = parameters.Y();
  const std::int16_t w = parameters.W();
  const TSpot spot{x, y, w};
  RepairJpegLosslessly(jpeg, std::span<const TSpot>(&spot, 1), out);
}

std::vector<std::uint8_t> RepairJpegLosslessly(std::span<const std::uint8_t> jpeg,
                                               TConversionParameters& parameters) {
  std::vector<std::uint8_t> out;
  RepairJpegLosslessly(jpeg, parameters, out);
  return out;
}

bool ConvertSingleLossless(const TPicture& imageA, const std::string& fileName, const std::string& exeDir,
                           TConversionParameters& parameters, bool save, TPicture& imageB) {
  const TJPEGImage* source = JpegPicture(imageA);
  if (!source) return false;
  auto result = std::make_unique<TJPEGImage>();
  // The repair runs before any output is created, so a refusal writes nothing.
  result->LoadFromMemory(RepairJpegLosslessly(source->Data(), parameters));
  if (save) {
    TOutputFile file = SingleOutput(fileName, exeDir, true).Create();
    result->SaveToFile(file);
  }
  // This assignment comes last, so any earlier throw leaves imageB unchanged.
  imageB.Assign(std::move(result));
  return true;
}

}  // namespace glintmend
