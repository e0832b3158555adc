/*
 * Chooses where the settings file lives: beside the executable when its folder is writable,
 * otherwise under the XDG configuration home, and finds the executable's own path through /proc.
 */
#include "settings/SettingsPath.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "core/files/FileNames.h"

namespace glintmend {

std::string SettingsPathBesideExecutable(const std::string& executablePath) {
  return ChangeFileExt(executablePath, ".ini");
}

std::string SettingsPathInConfigHome() {
  std::string home;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require.
  if (config != nullptr && config[0] == '/') {
    home = config;
  } else {
    const char* user = std::getenv("HOME");
    // An unset or empty HOME falls back to the password database; if that also fails, the path
    // becomes "/.config/glintmend/glintmend.ini".
    if (user == nullptr || user[0] == '\0') {
      const passwd* entry = ::getpwuid(::getuid());
      user = entry != nullptr ? entry->pw_dir : "";
    }
    home = std::string(user) + "/.config";
  }
  return home + "/glintmend/glintmend.ini";
}

std::string SettingsPathFor(const std::string& executablePath) {
  const std::size_t slash = executablePath.rfind('/');
  // The folder keeps its trailing "/", and a bare name means the current directory.
  const std::string folder = slash == std::string::npos ? "." : executablePath.substr(0, slash + 1);
  // AT_EACCESS checks with the effective IDs; both write and search rights are needed to create
  // the file.
  if (!executablePath.empty() && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
    return SettingsPathBesideExecutable(executablePath);
  return SettingsPathInConfigHome();
}

std::string CurrentExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink truncates silently, so a result filling the buffer may be cut off; the buffer then
    // doubles and the call is retried.
    if (std::size_t(n) < buffer.size()) return std::string(buffer.data(), std::size_t(n));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace glintmend
