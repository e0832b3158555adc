#pragma once
// What a source becomes, decided once: the batch (for each file), the
// command line's conversion and the window's single conversions all take
// the plan PlanConversion chooses.
#include "core/Picture.h"
#include "core/repair/Parameter.h"

namespace glintmend {

enum class TConversionPlan {
  // The JPEG's own bytes, repaired in their DCT data, written as JPEG
  // whatever the save type (RepairJpegLosslessly).
  LosslessJpeg,
  // Rows from the decoder through the repair to the encoder; the raster is
  // never made (EncodeRepairedJpeg).
  JpegStreamedToJpeg,
  // Rows from the decoder through the repair into the BMP output, which is
  // named once complete (StreamJpegToBmp).
  JpegStreamedToBmp,
  // The picture loaded, copied into a raster, repaired, written as BMP.
  RasterToBmp,
  // The same, encoded as JPEG at Q.
  RasterToJpeg,
};

// The plan for a source of `format`: lossless JPEG for a JPEG source when
// lossless; a JPEG source streamed to the save type; any other source
// (BMP, and the kinds without a raster or unknown, whose loading fails as
// the plan runs) through a raster to the save type.
constexpr TConversionPlan PlanConversion(TPictureFormat format, TSaveType saveType, bool lossless) noexcept {
  const bool jpegOutput = saveType == TSaveType::Jpeg;
  if (format == TPictureFormat::Jpeg) {
    if (lossless) return TConversionPlan::LosslessJpeg;
    return jpegOutput ? TConversionPlan::JpegStreamedToJpeg : TConversionPlan::JpegStreamedToBmp;
  }
  return jpegOutput ? TConversionPlan::RasterToJpeg : TConversionPlan::RasterToBmp;
}

// Whether a plan's output is a JPEG file (else a BMP file).
constexpr bool WritesJpeg(TConversionPlan plan) noexcept {
  return plan == TConversionPlan::LosslessJpeg || plan == TConversionPlan::JpegStreamedToJpeg ||
         plan == TConversionPlan::RasterToJpeg;
}

}  // namespace glintmend
