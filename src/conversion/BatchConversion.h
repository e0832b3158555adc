#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "conversion/ConversionParameters.h"
#include "conversion/OrderedWork.h"
#include "core/repair/Parameter.h"
#include "core/repair/SpotRepair.h"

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
  // skipDone: the source is skipped, its output `doneAs` being there
  // already as a file, or (doneAs empty) it being itself the output of the
  // listed source `outputOf`.
  virtual void SkippedDone(const std::string& /*source*/, const std::string& /*doneAs*/,
                           const std::string& /*outputOf*/) {}
  // keepGoing: the entry could not be read, decoded or written; nothing of
  // it stays and the batch goes on.
  virtual void EntryFailed(const std::string& /*source*/, const std::exception& /*error*/) {}
  // A spot whose square lies wholly outside the picture (width x height):
  // it repairs nothing there. Told before the entry's output.
  virtual void SpotOutside(const std::string& /*source*/, const TSpot& /*spot*/, int /*width*/, int /*height*/) {}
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
  // The folder the outputs go to, named there by the same rule; empty:
  // beside each source.
  std::string outputDir{};
  // Each source whose output a fresh run into an empty output place would
  // name is there already as a file is skipped, and so is each source that
  // is another listed source's output; the others get the names such a run
  // gives them.
  bool skipDone = false;
  // An entry that cannot be read, decoded or written (a program error, not
  // a failure of the machine) is told to EntryFailed and the batch goes on.
  bool keepGoing = false;
};

// A batch's parameters, read once on the calling thread before the first
// file: nothing can change them while it runs (the command line has no
// input, the window disables its controls).
struct TBatchParameters {
  TSaveType saveType = TSaveType::Bitmap;
  std::vector<TSpot> spots;  // SpotsToRepair: the spot list, or the spot at X, Y, W
  std::int16_t quality = 0;  // Q
  TBatchOptions options;
};
// Reads the live parameters in the order save type, spots (the list, or
// X, Y and W when there is none), Q.
TBatchParameters ReadBatchParameters(TConversionParameters& live, const TBatchOptions& options = {});

// The number of CPUs this process may run on (taskset and cgroup cpusets
// count), at least 1: the default number of jobs.
unsigned AvailableCpus();

// The batch conversion of a list of source paths, in list order, with the
// files read, decoded, repaired and encoded by `jobs` worker threads (at
// least one; one job runs on the calling thread) while the calling thread
// names and writes the outputs. Each
// existing entry becomes what its conversion plan says (PlanConversion)
// and is written beside its source under the next free output name.
//  - The observer is called on the calling thread only, in list order.
//  - Output names are made, and outputs written, in list order, each once
//    every earlier entry is done: an entry listed twice gives img_ and then
//    img__, and a JPEG save failure leaves its name to the next entry.
//    Outputs are written unnamed and named only when complete, never over
//    anything: a name taken in the meantime passes on to the next one, and
//    a failed, cancelled or killed write leaves nothing under a name.
//  - An entry whose source may be an earlier entry's output (its name ends
//    as outputs do, or it is a symbolic link) is read only once every
//    earlier entry is done.
//  - A JPEG save failure (taking the raster, encoding, creating or writing
//    a JPEG output) is reported to the observer and the batch goes on.
//    Every other error (loading, decoding, a BMP that cannot be created or
//    written) leaves at its entry k, after the outputs of the entries
//    before k: nothing of a later entry is ever written (keepGoing: it is
//    told to EntryFailed and the batch goes on).
//  - At most jobs + 1 entries are in flight (one with one job).
//  - A JPEG source to BMP streams its rows into its output file as it is
//    prepared (StreamJpegToBmp); the file is named at its turn.
// The same files, names, bytes, observer calls and error whatever `jobs`.
// Returns false when the gate cancelled the batch: the outputs written so
// far stay, the files in flight are dropped.
bool RunParallelBatch(const std::vector<std::string>& files, const TBatchParameters& parameters,
                      TBatchObserver& observer, unsigned jobs, TWorkGate* gate = nullptr);
// The same with the parameters read from `live` first (ReadBatchParameters).
bool RunParallelBatch(const std::vector<std::string>& files, TConversionParameters& live,
                      TBatchObserver& observer, unsigned jobs, const TBatchOptions& options = {},
                      TWorkGate* gate = nullptr);

}  // namespace glintmend
