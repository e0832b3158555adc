#pragma once
// The one reading of a file name's extension that every caller shares: the
// picture loader, the output names, the settings file's name and the
// dropped files.
#include <string>
#include <string_view>

namespace glintmend {

// The extension of a path's name part (after its last "/"): from its last
// dot to the end, dot included; empty when the name part has no dot. "\"
// and ":" are ordinary characters.
constexpr std::string_view FileExtension(std::string_view path) noexcept {
  const std::size_t delimiter = path.find_last_of("./");
  if (delimiter == std::string_view::npos || path[delimiter] != '.') return {};
  return path.substr(delimiter);
}

// The name with its extension put in place by newExtension, or
// newExtension appended when the name part has no dot.
inline std::string ChangeFileExt(std::string_view name, std::string_view newExtension) {
  std::string result(name.substr(0, name.size() - FileExtension(name).size()));
  result += newExtension;
  return result;
}

// Whether two texts are equal once ASCII capitals in `text` are made small;
// `lower` is already small. No other character is changed.
constexpr bool SameTextAscii(std::string_view text, std::string_view lower) noexcept {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != lower[i]) return false;
  }
  return true;
}

}  // namespace glintmend
