/*
 * Splices the encoded file's head, the source's carried metadata segments and the encoded file's
 * remainder, in that order. A damaged source contributes only its header segments.
 */
#include "core/jpeg/JpegMetadata.h"

#include "core/base/Errors.h"
#include "core/jpeg/JpegStructure.h"

namespace glintmend {

namespace {

bool IsCarried(std::uint8_t marker) {
  return (IsAppMarker(marker) && marker != kMarkerApp0 && marker != kMarkerApp14) || marker == kMarkerCom;
}

// Every segment of the source; only its header when the rest is damaged.
std::vector<TJpegSegment> SourceSegments(std::span<const std::uint8_t> source) {
  try {
    return ReadJpegStructure(source).segments;
  } catch (const ELosslessRefusal&) {
    return ReadJpegHeaderSegments(source);
  }
}

}  // namespace

std::vector<std::uint8_t> WithJpegMetadata(std::span<const std::uint8_t> encoded,
                                           std::span<const std::uint8_t> source) {
  const std::vector<TJpegSegment> ours = ReadJpegHeaderSegments(encoded);
  // The insertion point is 0 when no segments were read and 2 (after SOI) otherwise. When the
  // second segment is APP0, it is that segment's end: an APP0 at offset 2 with size 18 gives 20.
  std::size_t at = ours.empty() ? 0 : 2;
  if (ours.size() > 1 && ours[1].marker == kMarkerApp0) at = ours[1].offset + ours[1].size;

  std::vector<std::uint8_t> result(encoded.begin(), encoded.begin() + std::ptrdiff_t(at));
  for (const TJpegSegment& s : SourceSegments(source))
    if (IsCarried(s.marker)) {
      const auto bytes = s.Bytes(source);
      result.insert(result.end(), bytes.begin(), bytes.end());
    }
  result.insert(result.end(), encoded.begin() + std::ptrdiff_t(at), encoded.end());
  return result;
}

}  // namespace glintmend
