/*
 * Replaces a file's contents through TOutputFile; the new bytes count only once Commit follows a
 * complete Write.
 */
#include "settings/FileReplace.h"

#include "core/files/OutputFile.h"

namespace glintmend {

void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes) {
  TOutputFile file = TOutputFile::ReplaceContents(path);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

}  // namespace glintmend
