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
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "conversion/BatchConversion.h"
#include "conversion/ConversionPlan.h"
#include "conversion/StreamedConversion.h"
#include "core/files/OutputFile.h"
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
  // skipDone (set by the caller): the output that exists already, or the
  // listed source this one is an output of.
  std::string doneAs, outputOf;
  TConversionPlan plan = TConversionPlan::RasterToBmp;
  std::optional<TOutputFile> streamed;  // a BMP written complete, named at commit
  TBitmap raster;                       // a BMP output
  TByteBuffer encoded;                  // a JPEG encoded here
  std::vector<std::uint8_t> rewritten;  // a lossless file, or one with the source's segments
  bool useRewritten = false;
  std::exception_ptr saveError;  // encoding failed: a JPEG save failure
  std::exception_ptr refusal;    // the lossless repair did not rewrite the file
  std::vector<TSpot> spotsOutside;  // spots that miss the picture
  int width = 0, height = 0;        // the picture's size, when known

  std::span<const std::uint8_t> JpegBytes() const noexcept;
};

// The path a source's output names are made from: the source itself, or
// its name part in `outputDir` when one is given.
std::string OutputBase(const std::string& source, const std::string& outputDir);

// The first name of the output-name rule for a source of `plan`.
std::string FirstOutputName(const std::string& source, TConversionPlan plan, const std::string& outputDir);

// Step 1: prepares an existing source as its plan says; a JPEG source to
// BMP is written into its unnamed output here. Errors of reading, loading
// and decoding leave: they end the batch.
void PrepareEntry(const std::string& source, const TBatchParameters& parameters, TEntryBuffers& buffers,
                  TPreparedEntry& entry, const std::function<void()>& checkpoint = {});

// Step 2: tells the observer of a skipped entry, or of the spots that miss
// the picture and then names the output and writes it, never over
// anything. The name is the next free one of the rule, from `planned`
// when given (skipDone). JPEG failures are reported and the batch goes on;
// a BMP that cannot be created or written leaves.
void CommitEntry(const std::string& source, TPreparedEntry& entry, const TBatchParameters& parameters,
                 TBatchObserver& observer, const std::string& planned = {});

}  // namespace glintmend
