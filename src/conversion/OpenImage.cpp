/*
 * Returns false and changes nothing when no file is at the path; otherwise loads the file into
 * imageA, then empties imageB.
 */
#include "conversion/OpenImage.h"

#include "core/files/FileIO.h"

namespace glintmend {

bool OpenImage(const std::string& path, TPicture& imageA, TPicture& imageB) {
  if (!FileExists(path)) return false;
  imageA.LoadFromFile(path);
  imageB.Clear();
  return true;
}

}  // namespace glintmend
