#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/IniText.h"

namespace glintmend {

// The value of a key in an INI file's bytes, as TIniFile reads it: the same
// reading as the writer's (ParseIniText, FindIniValue), so what the writer
// stores is what is read back; values are cut to 2047 UTF-16 code units.
// No value when the section or the key is missing.
std::optional<std::string> ReadProfileString(std::span<const std::uint8_t> bytes,
                                             std::string_view section, std::string_view key);

// The keyed reader of the settings file. The file is read once, when the
// reader is made; nothing fails: a missing or unreadable file, section or
// key gives the default.
class TIniFile {
 public:
  explicit TIniFile(const std::string& path);

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // The text read (default empty) through StrToIntDef with def.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;
  // ReadInteger with 1 or 0 as the default; true when not 0.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // The file as read (a list section is read at once, not key by key).
  const TIniText& Text() const noexcept { return text_; }

 private:
  TIniText text_;
};

}  // namespace glintmend
