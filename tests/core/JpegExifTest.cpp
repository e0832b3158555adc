/*
 * Tests ReadJpegExposureTime on one JPEG of the worked example, into which WithSegment puts an
 * Exif segment built by ExifExposureSegment. Values are read in either byte order, and also when
 * the Exif segment sits behind another APP segment. It gives none for no Exif, empty input, or a
 * zero numerator or denominator. It then feeds cut and altered segments, ignoring the answers, so
 * that only a crash or a memory-checker report fails.
 */
#include "core/jpeg/JpegExif.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ExifSegment.h"
#include "support/JpegEncoding.h"
#include "support/WorkedExample.h"

namespace glintmend {
namespace {

using testing::ExifExposureSegment;
using testing::WithSegment;

std::optional<double> Exposure(const std::string& bytes) {
  return ReadJpegExposureTime(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

const std::string& Plain() {
  // Static, so the picture is encoded once and shared by every test.
  static const std::string jpeg = testing::EncodedAt(testing::WorkedExample(), 90);
  return jpeg;
}

TEST(JpegExif, ReadsTheExposureTimeInEitherByteOrder) {
  // Exact equality holds because 1.0 / 250 is the same double the reader should form from the
  // rational 1/250.
  EXPECT_EQ(Exposure(WithSegment(Plain(), ExifExposureSegment(1, 250))), 1.0 / 250);
  EXPECT_EQ(Exposure(WithSegment(Plain(), ExifExposureSegment(30, 1, true))), 30.0);
  // Behind another APP segment (JFIF comes first in most files).
  const std::string app0("\xFF\xE0\x00\x04zz", 6);
  EXPECT_EQ(Exposure(WithSegment(Plain(), app0 + ExifExposureSegment(2, 1))), 2.0);
}

TEST(JpegExif, NoneWithoutExifOrWhenItIsDamaged) {
  EXPECT_EQ(Exposure(Plain()), std::nullopt);
  EXPECT_EQ(Exposure(""), std::nullopt);
  // A zero denominator and a zero time are both refused rather than giving infinity or 0.
  EXPECT_EQ(Exposure(WithSegment(Plain(), ExifExposureSegment(1, 0))), std::nullopt);
  EXPECT_EQ(Exposure(WithSegment(Plain(), ExifExposureSegment(0, 100))), std::nullopt);
  // Every cut and every changed byte of the segment: an answer or none, never a read outside.
  const std::string segment = ExifExposureSegment(1, 60, true);
  for (std::size_t cut = 0; cut < segment.size(); ++cut) {
    const std::string file = WithSegment(Plain(), segment.substr(0, cut));
    // Results are discarded on purpose; the loop only checks that reading stays in bounds.
    Exposure(file);
    Exposure(file.substr(0, 2 + cut));
  }
  for (std::size_t at = 0; at < segment.size(); ++at)
    for (int value : {0x00, 0x01, 0x7F, 0xFF}) {
      std::string damaged = segment;
      damaged[at] = char(value);
      const std::string file = WithSegment(Plain(), damaged);
      Exposure(file.substr(0, 2 + damaged.size()));
    }
}

}  // namespace
}  // namespace glintmend
