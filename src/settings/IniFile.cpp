#include "settings/IniFile.h"

#include <sys/stat.h>

#include <exception>
#include <vector>

#include "core/files/FileIO.h"
#include "settings/IniText.h"
#include "settings/IntegerText.h"

namespace glintmend {

namespace {

constexpr std::size_t kMaxValueUnits = 2047;

// The longest head of a UTF-8 text that fits in kMaxValueUnits UTF-16 code
// units, never cutting a character in two.
std::string_view CutValue(std::string_view value) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto b = std::uint8_t(value[i]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte
    const std::size_t n = b >= 0xF0 ? 2 : 1;
    if (units + n > kMaxValueUnits) return value.substr(0, i);
    units += n;
  }
  return value;
}

std::optional<std::string> ValueIn(const TIniText& text, std::string_view section, std::string_view key) {
  const std::optional<std::string_view> value = FindIniValue(text, section, key);
  if (!value) return std::nullopt;
  return std::string(CutValue(*value));
}

}  // namespace

std::optional<std::string> ReadProfileString(std::span<const std::uint8_t> bytes,
                                             std::string_view section, std::string_view key) {
  return ValueIn(ParseIniText(bytes), section, key);
}

TIniFile::TIniFile(const std::string& path) {
  struct stat st;
  // Only a regular file: a device or a pipe could give endless bytes or block.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  try {
    text_ = ParseIniText(ReadWholeFile(path));
  } catch (const std::exception&) {
    // unreadable: every key gives its default
  }
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  std::optional<std::string> value = ValueIn(text_, section, key);
  return value ? std::move(*value) : std::string(def);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t def) const {
  return StrToIntDef(ReadString(section, key, ""), def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

}  // namespace glintmend
