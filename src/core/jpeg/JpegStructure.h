#pragma once
// The marker layout of a JPEG file as it stands in its bytes: what the
// lossless repair copies as it is, and where each scan's entropy-coded data
// and restart intervals lie.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace glintmend {

// A marker segment: from the 0xFF before its code to its end (code and
// length bytes included; 2 bytes for SOI and EOI).
struct TJpegSegment {
  std::uint8_t marker = 0;
  std::size_t offset = 0;
  std::size_t size = 0;
  std::span<const std::uint8_t> Bytes(std::span<const std::uint8_t> file) const {
    return file.subspan(offset, size);
  }
};

// Entropy-coded bytes between two markers: [begin, end). A restart marker
// (with any fill bytes before it) starts at end.
struct TJpegInterval {
  std::size_t begin = 0;
  std::size_t end = 0;
};

struct TJpegScan {
  std::size_t header = 0;  // index of its SOS segment
  std::vector<TJpegInterval> intervals;
};

struct TJpegStructure {
  std::vector<TJpegSegment> segments;  // SOI to EOI in file order; no RSTn
  std::vector<TJpegScan> scans;
  std::size_t end = 0;  // just past EOI: any trailing bytes start here
};

constexpr std::uint8_t kMarkerSoi = 0xD8, kMarkerEoi = 0xD9, kMarkerSos = 0xDA;
constexpr std::uint8_t kMarkerApp0 = 0xE0, kMarkerApp14 = 0xEE, kMarkerApp15 = 0xEF;
constexpr std::uint8_t kMarkerCom = 0xFE;

inline bool IsRestartMarker(std::uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }
inline bool IsAppMarker(std::uint8_t marker) { return marker >= kMarkerApp0 && marker <= kMarkerApp15; }

// Walks a whole file from SOI to EOI, reading entropy-coded data the way
// libjpeg does (0xFF, fill bytes, 0x00 is a data byte). Bytes between
// segments that are no marker are passed over. ELosslessRefusal when the
// file does not start with SOI, or ends inside a segment or a scan or
// before EOI.
TJpegStructure ReadJpegStructure(std::span<const std::uint8_t> file);

// The segments from SOI up to the first SOS (that one included), as far as
// the file holds them whole; never fails.
std::vector<TJpegSegment> ReadJpegHeaderSegments(std::span<const std::uint8_t> file);

}  // namespace glintmend
