#pragma once
#include <string>
#include <string_view>

#include "core/FileNames.h"

namespace glintmend {

// The output path for a source: its extension replaced by "_.bmp"
// ("_.jpg"), with one more underscore before the dot as long as a file of
// that name exists (FileExists: directories do not count). Never the name
// of an existing file.
std::string MakeBmpSaveName(std::string_view source);
std::string MakeJpgSaveName(std::string_view source);

}  // namespace glintmend
