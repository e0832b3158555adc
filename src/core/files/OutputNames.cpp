#include "core/files/OutputNames.h"

#include <sys/stat.h>

#include "core/files/FileIO.h"

namespace glintmend {

namespace {

// A file, or a symbolic link whatever it names: creating the output there
// would write through the link or fail.
bool NameTaken(const std::string& path) {
  struct stat st;
  return FileExists(path) || (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
}

// newExtension is "_" followed by ".ext".
std::string MakeSaveName(std::string_view source, std::string_view newExtension) {
  std::string candidate = ChangeFileExt(source, newExtension);
  // Replacing the extension of a candidate that already ends in "_.ext"
  // only puts one more "_" before the dot; do that in place so that a long
  // run of taken names costs no more than the file system's answers.
  const std::size_t dotFromEnd = newExtension.size() - 1;
  while (NameTaken(candidate)) candidate.insert(candidate.size() - dotFromEnd, 1, '_');
  return candidate;
}

}  // namespace

std::string MakeBmpSaveName(std::string_view source) { return MakeSaveName(source, "_.bmp"); }

std::string MakeJpgSaveName(std::string_view source) { return MakeSaveName(source, "_.jpg"); }

std::string NextSaveName(std::string_view taken) {
  std::string next(taken);
  const std::size_t dot = next.find_last_of("./");
  next.insert(dot != std::string::npos && next[dot] == '.' ? dot : next.size(), 1, '_');
  return next;
}

}  // namespace glintmend
