#pragma once
// One entry of the batch in two steps, each said where it happens:
//  1. PrepareEntry, on a worker thread, several entries at once: all that
//     needs no output name (reading, decoding, repairing, encoding).
//  2. CommitEntry, on the calling thread, one entry after the other in list
//     order: the output is named (the next free name, made only now) and
//     written, and the observer told.
// Run back to back they are the batch's entry.
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "conversion/BatchConversion.h"
#include "conversion/ConversionPlan.h"
#include "conversion/StreamedConversion.h"
#include "core/pixels/ByteBuffer.h"
#include "core/pixels/Raster.h"

namespace glintmend {

// What a thread keeps from entry to entry.
struct TEntryBuffers {
  TStreamBuffers stream;
  std::vector<std::uint8_t> fileBytes;
};

// An entry prepared and waiting for its output.
struct TPreparedEntry {
  bool skipped = false;  // no file at the entry (set by the caller)
  TConversionPlan plan = TConversionPlan::RasterToBmp;
  // JpegStreamedToBmp left whole to CommitEntry, which names the output
  // before decoding (a batch of one job).
  bool streamAtCommit = false;
  TBitmap raster;                       // a BMP output
  TByteBuffer encoded;                  // a JPEG encoded here
  std::vector<std::uint8_t> rewritten;  // a lossless file, or one with the source's segments
  bool useRewritten = false;
  std::exception_ptr saveError;  // encoding failed: a JPEG save failure
  std::exception_ptr refusal;    // the lossless repair did not rewrite the file

  std::span<const std::uint8_t> JpegBytes() const noexcept;
};

// Step 1: prepares an existing source as its plan says. With
// `streamBmpAtCommit`, a JPEG source to BMP is left to CommitEntry. Errors
// of reading, loading and decoding leave: they end the batch.
void PrepareEntry(const std::string& source, const TBatchParameters& parameters, bool streamBmpAtCommit,
                  TEntryBuffers& buffers, TPreparedEntry& entry, const std::function<void()>& checkpoint = {});

// Step 2: tells the observer of a skipped entry, or names the output and
// writes it, created exclusively (a streamed BMP is read, decoded and
// written here, through `buffers`). JPEG failures are reported and the
// batch goes on; a BMP that cannot be created or written leaves.
void CommitEntry(const std::string& source, const TPreparedEntry& entry, const TBatchParameters& parameters,
                 TEntryBuffers& buffers, TBatchObserver& observer);

}  // namespace glintmend
