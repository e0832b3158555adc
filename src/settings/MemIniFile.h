#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/IniText.h"

namespace glintmend {

// The writer of the settings file: the whole file in memory (TIniText),
// changed key by key and written back at once. Sections and keys it does
// not touch survive; comments, blank lines and spacing do not.
class TMemIniFile {
 public:
  // Loads the file when one exists at path (with its encoding).
  // EFOpenError when it exists but cannot be opened (or is a folder or
  // some other non-file), EReadError when reading it fails.
  explicit TMemIniFile(std::string path);

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Decimal, "-" for negatives.
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  // "1" or "0".
  void WriteBool(std::string_view section, std::string_view key, bool value);
  // The section's lines, all of them (SetIniSection).
  void WriteSection(std::string_view section, std::vector<std::string> lines);

  // Replaces the file by the memory copy (ReplaceFileContents: EFCreateError,
  // EWriteError, the old file unchanged on failure).
  void UpdateFile() const;

  const TIniText& Text() const noexcept { return text_; }

 private:
  std::string path_;
  TIniText text_;
};

}  // namespace glintmend
