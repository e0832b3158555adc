/*
 * Shared bodies for the graphic classes: the generic load-then-copy path, and the file-bytes
 * kinds' refusal of a raster and their data access.
 */
#include "core/graphic/Graphic.h"

#include "core/base/Errors.h"

namespace glintmend {

void TGraphic::LoadRasterFromFile(const std::string& path, TBitmap& raster,
                                  std::vector<std::uint8_t>&) {
  LoadFromFile(path);
  AssignTo(raster);
}

const TBitmap& TFileBytesGraphic::Raster() { throw EConvertError(ClassName(), "TBitmap"); }

const std::vector<std::uint8_t>& TFileBytesGraphic::Data() const noexcept {
  // A file-bytes graphic that was never loaded has no shared bytes, so its data read as empty.
  static const std::vector<std::uint8_t> kNone;
  return data_ ? *data_ : kNone;
}

}  // namespace glintmend
