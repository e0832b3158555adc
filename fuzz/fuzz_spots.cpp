// Any bytes as a spot file and as a JPEG's markers: the spot parser gives
// spots or a clear error, and what the writer writes of them reads back the
// same; the Exif reader gives a time or none, never a read outside.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/jpeg/JpegExif.h"
#include "core/repair/SpotFile.h"

using namespace glintmend;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadJpegExposureTime(data, size);
  try {
    const std::vector<TSpot> spots =
        ParseSpotText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    std::string written;
    for (const TSpot& spot : spots) written += FormatSpotLine(spot, "again");
    if (ParseSpotText(written, "written") != spots) std::abort();
  } catch (const ESpotFileError&) {
  }
  return 0;
}
