#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/Picture.h"
#include "support/ScratchDir.h"

namespace glintmend {
namespace {

using testing::TScratchDir;

// Files that are not regular must fail at once, never block or read forever.
TEST(ReadWholeFile, RefusesPipesDevicesAndFoldersWithTheOpenError) {
  TScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.jpg");
  std::filesystem::create_directory(dir / "folder.jpg");
  struct Case { std::string name; int reason; };
  const Case cases[] = {{"pipe.bmp", EINVAL}, {"zero.jpg", EINVAL}, {"folder.jpg", EISDIR}};
  for (const Case& c : cases) {
    try {
      ReadWholeFile(dir / c.name);
      FAIL() << c.name;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(std::string(e.what()),
                "ファイル " + (dir / c.name) + " は開けません。 " + SystemErrorText(c.reason) + " ");
    }
    TPicture picture;
    EXPECT_THROW(picture.LoadFromFile(dir / c.name), EFOpenError) << c.name;
  }
}

TEST(ReadWholeFile, ReadsEmptyAndOrdinaryFiles) {
  TScratchDir dir;
  testing::WriteFile(dir / "empty", "");
  testing::WriteFile(dir / "three", "abc");
  EXPECT_TRUE(ReadWholeFile(dir / "empty").empty());
  EXPECT_EQ(ReadWholeFile(dir / "three"), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

}  // namespace
}  // namespace glintmend
