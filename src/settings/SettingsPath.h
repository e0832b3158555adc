#pragma once
#include <string>

namespace glintmend {

// The executable's path with its extension replaced by ".ini": the text
// from the last "." after the last "/" is cut off, then ".ini" appended
// ("/opt/glintmend" gives "/opt/glintmend.ini", "a.d/tool.exe" "a.d/tool.ini").
std::string SettingsPathBesideExecutable(const std::string& executablePath);

// $XDG_CONFIG_HOME/glintmend/glintmend.ini; without an absolute
// XDG_CONFIG_HOME, ~/.config/glintmend/glintmend.ini. The folder may not
// exist yet: WriteSettings creates it.
std::string SettingsPathInConfigHome();

// Beside the executable where its folder can be written (a build tree, a
// portable copy), otherwise in the configuration home.
std::string SettingsPathFor(const std::string& executablePath);

// The running program's own path (/proc/self/exe), empty when unknown.
std::string CurrentExecutablePath();

}  // namespace glintmend
