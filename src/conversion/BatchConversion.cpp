#include "conversion/BatchConversion.h"

#include "conversion/BatchEntry.h"
#include "conversion/StreamedConversion.h"
#include "core/files/FileIO.h"

namespace glintmend {

void RunBatch(const std::vector<std::string>& files, TConversionParameters& parameters,
              TBatchObserver& observer, const TBatchOptions& options) {
  const std::size_t count = files.size();
  if (count == 0) return;

  // The raster and the buffers are kept from file to file: a batch of like
  // photos reuses their memory.
  TEntryBuffers buffers;
  TPreparedEntry entry;
  const bool jpeg = SaveTypeFromIndex(parameters.SaveTypeIndex()) == TSaveType::Jpeg;

  for (std::size_t i = 0; i < count; ++i) {
    const std::string& source = files[i];
    observer.Progress(i, count, source);
    entry.skipped = !FileExists(source);
    // A BMP of a JPEG source goes straight into its file, row by row.
    if (!entry.skipped && !jpeg && !options.lossless && IsJpegSource(source)) {
      StreamJpegToBmp(source, SpotsToRepair(parameters), buffers.stream, observer);
      continue;
    }
    if (!entry.skipped) PrepareEntry(source, jpeg, parameters, options, buffers, entry);
    CommitEntry(source, entry, observer);
  }
}

}  // namespace glintmend
