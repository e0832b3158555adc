/*
 * Checks an icon file's header and directory, then keeps the whole file as shared bytes and takes
 * its width and height from the first directory entry.
 */
#include "core/graphic/IconGraphic.h"

#include "core/base/Errors.h"
#include "core/files/FileIO.h"
#include "core/pixels/LittleEndian.h"

namespace glintmend {

namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;

EInvalidGraphic InvalidIcon() { return EInvalidGraphic(TMessageId::InvalidIcon, {}); }

}  // namespace

void TIcon::LoadFromFile(const std::string& path) { LoadFromMemory(ReadWholeFile(path)); }

void TIcon::LoadFromMemory(std::vector<std::uint8_t> data) {
  int width = 0;
  int height = 0;
  // Empty data skip every check and give a 0 by 0 icon, which counts as empty.
  if (!data.empty()) {
    const std::size_t size = data.size();
    if (size < kHeaderSize) throw EReadError();
    const std::uint8_t* p = data.data();
    // Reserved 0, type 1 (icon; 2 would be a cursor), at least one image.
    const unsigned count = ReadLE16(p + 4);
    if (ReadLE16(p) != 0 || ReadLE16(p + 2) != 1 || count == 0) throw InvalidIcon();
    // The directory holds count entries of 16 bytes after the 6-byte header, so two entries need
    // at least 38 bytes.
    if (size < kHeaderSize + count * kEntrySize) throw EReadError();
    for (unsigned i = 0; i < count; ++i) {
      const std::uint8_t* entry = p + kHeaderSize + i * kEntrySize;
      const std::uint64_t bytes = ReadLE32(entry + 8);
      const std::uint64_t offset = ReadLE32(entry + 12);
      // Each image must be non-empty and lie wholly after the directory and within the file; the
      // 64-bit sum keeps offset plus bytes from wrapping.
      if (bytes == 0 || offset < kHeaderSize + count * kEntrySize || offset + bytes > size)
        throw InvalidIcon();
    }
    // A width or height byte of 0 means 256.
    width = p[kHeaderSize] ? p[kHeaderSize] : 256;
    height = p[kHeaderSize + 1] ? p[kHeaderSize + 1] : 256;
  }
  // The members change only after every check has passed, so a throw leaves the previous contents
  // in place.
  data_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(data));
  width_ = width;
  height_ = height;
}

}  // namespace glintmend
