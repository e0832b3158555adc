// Every file of tests/data/regress loads as the program loads it (picture
// loader, then the copy into a raster that decodes a JPEG) and ends as its
// entry below says: a clean error or a raster, never a crash or a hang.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <jerror.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "core/base/Errors.h"
#include "core/Picture.h"
#include "core/pixels/Raster.h"

namespace glintmend {
namespace {

const std::string kFolder = std::string(GLINTMEND_TESTDATA) + "/regress";

// The outcome of loading a file: "loads", or the error's class and code.
std::string Outcome(const std::string& path) {
  TPicture picture;
  TBitmap raster;
  try {
    picture.LoadFromFile(path);
    picture.AssignTo(raster);
  } catch (const EOSError& e) {
    return "EOSError " + std::to_string(e.Code());
  } catch (const EJPEG& e) {
    return "EJPEG " + std::to_string(e.Code());
  } catch (const Exception& e) {
    return std::string("Exception ") + e.what();
  }
  return "loads";
}

TEST(RegressionFiles, EachEndsAsExpected) {
  const std::map<std::string, std::string> expected = {
      {"bomb-65500x10920.jpg", "EJPEG " + std::to_string(JERR_IMAGE_TOO_BIG)},
      {"bomb-23170x23170-32bit.bmp", "EOSError " + std::to_string(ENOMEM)},
      {"bomb-rle8-26000x26000.bmp", "EOSError " + std::to_string(ENOMEM)},
      // Damaged data, which libjpeg decodes as best it can.
      {"fill-bytes-92ff-before-stuffed-zero.jpg", "loads"},
      {"fill-bytes-2ff-before-stuffed-zero.jpg", "loads"},
      {"damaged-ac-huffman-table-without-codes.jpg", "loads"},
  };
  std::set<std::string> seen;
  for (const auto& entry : std::filesystem::directory_iterator(kFolder)) {
    const std::string name = entry.path().filename().string();
    if (name == "README.md") continue;
    SCOPED_TRACE(name);
    seen.insert(name);
    const auto it = expected.find(name);
    ASSERT_NE(it, expected.end()) << "a regression file without an expected outcome";
    EXPECT_EQ(Outcome(entry.path().string()), it->second);
  }
  EXPECT_EQ(seen.size(), expected.size()) << "an expected file is missing from " << kFolder;
}

}  // namespace
}  // namespace glintmend
