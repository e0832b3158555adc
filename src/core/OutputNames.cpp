#include "core/OutputNames.h"

#include "core/FileIO.h"

namespace glintmend {

namespace {

// newExtension is "_" followed by ".ext".
std::string MakeSaveName(std::string_view source, std::string_view newExtension) {
  std::string candidate = ChangeFileExt(source, newExtension);
  // Replacing the extension of a candidate that already ends in "_.ext"
  // only puts one more "_" before the dot; do that in place so that a long
  // run of taken names costs no more than the file system's answers.
  const std::size_t dotFromEnd = newExtension.size() - 1;
  while (FileExists(candidate)) candidate.insert(candidate.size() - dotFromEnd, 1, '_');
  return candidate;
}

}  // namespace

std::string MakeBmpSaveName(std::string_view source) { return MakeSaveName(source, "_.bmp"); }

std::string MakeJpgSaveName(std::string_view source) { return MakeSaveName(source, "_.jpg"); }

}  // namespace glintmend
