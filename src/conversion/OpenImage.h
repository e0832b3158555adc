#pragma once
#include <string>

#include "core/Picture.h"

namespace glintmend {

// Opening a source image. No file at the path: nothing changes and the
// result is false. Otherwise the file is loaded into imageA with the picture
// loader (an error leaves, and both pictures stay as they were), imageB is
// emptied, and true tells the caller to repaint both magnifiers.
bool OpenImage(const std::string& path, TPicture& imageA, TPicture& imageB);

}  // namespace glintmend
