/*
 * Checks TIniFile and ReadProfileString on files in a scratch folder. Section and key names match
 * regardless of case and surrounding blanks, a repeated key's last line counts, and only the last
 * section of a name is searched. Values are cut to 2047 UTF-16 units, and a missing or unreadable
 * path gives the default. UTF-16 with either byte-order mark, and UTF-8 with its mark, read like
 * plain text.
 */
#include <gtest/gtest.h>

#include "support/ScratchDir.h"
#include "settings/IniFile.h"

namespace glintmend {
namespace {

using testing::TScratchDir;
using testing::WriteFile;
using testing::AsBytes;

// The top=0 line precedes every section, so it belongs to none, and even the empty section name
// finds nothing. Quotes are kept in a value, which is why ReadInteger of v falls back to 7.
TEST(IniFile, LooksKeysUpWithoutCaseOrBlanks) {
  TScratchDir folder;
  const std::string path = folder / "a.ini";
  WriteFile(path,
            "top=0\r\n"
            "  [ form ]  \r\n"
            "\tleft = 300 \r\n"
            "Top=1\r\n"
            "TOP=2\r\n"
            "empty=\r\n"
            "[Pos]\r\n"
            "X=1\r\n"
            "[pos]\r\n"
            "Y=2\r\n"
            "[Quoted]\r\n"
            "v=\"5\"\r\n");
  struct Case { const char* section; const char* key; const char* expected; };
  const Case cases[] = {
      {"Form", "Left", "300"},   {"FORM", "left", "300"},   {"Form", "Top", "2"},
      {"Form", "Empty", ""},     {"Form", "Width", "def"},  {"Area", "W", "def"},
      {"Pos", "Y", "2"},         {"Pos", "X", "def"},        // the last section of a name counts
      {"Quoted", "v", "\"5\""},  {"", "top", "def"},
  };
  const TIniFile ini(path);
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "def"), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(ini.ReadInteger("Form", "Left", 7), 300);
  EXPECT_EQ(ini.ReadInteger("Quoted", "v", 7), 7);
}

// The limit counts UTF-16 units. The smiley takes two, so 2045 a's plus the smiley make exactly
// 2047, while 2046 plus it would make 2048 and the whole smiley goes. Each é is one unit, so 2047
// of them keep 4094 bytes.
TEST(IniFile, CutsValuesAt2047Characters) {
  const std::string smiley = "\xF0\x9F\x98\x80";  // two UTF-16 code units
  std::string eAcute;
  for (int i = 0; i < 2100; ++i) eAcute += "\xC3\xA9";
  struct Case { std::string value; std::string expected; };
  const Case cases[] = {
      {std::string(3000, 'a'), std::string(2047, 'a')},
      {std::string(2047, 'a'), std::string(2047, 'a')},
      {std::string(2045, 'a') + smiley + "b", std::string(2045, 'a') + smiley},
      {std::string(2046, 'a') + smiley, std::string(2046, 'a')},  // never half a character
      {eAcute, eAcute.substr(0, 2 * 2047)},
  };
  for (const Case& c : cases) {
    const auto value = ReadProfileString(AsBytes("[S]\r\nk=" + c.value + "\r\n"), "S", "k");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, c.expected);
  }
}

TEST(IniFile, MissingOrUnreadableFileGivesTheDefault) {
  TScratchDir folder;
  std::filesystem::create_directory(folder / "folder.ini");
  WriteFile(folder / "file", "[S]\r\nk=1\r\n");
  // A folder, a path under a regular file, /dev/zero and the empty path must all read as if there
  // were no file.
  for (const std::string& path : {folder / "none.ini", folder / "folder.ini", folder / "file/x.ini",
                                  std::string("/dev/zero"), std::string("")}) {
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("S", "k", 42), 42) << path;
    EXPECT_TRUE(ini.ReadBool("S", "k", true)) << path;
  }
}

TEST(IniFile, ReadsUtf16AndMarkedFiles) {
  TScratchDir folder;
  const std::string path = folder / "u.ini";
  const std::string text = "[Pos]\r\nX = 123\r\n";
  for (bool bigEndian : {false, true}) {
    // Each ASCII byte is paired with a zero byte, with the zero first for big-endian and second
    // for little-endian, after the matching mark.
    std::string file = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
      file += bigEndian ? '\0' : c;
      file += bigEndian ? c : '\0';
    }
    WriteFile(path, file);
    EXPECT_EQ(TIniFile(path).ReadInteger("pos", "x", 0), 123);
  }
  WriteFile(path, "\xEF\xBB\xBF" + text);
  EXPECT_EQ(TIniFile(path).ReadInteger("pos", "x", 0), 123);
}

}  // namespace
}  // namespace glintmend
