// The menu entry offers the window for opening BMP and JPEG files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace glintmend {
namespace {

const std::string kEntry = GLINTMEND_SOURCE_DIR "/src/ui/resources/glintmend.desktop";

// Checks that the menu entry passes its files to the program and is listed for JPEG and BMP, then
// runs the validator if it is installed.
TEST(DesktopEntry, TakesFilesAndIsValid) {
  std::ifstream in(kEntry);
  ASSERT_TRUE(in) << "cannot read " << kEntry;
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(text.find("\nExec=glintmend %F\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMimeType=image/jpeg;image/bmp;\n"), std::string::npos) << text;
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
  // The path is quoted for the shell that std::system runs.
  EXPECT_EQ(std::system(("desktop-file-validate '" + kEntry + "'").c_str()), 0);
}

}  // namespace
}  // namespace glintmend
