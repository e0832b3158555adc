/*
 * Walks a JPEG's marker segments up to the first scan and, for each Exif APP1 segment, follows the
 * first directory's pointer to the Exif directory and reads the exposure from it. TTiffReader
 * keeps the byte order found by ReadHeader, so that must run before any other read. Every read
 * reports failure instead of reading out of bounds.
 */
#include "core/jpeg/JpegExif.h"

#include <cmath>
#include <string_view>

namespace glintmend {

namespace {

constexpr std::uint8_t kMarkerSOI = 0xD8, kMarkerEOI = 0xD9, kMarkerSOS = 0xDA, kMarkerAPP1 = 0xE1;
constexpr std::uint16_t kTagExifIfd = 0x8769;
constexpr std::uint16_t kTagExposureTime = 0x829A;
constexpr std::uint16_t kTagShutterSpeedValue = 0x9201;
constexpr std::uint16_t kTypeLong = 4, kTypeRational = 5, kTypeSRational = 10;

// The TIFF structure inside the Exif segment; every read is bounds-checked.
class TTiffReader {
 public:
  TTiffReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool ReadHeader(std::uint32_t& firstIfd) {
    // Eight bytes are needed: the byte-order mark, the magic 42 and the offset of the first
    // directory.
    if (size_ < 8) return false;
    if (data_[0] == 'I' && data_[1] == 'I') {
      bigEndian_ = false;
    } else if (data_[0] == 'M' && data_[1] == 'M') {
      bigEndian_ = true;
    } else {
      return false;
    }
    std::uint16_t magic;
    return U16(2, magic) && magic == 42 && U32(4, firstIfd);
  }

  // The entry of `tag` in the directory at `ifd`: its type, count and the
  // offset of its 4-byte value field.
  bool FindEntry(std::uint32_t ifd, std::uint16_t tag, std::uint16_t& type, std::uint32_t& count,
                 std::size_t& valueField) {
    std::uint16_t entries;
    if (!U16(ifd, entries)) return false;
    for (std::uint32_t i = 0; i < entries; ++i) {
      // Each entry is 12 bytes, after the directory's 2-byte count: tag, type, count, then the
      // 4-byte value field.
      const std::size_t entry = std::size_t(ifd) + 2 + std::size_t(i) * 12;
      std::uint16_t entryTag;
      // A directory cut short ends the search as not found.
      if (!U16(entry, entryTag) || !U16(entry + 2, type) || !U32(entry + 4, count)) return false;
      if (entryTag == tag) {
        valueField = entry + 8;
        return true;
      }
    }
    return false;
  }

  // A (signed) rational whose 8 bytes lie at the offset in `valueField`.
  bool Rational(std::size_t valueField, bool isSigned, double& value) {
    std::uint32_t offset, numerator, denominator;
    // The value field holds an offset from the start of the TIFF data, where the numerator and
    // denominator lie.
    if (!U32(valueField, offset) || !U32(offset, numerator) || !U32(std::size_t(offset) + 4, denominator))
      return false;
    if (denominator == 0) return false;
    value = isSigned ? double(std::int32_t(numerator)) / double(std::int32_t(denominator))
                     : double(numerator) / double(denominator);
    return std::isfinite(value);
  }

  bool U16(std::size_t at, std::uint16_t& value) const {
    // Two comparisons, so that a large offset cannot wrap around when 2 is added.
    if (at > size_ || size_ - at < 2) return false;
    value = bigEndian_ ? std::uint16_t(data_[at] << 8 | data_[at + 1])
                       : std::uint16_t(data_[at + 1] << 8 | data_[at]);
    return true;
  }
  bool U32(std::size_t at, std::uint32_t& value) const {
    if (at > size_ || size_ - at < 4) return false;
    const std::uint8_t* p = data_ + at;
    value = bigEndian_ ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                       : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  bool bigEndian_ = false;
};

std::optional<double> ExposureFromTiff(const std::uint8_t* data, std::size_t size) {
  TTiffReader tiff(data, size);
  std::uint32_t ifd0, exifIfd, count;
  std::uint16_t type;
  std::size_t field;
  // Without an Exif directory pointer of type LONG there is nothing to read.
  if (!tiff.ReadHeader(ifd0) || !tiff.FindEntry(ifd0, kTagExifIfd, type, count, field) ||
      type != kTypeLong || !tiff.U32(field, exifIfd))
    return std::nullopt;
  double value;
  // ExposureTime wins when it is a positive unsigned rational; otherwise a signed APEX value v
  // within -30..30 gives 2^-v seconds, so v = 7 gives 1/128 s.
  if (tiff.FindEntry(exifIfd, kTagExposureTime, type, count, field) && type == kTypeRational &&
      count >= 1 && tiff.Rational(field, false, value) && value > 0)
    return value;
  // APEX: time = 2^-value.
  if (tiff.FindEntry(exifIfd, kTagShutterSpeedValue, type, count, field) && type == kTypeSRational &&
      count >= 1 && tiff.Rational(field, true, value) && value > -30 && value < 30)
    return std::exp2(-value);
  return std::nullopt;
}

}  // namespace

std::optional<double> ReadJpegExposureTime(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != kMarkerSOI) return std::nullopt;
  std::size_t at = 2;
  // A marker and its length take four bytes, so a shorter tail ends the walk.
  while (at + 4 <= size) {
    if (data[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // Exif data come before the image data, so the walk stops at the first scan or at the end of
    // the image.
    if (marker == kMarkerSOS || marker == kMarkerEOI) return std::nullopt;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    const std::size_t length = std::size_t(data[at + 2]) << 8 | data[at + 3];
    // The length counts its own two bytes but not the marker, and a length that runs past the file
    // ends the search.
    if (length < 2 || length > size - at - 2) return std::nullopt;
    const std::uint8_t* segment = data + at + 4;
    const std::size_t segmentSize = length - 2;
    constexpr std::string_view kExif("Exif\0\0", 6);
    if (marker == kMarkerAPP1 && segmentSize >= kExif.size() &&
        std::string_view(reinterpret_cast<const char*>(segment), kExif.size()) == kExif) {
      // A damaged Exif segment does not end the walk, because a later APP1 segment may still give
      // the time.
      if (auto exposure = ExposureFromTiff(segment + kExif.size(), segmentSize - kExif.size()))
        return exposure;
    }
    // Example: an APP1 segment of length 100 at offset 2 moves the walk to offset 104.
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace glintmend
