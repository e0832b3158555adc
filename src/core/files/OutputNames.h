#pragma once
#include <string>
#include <string_view>

#include "core/files/FileNames.h"

namespace glintmend {

// The output path for a source: its extension replaced by "_.bmp"
// ("_.jpg"), with one more underscore before the dot as long as a file of
// that name exists (FileExists: directories do not count) or a symbolic link
// of that name does (dangling or not). Never the name of an existing file.
// Only a name: TOutputFile::CreateNew makes the file, and moves on along the
// same rule should the name be taken by then.
std::string MakeBmpSaveName(std::string_view source);
std::string MakeJpgSaveName(std::string_view source);

// The name after a taken output name: one more underscore before its last
// dot (img_.bmp gives img__.bmp).
std::string NextSaveName(std::string_view taken);

}  // namespace glintmend
