#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <vector>

#include "core/pixels/Raster.h"
#include "core/pixels/RowSink.h"
#include "core/repair/SpotRepair.h"

namespace glintmend {

// Memory a streamed repair works in, kept from one file to the next.
struct TRowBuffers {
  TBitmap strip;  // rows on their way from the decoder to the sink
  TBitmap band;   // rows a group of repairs reads and writes
  std::vector<std::uint8_t*> pointers;
};

// Decodes a JPEG file (as DecodeJpeg does), repairs the spots (as
// RepairSpots does on the whole raster) and hands each row to the sink as
// soon as no repair can change it any more, so that rows reach the encoder
// while still in cache. Only the rows of one band of repairs and one strip
// are held, never the whole raster; the sink gets exactly the rows of the
// whole raster, top-down.
//
// A decoding error leaves (EJPEG, or EOSError for an image too large to be
// a raster). An error of the sink does not stop the decoding: the sink gets
// nothing more, the file is decoded to its end so that a decoding error
// still comes first, and the sink's error is then returned. Null when the
// sink took every row.
//
// `checkpoint`, when given, runs before each group of rows: it may wait
// (a paused batch) or throw to abandon the image (a cancelled one).
std::exception_ptr StreamJpegRepair(const std::uint8_t* data, std::size_t size,
                                    std::span<const TSpot> spots, TRowSink& sink,
                                    TRowBuffers& buffers,
                                    const std::function<void()>& checkpoint = {});

}  // namespace glintmend
