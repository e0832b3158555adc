#pragma once
#include <string>
#include <string_view>

namespace glintmend {

// The name with its extension (from the last "." after the last "/") put
// in place by newExtension, or newExtension appended when the name part has
// no dot. "\" and ":" are ordinary characters here.
std::string ChangeFileExt(std::string_view name, std::string_view newExtension);

// The output path for a source: its extension replaced by "_.bmp"
// ("_.jpg"), with one more underscore before the dot as long as a file of
// that name exists (FileExists: directories do not count). Never the name
// of an existing file.
std::string MakeBmpSaveName(std::string_view source);
std::string MakeJpgSaveName(std::string_view source);

}  // namespace glintmend
