#pragma once
#include <string_view>

namespace glintmend {

// Whether a file dropped on the window belongs in the image list: the
// extension of its name, from the last "." with no "/" after it, with A to Z
// turned into a to z and nothing else changed, is one of a kind the picture
// loader can convert (a kind with a raster: ".bmp", ".jpg" or ".jpeg").
// Only the name is looked at: a folder named x.jpg belongs too.
bool IsListableImageName(std::string_view name) noexcept;

}  // namespace glintmend
