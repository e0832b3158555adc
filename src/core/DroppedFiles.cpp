#include "core/DroppedFiles.h"

namespace glintmend {

bool IsListableImageName(std::string_view name) noexcept {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view extension = name.substr(dot);
  if (extension.find('/') != std::string_view::npos) return false;
  if (extension.size() > 5) return false;
  char lowered[5];
  for (std::size_t i = 0; i < extension.size(); ++i) {
    const char c = extension[i];
    lowered[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  const std::string_view e(lowered, extension.size());
  return e == ".bmp" || e == ".jpg" || e == ".jpeg";
}

}  // namespace glintmend
