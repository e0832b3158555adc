#include "settings/SettingsFile.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/base/Errors.h"
#include "core/files/FileIO.h"
#include "settings/IniFile.h"
#include "settings/IniText.h"
#include "settings/IntegerText.h"
#include "settings/MemIniFile.h"

namespace glintmend {

namespace {

// 32-bit arithmetic as the window system's: wraps instead of overflowing.
std::int32_t Difference(std::int32_t a, std::int32_t b) {
  return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

// The value when the file gives a valid integer text, none otherwise: a
// text the rule turns into both defaults alike is a value of its own.
std::optional<std::int32_t> GivenInteger(const TIniFile& ini, const char* section, const char* key) {
  const std::string text = ini.ReadString(section, key, "");
  const std::int32_t value = StrToIntDef(text, 0);
  if (value == 0 && StrToIntDef(text, 1) != 0) return std::nullopt;
  return value;
}

}  // namespace

void ReadSettings(const std::string& path, TSettingsTarget& target) {
  const TIniFile ini(path);
  // A bound the file does not give is left to the window system: applying
  // the window's value before it is shown would place it at 0, 0.
  const TWindowBounds bounds{GivenInteger(ini, "Form", "Left"), GivenInteger(ini, "Form", "Top"),
                             GivenInteger(ini, "Form", "Width"), GivenInteger(ini, "Form", "Height")};
  if (bounds.Any()) target.SetBounds(bounds);
  if (ini.ReadBool("Form", "Maximized", false)) target.SetMaximized();
  target.SetListHeight(ini.ReadInteger("Form", "ListHeight", target.ListHeight()));
  TParameterControls& p = target.Parameters();
  p.X.SetPosition(ini.ReadInteger("Pos", "X", p.X.Position()));
  p.Y.SetPosition(ini.ReadInteger("Pos", "Y", p.Y.Position()));
  p.W.SetPosition(ini.ReadInteger("Area", "W", p.W.Position()));
  p.Q.SetPosition(ini.ReadInteger("Jpeg", "Q", p.Q.Position()));
  p.SetSaveTypeIndex(ini.ReadInteger("Save", "Type", p.GetSaveTypeIndex()));
  target.SetLossless(ini.ReadBool("Options", "Lossless", target.Lossless()));
}

void WriteSettings(const std::string& path, TSettingsTarget& target) {
  TMemIniFile ini(path);
  ini.WriteBool("Form", "Maximized", target.Maximized());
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
  if (const bool lossless = target.Lossless(); lossless || FindIniValue(ini.Text(), "Options", "Lossless"))
    ini.WriteBool("Options", "Lossless", lossless);

  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) throw EFCreateError(FullPath(path), ec.value());
  }
  ini.UpdateFile();
}

}  // namespace glintmend
