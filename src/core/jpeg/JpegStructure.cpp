#include "core/jpeg/JpegStructure.h"

#include <cstring>

#include "core/base/Errors.h"

namespace glintmend {

namespace {

// Position of the next marker code at or after `pos`: the byte after a run
// of 0xFF that is not 0x00 (0xFF 0x00 is a stuffed data byte in a scan and
// skipped garbage between segments). The file size when none follows.
std::size_t NextMarkerCode(std::span<const std::uint8_t> file, std::size_t pos) {
  const std::uint8_t* data = file.data();
  const std::size_t size = file.size();
  while (pos < size) {
    const void* found = std::memchr(data + pos, 0xFF, size - pos);
    if (!found) return size;
    std::size_t code = std::size_t(static_cast<const std::uint8_t*>(found) - data) + 1;
    while (code < size && data[code] == 0xFF) ++code;
    if (code >= size) return size;
    if (data[code] != 0x00) return code;
    pos = code + 1;
  }
  return size;
}

// Start of the fill-byte run that ends at the marker code `code`.
std::size_t FillStart(std::span<const std::uint8_t> file, std::size_t code, std::size_t floor) {
  std::size_t start = code - 1;
  while (start > floor && file[start - 1] == 0xFF) --start;
  return start;
}

}  // namespace

TJpegStructure ReadJpegStructure(std::span<const std::uint8_t> file) {
  if (file.size() < 2 || file[0] != 0xFF || file[1] != kMarkerSoi) throw ELosslessRefusal::NotJpeg();
  TJpegStructure result;
  result.segments.push_back({kMarkerSoi, 0, 2});
  std::size_t pos = 2;
  for (;;) {
    const std::size_t code = NextMarkerCode(file, pos);
    if (code >= file.size()) throw ELosslessRefusal::CutShort();
    const std::uint8_t marker = file[code];
    const std::size_t offset = code - 1;
    if (marker == kMarkerEoi) {
      result.segments.push_back({marker, offset, 2});
      result.end = code + 1;
      return result;
    }
    if (marker == kMarkerSoi) throw ELosslessRefusal::Damaged();
    if (IsRestartMarker(marker) || marker == 0x01) {  // no length: stand alone
      result.segments.push_back({marker, offset, 2});
      pos = code + 1;
      continue;
    }
    if (file.size() - code < 3) throw ELosslessRefusal::CutShort();
    const std::size_t length = std::size_t(file[code + 1]) << 8 | file[code + 2];
    if (length < 2) throw ELosslessRefusal::Damaged();
    if (file.size() - (code + 1) < length) throw ELosslessRefusal::CutShort();
    result.segments.push_back({marker, offset, length + 2});
    pos = code + 1 + length;
    if (marker != kMarkerSos) continue;

    // The scan's entropy-coded data, up to the first marker that is no RSTn.
    TJpegScan scan;
    scan.header = result.segments.size() - 1;
    std::size_t begin = pos;
    for (;;) {
      const std::size_t next = NextMarkerCode(file, begin);
      if (next >= file.size()) throw ELosslessRefusal::CutShort();
      const std::size_t end = FillStart(file, next, begin);
      scan.intervals.push_back({begin, end});
      if (!IsRestartMarker(file[next])) {
        pos = end;
        break;
      }
      begin = next + 1;
    }
    result.scans.push_back(std::move(scan));
  }
}

std::vector<TJpegSegment> ReadJpegHeaderSegments(std::span<const std::uint8_t> file) {
  std::vector<TJpegSegment> segments;
  if (file.size() < 2 || file[0] != 0xFF || file[1] != kMarkerSoi) return segments;
  segments.push_back({kMarkerSoi, 0, 2});
  for (std::size_t pos = 2;;) {
    const std::size_t code = NextMarkerCode(file, pos);
    if (code + 2 >= file.size()) return segments;
    const std::uint8_t marker = file[code];
    if (marker == kMarkerEoi || marker == kMarkerSoi) return segments;
    if (IsRestartMarker(marker) || marker == 0x01) {
      pos = code + 1;
      continue;
    }
    const std::size_t length = std::size_t(file[code + 1]) << 8 | file[code + 2];
    if (length < 2 || file.size() - (code + 1) < length) return segments;
    segments.push_back({marker, code - 1, length + 2});
    if (marker == kMarkerSos) return segments;
    pos = code + 1 + length;
  }
}

}  // namespace glintmend
