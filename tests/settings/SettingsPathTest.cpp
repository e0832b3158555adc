/*
 * Checks how the settings path is chosen. The executable's path gets only its last extension, in
 * the final path component, replaced by ".ini", and that file is used when the executable sits in
 * an existing folder. A missing folder, a path through a regular file or an empty path fall back
 * to glintmend/glintmend.ini under XDG_CONFIG_HOME, or under HOME/.config when that variable is
 * relative or unset.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/ScratchDir.h"
#include "settings/SettingsPath.h"

namespace glintmend {
namespace {

using testing::TScratchDir;
using testing::WriteFile;

TEST(SettingsPath, ReplacesTheExtensionOfTheExecutable) {
  struct Case { const char* executable; const char* expected; };
  const Case cases[] = {
      {"/opt/glintmend", "/opt/glintmend.ini"},
      {"/opt/Glintmend.exe", "/opt/Glintmend.ini"},
      {"/opt/Tool.exe", "/opt/Tool.ini"},
      {"/a.d/glintmend", "/a.d/glintmend.ini"},      // a dot in a folder name is no extension
      {"/x/tool.tar.gz", "/x/tool.tar.ini"},
      {"/x/a\\b.c:d", "/x/a\\b.ini"},                // "\" and ":" are ordinary characters
      {"glintmend", "glintmend.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(SettingsPathBesideExecutable(c.executable), c.expected);
}

TEST(SettingsPath, BesideTheExecutableOnlyWhereItsFolderCanBeWritten) {
  TScratchDir folder;
  WriteFile(folder / "file", "");
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  ::setenv("HOME", (folder / "home").c_str(), 1);
  const std::string config = folder / "config/glintmend/glintmend.ini";
  EXPECT_EQ(SettingsPathFor(folder / "glintmend"), folder / "glintmend.ini");
  // Any of these three cases falls back to the config home.
  EXPECT_EQ(SettingsPathFor(folder / "missing/glintmend"), config);
  EXPECT_EQ(SettingsPathFor(folder / "file/glintmend"), config);
  EXPECT_EQ(SettingsPathFor(""), config);

  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(SettingsPathInConfigHome(), folder / "home/.config/glintmend/glintmend.ini");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsPathInConfigHome(), folder / "home/.config/glintmend/glintmend.ini");
}

TEST(SettingsPath, KnowsTheRunningExecutable) {
  const std::string self = CurrentExecutablePath();
  // The test binary is built under the name test_settings.
  EXPECT_EQ(std::filesystem::path(self).filename(), "test_settings");
}

}  // namespace
}  // namespace glintmend
