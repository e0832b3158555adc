/*
 * Decides from a file name alone whether its extension, compared case-insensitively, matches a
 * registered graphic kind that has a raster.
 */
#include "core/DroppedFiles.h"

#include "core/files/FileNames.h"
#include "core/Picture.h"

namespace glintmend {

bool IsListableImageName(std::string_view name) noexcept {
  const std::string_view extension = FileExtension(name);
  if (extension.empty()) return false;
  for (const TGraphicKind& kind : RegisteredGraphicKinds())
    if (kind.hasRaster && SameTextAscii(extension.substr(1), kind.extension)) return true;
  return false;
}

}  // namespace glintmend
