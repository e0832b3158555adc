#pragma once
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "conversion/ConversionParameters.h"

namespace glintmend {

// What the caller of a batch sees of it. Only JpgSaveError must be
// answered; the window shows its "Jpg_Save_Error" box there, the command
// line prints.
class TBatchObserver {
 public:
  virtual ~TBatchObserver() = default;
  // Entry `index` (from 0) of `count` is about to be looked at.
  virtual void Progress(std::size_t /*index*/, std::size_t /*count*/,
                        const std::string& /*source*/) {}
  // No file at the entry: it is skipped.
  virtual void Skipped(const std::string& /*source*/) {}
  // An output file has been written.
  virtual void Written(const std::string& /*outputPath*/) {}
  // Taking the raster, encoding, creating or writing a JPEG output failed;
  // the batch goes on with the next entry when this returns.
  virtual void JpgSaveError(const std::string& outputPath, const std::exception& error) = 0;
  // Lossless batches: a JPEG source the lossless repair does not rewrite
  // (damaged, CMYK, ...); nothing is written for it and the batch goes on.
  // It counts as a JPEG save failure.
  virtual void LosslessRefused(const std::string& source, const std::exception& error) {
    JpgSaveError(source, error);
  }
};

// Options of a batch beside the specified conversion; all off by default.
struct TBatchOptions {
  // Every JPEG source is repaired in its DCT data (only the blocks under
  // the spot change, every segment kept) and written under the JPEG output
  // name, whatever the save type; BMP sources follow the save type.
  bool lossless = false;
  // JPEG outputs encoded from a JPEG source carry its Exif, ICC, XMP and
  // comment segments (WithJpegMetadata).
  bool keepMetadata = false;
};

// The batch conversion of a list of source paths, in order. The save type
// is read once; X, Y, W and Q for each file. Each existing entry is loaded,
// copied into a raster, repaired and written beside its source under the
// next free output name, made when the entry is processed (so an entry
// listed twice gives img_ and then img__), and created exclusively: a name
// taken in the meantime passes on to the next one, and a failed write
// leaves no file. A JPEG save failure is reported
// to the observer and the batch goes on; every other error (loading,
// decoding, a BMP that cannot be created or written) leaves and ends the
// batch, the outputs written before it staying on disk.
void RunBatch(const std::vector<std::string>& files, TConversionParameters& parameters,
              TBatchObserver& observer, const TBatchOptions& options = {});

}  // namespace glintmend
