/*
 * Tells a placeable WMF from an EMF by the first four bytes and converts the bounds its header
 * states into pixels at 96 per inch. The whole file is then kept as shared bytes.
 */
#include "core/graphic/MetafileGraphic.h"

#include <cstdlib>

#include "core/base/Errors.h"
#include "core/files/FileIO.h"
#include "core/pixels/LittleEndian.h"

namespace glintmend {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kWmfHeaderSize = 18;
constexpr std::uint32_t kEmrHeader = 1;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::size_t kEmfHeaderSize = 88;
constexpr int kPixelsPerInch = 96;
constexpr int kHundredthsMmPerInch = 2540;

EInvalidGraphic InvalidMetafile() { return EInvalidGraphic(TMessageId::InvalidMetafile, {}); }

// A stated extent in units of unitsPerInch, as pixels.
int ToPixels(std::int64_t extent, std::int64_t unitsPerInch) {
  // The sign of the extent is dropped and the division truncates: a placeable box 1440 units wide
  // at 1440 per inch gives 96 pixels, and an EMF frame 2540 hundredths of a mm wide also gives 96.
  const std::int64_t pixels = std::llabs(extent) * kPixelsPerInch / unitsPerInch;
  if (pixels > TMetafile::kMaxSide) throw InvalidMetafile();
  return int(pixels);
}

}  // namespace

void TMetafile::LoadFromFile(const std::string& path) { LoadFromMemory(ReadWholeFile(path)); }

void TMetafile::LoadFromMemory(std::vector<std::uint8_t> data) {
  int width = 0;
  int height = 0;
  bool enhanced = false;
  const std::size_t size = data.size();
  const std::uint8_t* p = data.data();
  if (size == 0) {
    // nothing to show
  } else if (size < 4) {
    throw EReadError();
  } else if (ReadLE32(p) == kPlaceableKey) {
    // Both the placeable header and the standard WMF header after it must be present before any of
    // their fields is read.
    if (size < kPlaceableSize + kWmfHeaderSize) throw EReadError();
    // Bounding box (left, top, right, bottom) in units of `inch` per inch.
    const auto box = [p](int i) { return std::int64_t(std::int16_t(ReadLE16(p + 6 + 2 * i))); };
    const unsigned inch = ReadLE16(p + 14);
    const std::uint8_t* wmf = p + kPlaceableSize;
    const unsigned type = ReadLE16(wmf);
    // The WMF header's size field counts 16-bit words, so it must be 9.
    if (inch == 0 || (type != 1 && type != 2) || ReadLE16(wmf + 2) != kWmfHeaderSize / 2)
      throw InvalidMetafile();
    width = ToPixels(box(2) - box(0), inch);
    height = ToPixels(box(3) - box(1), inch);
  } else if (ReadLE32(p) == kEmrHeader) {
    if (size < kEmfHeaderSize) throw EReadError();
    // The header record's own size, at byte 4, must cover the 88 bytes read here.
    if (ReadLE32(p + 40) != kEmfSignature || ReadLE32(p + 4) < kEmfHeaderSize)
      throw InvalidMetafile();
    // The frame (left, top, right, bottom, inclusive) in 0.01 mm.
    const auto frame = [p](int i) { return std::int64_t(std::int32_t(ReadLE32(p + 24 + 4 * i))); };
    width = ToPixels(frame(2) - frame(0), kHundredthsMmPerInch);
    height = ToPixels(frame(3) - frame(1), kHundredthsMmPerInch);
    enhanced = true;
  } else {
    throw InvalidMetafile();
  }
  // Only after every check do the members change, so a failure keeps the previous metafile.
  data_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(data));
  width_ = width;
  height_ = height;
  enhanced_ = enhanced;
}

}  // namespace glintmend
