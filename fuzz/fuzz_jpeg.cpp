// Any bytes as a JPEG file: load, decode, copy again, and encode what was
// decoded. Errors must be ours (EJPEG, EOSError); anything else, a crash, a
// leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzOutcome.h"
#include "core/base/Errors.h"
#include "core/jpeg/JpegImage.h"

using namespace glintmend;

namespace {

void Note(int outcome) { fuzz::NoteOutcome<512>(outcome); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TJPEGImage picture;
  try {
    picture.LoadFromMemory(std::vector<std::uint8_t>(data, data + size));
  } catch (const EJPEG& e) {
    Note(e.Code());
    return 0;
  }
  // Headers may claim up to 65500 x 65500 pixels; such a picture is legal
  // and merely slow, so the run spends its time on pictures it can afford.
  if (long(picture.Width()) * picture.Height() > (1L << 22)) return 0;

  TBitmap raster;
  try {
    picture.AssignTo(raster);
    Note(256 + raster.BitsPerPixel() + (picture.ProgressiveEncoding() ? 64 : 0));
  } catch (const EJPEG& e) {
    Note(128 + e.Code());
  } catch (const EOSError&) {
  }
  // An error is reported once; later copies give the kept raster.
  picture.AssignTo(raster);
  if (picture.Width() != raster.Width() || picture.Height() != raster.Height()) std::abort();

  if (long(raster.Width()) * raster.Height() <= (1L << 16)) {
    TJPEGImage output;
    output.Assign(raster);
    output.CompressionQuality = std::uint8_t(size % 100 + 1);
    output.Compress();
    if (raster.Empty() != output.Data().empty()) std::abort();
  }
  return 0;
}
