#include <gtest/gtest.h>

#include <cstdlib>

#include "TempFolder.h"
#include "settings/SettingsPath.h"

namespace glintmend {
namespace {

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
  TTempFolder folder;
  WriteBytes(folder.Path("file"), "");
  ::setenv("XDG_CONFIG_HOME", folder.Path("config").c_str(), 1);
  ::setenv("HOME", folder.Path("home").c_str(), 1);
  const std::string config = folder.Path("config/glintmend/glintmend.ini");
  EXPECT_EQ(SettingsPathFor(folder.Path("glintmend")), folder.Path("glintmend.ini"));
  EXPECT_EQ(SettingsPathFor(folder.Path("missing/glintmend")), config);
  EXPECT_EQ(SettingsPathFor(folder.Path("file/glintmend")), config);
  EXPECT_EQ(SettingsPathFor(""), config);

  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(SettingsPathInConfigHome(), folder.Path("home/.config/glintmend/glintmend.ini"));
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsPathInConfigHome(), folder.Path("home/.config/glintmend/glintmend.ini"));
}

TEST(SettingsPath, KnowsTheRunningExecutable) {
  const std::string self = CurrentExecutablePath();
  EXPECT_EQ(std::filesystem::path(self).filename(), "test_settings");
}

}  // namespace
}  // namespace glintmend
