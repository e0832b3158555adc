#include "settings/SettingsFile.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/Errors.h"
#include "core/FileIO.h"
#include "settings/IniFile.h"
#include "settings/MemIniFile.h"

namespace glintmend {

namespace {

// 32-bit arithmetic as the window system's: wraps instead of overflowing.
std::int32_t Difference(std::int32_t a, std::int32_t b) {
  return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

}  // namespace

void ReadSettings(const std::string& path, TSettingsTarget& target) {
  const TIniFile ini(path);
  target.SetLeft(ini.ReadInteger("Form", "Left", target.Left()));
  target.SetTop(ini.ReadInteger("Form", "Top", target.Top()));
  target.SetWidth(ini.ReadInteger("Form", "Width", target.Width()));
  target.SetHeight(ini.ReadInteger("Form", "Height", target.Height()));
  if (ini.ReadBool("Form", "Maximized", false)) target.SetMaximized();
  target.SetListHeight(ini.ReadInteger("Form", "ListHeight", target.ListHeight()));
  TParameterControls& p = target.Parameters();
  p.X.SetPosition(ini.ReadInteger("Pos", "X", p.X.Position()));
  p.Y.SetPosition(ini.ReadInteger("Pos", "Y", p.Y.Position()));
  p.W.SetPosition(ini.ReadInteger("Area", "W", p.W.Position()));
  p.Q.SetPosition(ini.ReadInteger("Jpeg", "Q", p.Q.Position()));
  p.SetSaveTypeIndex(ini.ReadInteger("Save", "Type", p.GetSaveTypeIndex()));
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

  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) throw EFCreateError(FullPath(path), ec.value());
  }
  ini.UpdateFile();
}

}  // namespace glintmend
