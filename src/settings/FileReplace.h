#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace glintmend {

// Writes bytes as the whole new content of the file at path without ever
// leaving it cut short: they go to a new file in the same folder, which
// takes the old file's place, owner and permissions only once complete. A
// symbolic link is kept and the file it names is replaced.
//   EFCreateError: the file is read-only (no write permission bit at all,
//                  for root too), is no regular file, or its folder takes
//                  no new file;
//   EWriteError:   the bytes could not all be written (a full disk).
// In every failure the old file is unchanged and no new file is left.
void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace glintmend
