#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>

#include "conversion/BatchConversion.h"
#include "core/files/OutputFile.h"
#include "core/pixels/ByteBuffer.h"
#include "core/jpeg/StreamedJpegRepair.h"
#include "core/pixels/Raster.h"
#include "core/repair/SpotRepair.h"

namespace glintmend {

// Memory a batch streams its files through, kept from file to file.
struct TStreamBuffers {
  TByteBuffer source;  // the source file
  TRowBuffers rows;
};

// Reads a JPEG source, decodes it, repairs the spots and encodes the rows
// at `quality` into `encoded` as they come: the bytes the whole repaired
// raster would be encoded to. Errors of reading or decoding leave, as the
// picture loader's would; an encoding error is returned, to be reported as
// a JPEG save failure once the output has its name. `checkpoint` as for
// StreamJpegRepair.
std::exception_ptr EncodeRepairedJpeg(const std::string& source, std::span<const TSpot> spots,
                                      int quality, TStreamBuffers& buffers, TByteBuffer& encoded,
                                      const std::function<void()>& checkpoint = {});

// Converts an existing JPEG source to a BMP output as the batch does, but
// with each row written to its place in the file as soon as it is
// repaired. The file is made unnamed in the folder of `candidate` once the
// header is read, and handed back complete, still unnamed: the batch names
// it in list order (TOutputFile::Commit), so any number of them can be
// written at once and only a complete output is ever named. Reading and
// decoding errors leave first, then the writer's (the file cannot be
// created or written), as they would after the whole raster was made.
TOutputFile StreamJpegToBmp(const std::string& source, std::span<const TSpot> spots, const std::string& candidate,
                            TStreamBuffers& buffers, const std::function<void()>& checkpoint = {});

}  // namespace glintmend
