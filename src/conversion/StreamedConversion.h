#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>

#include "conversion/BatchConversion.h"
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

// Reads a JPEG source into `raster`, repaired: the raster the picture
// loader, the copy into a raster and the repair would give, with the same
// errors, but without holding the decoded picture beside it.
void LoadRepairedJpeg(const std::string& source, std::span<const TSpot> spots, TStreamBuffers& buffers,
                      TBitmap& raster, const std::function<void()>& checkpoint = {});

// Converts an existing JPEG source to a BMP output as the batch does, but
// with each row written to its place in the file as soon as it is
// repaired. The name is made before decoding (the batch writes nothing
// meanwhile) and the file created once the header is read; a decoding
// error removes it again, so only a complete output ever stays. Reading and
// decoding errors leave first, then the writer's (the file cannot be
// created or written), as they would after the whole raster was made.
void StreamJpegToBmp(const std::string& source, std::span<const TSpot> spots, TStreamBuffers& buffers,
                     TBatchObserver& observer);

}  // namespace glintmend
