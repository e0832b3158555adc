// Any bytes as a settings file: loading never fails, and what the writer
// writes back (after the program's own key writes) loads as the same
// sections and reads back key by key.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/IniFile.h"
#include "settings/IniText.h"

using namespace glintmend;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TIniText text = ParseIniText({data, size});
  SetIniValue(text, "Form", "Maximized", "1");
  SetIniValue(text, "Form", "Left", "-2147483648");
  SetIniValue(text, "Pos", "X", "50");
  SetIniValue(text, "Save", "Type", "-1");

  const std::vector<std::uint8_t> written = FormatIniText(text);
  const TIniText again = ParseIniText(written);
  Check(again == text);
  Check(FormatIniText(again) == written);

  Check(ReadProfileString(written, "form", "MAXIMIZED") == "1");
  Check(ReadProfileString(written, "Form", "Left") == "-2147483648");
  Check(ReadProfileString(written, "pos", "x") == "50");
  Check(ReadProfileString(written, "Save", "Type") == "-1");
  for (const TIniSection& section : text.Sections) {
    for (const std::string& line : section.Lines) {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string_view key = std::string_view(line).substr(0, equals);
      const std::optional<std::string_view> expected = FindIniValue(text, section.Name, key);
      const std::optional<std::string> read = ReadProfileString(written, section.Name, key);
      // A key of an earlier section of a repeated name is hidden from both.
      Check(expected.has_value() == read.has_value());
      if (!expected) continue;
      // The reader gives the same value, or its head when it is too long.
      Check(expected->substr(0, read->size()) == *read);
      Check(read->size() == expected->size() || read->size() >= 2047 - 1);
    }
  }
  return 0;
}
