#pragma once
// One entry of the batch in two steps. PrepareEntry does all that needs no
// output name (reading, decoding, repairing, encoding) and may run on any
// thread, several entries at once; CommitEntry makes the name and writes the
// output, one entry after the other in list order. Run back to back they
// are the batch's entry.
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "conversion/BatchConversion.h"
#include "conversion/ConversionParameters.h"
#include "conversion/StreamedConversion.h"
#include "core/pixels/ByteBuffer.h"
#include "core/pixels/Raster.h"

namespace glintmend {

// A source the picture loader reads as a JPEG picture.
bool IsJpegSource(const std::string& source);

// What a worker keeps from entry to entry.
struct TEntryBuffers {
  TStreamBuffers stream;
  std::vector<std::uint8_t> fileBytes;
};

// An entry prepared and waiting for its output.
struct TPreparedEntry {
  bool skipped = false;  // no file at the entry (set by the caller)
  bool bmp = false;      // the raster goes out as a BMP; else JPEG bytes
  TBitmap raster;
  TByteBuffer encoded;                  // a JPEG encoded here
  std::vector<std::uint8_t> rewritten;  // a lossless file, or one with the source's segments
  bool useRewritten = false;
  std::exception_ptr saveError;  // encoding failed: a JPEG save failure
  std::exception_ptr refusal;    // the lossless repair did not rewrite the file

  std::span<const std::uint8_t> JpegBytes() const noexcept;
};

// Prepares an existing source: the spots are read from the parameters,
// then Q when the output is encoded. Errors of reading, loading and
// decoding leave: they end the batch.
void PrepareEntry(const std::string& source, bool jpeg, TConversionParameters& parameters,
                  const TBatchOptions& options, TEntryBuffers& buffers, TPreparedEntry& entry,
                  const std::function<void()>& checkpoint = {});

// Tells the observer of a skipped entry, or makes the output's name and
// writes it, created exclusively. JPEG failures are reported and the batch
// goes on; a BMP that cannot be created or written leaves.
void CommitEntry(const std::string& source, const TPreparedEntry& entry, TBatchObserver& observer);

}  // namespace glintmend
