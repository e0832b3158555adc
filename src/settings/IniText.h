#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glintmend {

// How an INI file was stored, remembered so that a write gives it back in
// the same form. Plain is UTF-8 without a byte-order mark (the form of new
// files); the others have their mark.
enum class TIniEncoding { Plain, Utf8, Utf16Le, Utf16Be };

// One section: its name as spelled in the file (or by the program) and its
// lines in order. A line holding "=" is a key line: the key is the text
// before the first "=", the value the text after it.
struct TIniSection {
  std::string Name;
  std::vector<std::string> Lines;
  bool operator==(const TIniSection&) const = default;
};

// An INI file in memory. Texts are UTF-8; text from a UTF-16 file keeps
// even unpaired surrogates (as their 3-byte forms) so that it is written
// back unchanged, and text from a UTF-8 file keeps even invalid bytes.
struct TIniText {
  TIniEncoding Encoding = TIniEncoding::Plain;
  std::vector<TIniSection> Sections;
  bool operator==(const TIniText&) const = default;
};

// Never fails. The mark (FF FE, FE FF, EF BB BF) picks the encoding; lines
// end at CR LF, CR or LF; a NUL ends the text. Every line is trimmed of
// characters up to U+0020; empty lines, lines beginning with ";" and lines
// before the first section are dropped; "[name]" starts a new section even
// when one of that name exists; key lines lose the blanks around key and
// value.
TIniText ParseIniText(std::span<const std::uint8_t> bytes);

// The file's bytes: the mark of the encoding, then for each section its
// header line, its lines and one empty line, each line ending in CR LF.
std::vector<std::uint8_t> FormatIniText(const TIniText& text);

// Names and keys are compared without regard to ASCII case. Where several
// sections, or several keys in the section, bear the name, the last counts.
const TIniSection* FindIniSection(const TIniText& text, std::string_view section);
std::optional<std::string_view> FindIniValue(const TIniText& text, std::string_view section,
                                             std::string_view key);

// Updates the last line of that key in the last section of that name in
// place, spelling the key as given; otherwise appends the line to that
// section, or appends a new section holding it at the end.
void SetIniValue(TIniText& text, std::string_view section, std::string_view key,
                 std::string_view value);

// Replaces every line of the last section of that name (a list written
// whole leaves nothing of a longer one); otherwise appends a new section
// holding the lines at the end.
void SetIniSection(TIniText& text, std::string_view section, std::vector<std::string> lines);

}  // namespace glintmend
