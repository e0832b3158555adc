/*
 * Moves the program's settings between an INI file and a TSettingsTarget. ReadSettings reads
 * through a read-only TIniFile and hands each value to the target, with the target's current value
 * as the default. WriteSettings gathers every value into a TMemIniFile, which keeps the file's
 * other sections, and writes it out once at the end with UpdateFile. The Spots section is handled
 * separately by ReadSpots and WriteSpots, and only for targets whose StoredSpots returns a value.
 */
#include "settings/SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "core/base/Errors.h"
#include "core/files/FileIO.h"
#include "core/repair/SpotFile.h"
#include "settings/IniFile.h"
#include "settings/IniText.h"
#include "settings/IntegerText.h"
#include "settings/MemIniFile.h"

namespace glintmend {

namespace {

// 32-bit arithmetic as the window system's: wraps instead of overflowing.
std::int32_t Difference(std::int32_t a, std::int32_t b) {
  // Subtracting as unsigned and casting back wraps: Right 2147483647 with Left -1 gives
  // -2147483648 rather than a signed overflow.
  return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

// The value when the file gives a valid integer text, none otherwise: a
// text the rule turns into both defaults alike is a value of its own.
std::optional<std::int32_t> GivenInteger(const TIniFile& ini, const char* section, const char* key) {
  const std::string text = ini.ReadString(section, key, "");
  const std::int32_t value = StrToIntDef(text, 0);
  // "0" gives 0 with both defaults and is kept; "abc" gives 0 and then 1, so it is none; "7" is
  // not 0 and is returned at once.
  if (value == 0 && StrToIntDef(text, 1) != 0) return std::nullopt;
  return value;
}

constexpr const char* kSpots = "Spots";

// Only ASCII a–z change, so keys match case-insensitively for ASCII; every other byte stays as it
// is.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return upper;
}

// The section's values by key in upper case, the last line of a key
// counting: one pass, whatever the length of the list.
std::map<std::string, std::string_view> SectionValues(const TIniSection& section) {
  // The views point into section.Lines, so the map is usable only while that section lives. Lines
  // without "=" are skipped, and "spot1" and "SPOT1" share one entry, the later line overwriting.
  std::map<std::string, std::string_view> values;
  for (const std::string& line : section.Lines)
    if (const std::size_t equals = line.find('='); equals != std::string::npos)
      values[Upper(std::string_view(line).substr(0, equals))] = std::string_view(line).substr(equals + 1);
  return values;
}

void ReadSpots(const TIniFile& ini, TSettingsTarget& target) {
  std::optional<TStoredSpots> stored = target.StoredSpots();
  const TIniSection* section = FindIniSection(ini.Text(), kSpots);
  // A target without a list, or a file without the section, leaves the stored list untouched.
  if (!stored || !section) return;
  const std::map<std::string, std::string_view> values = SectionValues(*section);
  // A missing key and an unparsable value both give `def`.
  auto integer = [&](const char* key, std::int32_t def) {
    const auto found = values.find(Upper(key));
    return found == values.end() ? def : StrToIntDef(std::string(found->second), def);
  };
  // No more entries than the section has lines: a huge Count costs nothing.
  const std::int64_t count = std::min<std::int64_t>(integer("Count", 0), std::int64_t(section->Lines.size()));
  stored->spots.clear();
  for (std::int64_t i = 1; i <= count; ++i) {
    const auto found = values.find("SPOT" + std::to_string(i));
    // Numbers are not required to be contiguous: with Count=3 and Spot2 absent, Spot1 and Spot3
    // are kept.
    if (found == values.end()) continue;
    if (const std::optional<TSpot> spot = ParseSpotTriple(found->second)) stored->spots.push_back(*spot);
  }
  // Width keeps the target's current value when the file lacks it.
  stored->width = integer("Width", stored->width);
  target.SetStoredSpots(std::move(*stored));
}

void WriteSpots(TMemIniFile& ini, TSettingsTarget& target) {
  const std::optional<TStoredSpots> stored = target.StoredSpots();
  // An empty list with no section in the file writes nothing, so an untouched file gains no Spots
  // section; an empty list with an existing section rewrites it as Count=0.
  if (!stored || (stored->spots.empty() && !FindIniSection(ini.Text(), kSpots))) return;
  std::vector<std::string> lines;
  // The two extra lines are for Count and Width.
  lines.reserve(stored->spots.size() + 2);
  lines.push_back("Count=" + std::to_string(stored->spots.size()));
  for (std::size_t i = 0; i < stored->spots.size(); ++i) {
    const TSpot& s = stored->spots[i];
    // Numbering starts at 1 to match what ReadSpots looks up.
    lines.push_back("Spot" + std::to_string(i + 1) + "=" + std::to_string(s.X) + "," + std::to_string(s.Y) + "," +
                    std::to_string(s.W));
  }
  lines.push_back("Width=" + std::to_string(stored->width));
  ini.WriteSection(kSpots, std::move(lines));
}

}  // namespace

void ReadSettings(const std::string& path, TSettingsTarget& target) {
  const TIniFile ini(path);
  // A bound the file does not give is left to the window system: applying
  // the window's value before it is shown would place it at 0, 0.
  const TWindowBounds bounds{GivenInteger(ini, "Form", "Left"), GivenInteger(ini, "Form", "Top"),
                             GivenInteger(ini, "Form", "Width"), GivenInteger(ini, "Form", "Height")};
  // No bound given means SetBounds is not called at all.
  if (bounds.Any()) target.SetBounds(bounds);
  // Applied after the bounds, so they become the restore rectangle; 0 or a missing key never
  // un-maximises.
  if (ini.ReadBool("Form", "Maximized", false)) target.SetMaximized();
  target.SetListHeight(ini.ReadInteger("Form", "ListHeight", target.ListHeight()));
  TParameterControls& p = target.Parameters();
  p.X.SetPosition(ini.ReadInteger("Pos", "X", p.X.Position()));
  p.Y.SetPosition(ini.ReadInteger("Pos", "Y", p.Y.Position()));
  p.W.SetPosition(ini.ReadInteger("Area", "W", p.W.Position()));
  p.Q.SetPosition(ini.ReadInteger("Jpeg", "Q", p.Q.Position()));
  // SetSaveTypeIndex takes any index: anything but 0 or 1 leaves no selection.
  p.SetSaveTypeIndex(ini.ReadInteger("Save", "Type", p.GetSaveTypeIndex()));
  target.SetLossless(ini.ReadBool("Options", "Lossless", target.Lossless()));
  ReadSpots(ini, target);
}

void WriteSettings(const std::string& path, TSettingsTarget& target) {
  TMemIniFile ini(path);
  ini.WriteBool("Form", "Maximized", target.Maximized());
  // The normal rectangle is stored even while maximised, so the file keeps the restore size.
  const TWindowRect normal = target.NormalRect();
  ini.WriteInteger("Form", "Left", normal.Left);
  ini.WriteInteger("Form", "Top", normal.Top);
  ini.WriteInteger("Form", "Width", Difference(normal.Right, normal.Left));
  ini.WriteInteger("Form", "Height", Difference(normal.Bottom, normal.Top));
  ini.WriteInteger("Form", "ListHeight", target.ListHeight());
  TParameterControls& p = target.Parameters();
  ini.WriteInteger("Pos", "X", p.X.Position());
  ini.WriteInteger("Pos", "Y", p.Y.Position());
  ini.WriteInteger("Area", "W", p.W.Position());
  ini.WriteInteger("Jpeg", "Q", p.Q.Position());
  ini.WriteInteger("Save", "Type", p.GetSaveTypeIndex());
  // Written only when checked or already present, so a file without the key gains none while the
  // box stays unchecked.
  if (const bool lossless = target.Lossless(); lossless || FindIniValue(ini.Text(), "Options", "Lossless"))
    ini.WriteBool("Options", "Lossless", lossless);
  WriteSpots(ini, target);

  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  // If exists fails with an error it returns false, so creation is still attempted; a failure
  // there throws with the system error code.
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) throw EFCreateError(FullPath(path), ec.value());
  }
  // Nothing reaches the disk before this call, so any earlier throw leaves the file as it was.
  ini.UpdateFile();
}

}  // namespace glintmend
