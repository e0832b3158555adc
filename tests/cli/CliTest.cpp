// glintmend-cli end to end: the built program run on small files.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "CliRun.h"

#include "core/bmp/BmpWriter.h"
#include "core/Errors.h"
#include "core/Graphic.h"
#include "core/jpeg/JpegImage.h"
#include "core/SpotRepair.h"
#include "support/ScratchDir.h"
#include "support/WorkedExample.h"

namespace glintmend {
namespace {

using testing::IsRepairedExample;
using testing::ReadFile;
using testing::RunCli;
using testing::TRun;
using testing::TScratchDir;
using testing::WorkedExample;

// A folder with the worked example as img.bmp and other.bmp, a JPEG photo
// and a text file posing as a bitmap.
struct TFixture {
  TScratchDir dir;
  TFixture() {
    WriteBmp(WorkedExample(), dir / "img.bmp");
    WriteBmp(WorkedExample(), dir / "other.bmp");
    TJPEGImage jpeg;
    jpeg.Assign(WorkedExample());
    jpeg.SaveToFile(dir / "photo.jpg");
    testing::WriteFile(dir / "text.bmp", "no bitmap");
  }
  std::string operator/(const std::string& name) const { return dir / name; }
};

std::string EncodedRepairAt(int quality) {
  TBitmap raster = WorkedExample();
  RepairSpot(raster, 3, 3, 3);
  TJPEGImage jpeg;
  jpeg.Assign(raster);
  jpeg.CompressionQuality = std::uint8_t(quality);
  jpeg.Compress();
  return std::string(jpeg.Data().begin(), jpeg.Data().end());
}

TEST(Cli, ConvertsInOrderSkippingMissingFilesAndPrintingEachOutput) {
  TFixture f;
  const TRun run = RunCli(f.dir, {"X=3", "Y=3", "W=3", "img.bmp", "missing.bmp", "img.bmp", "img_.bmp",
                               f / "photo.jpg"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> expected = {"img_.bmp", "img__.bmp", "img___.bmp", f / "photo_.bmp"};
  EXPECT_EQ(run.OutLines(), expected);
  EXPECT_EQ(run.err, "glintmend-cli: missing.bmp: skipped, no such file\n");
  for (const char* name : {"img_.bmp", "img__.bmp"}) {
    TBitmapGraphic written;
    written.LoadFromFile(f / name);
    EXPECT_TRUE(IsRepairedExample(written.Bitmap())) << name;
  }
}

TEST(Cli, OptionsFollowTheCommandLineRules) {
  struct Case { std::vector<std::string> args; std::vector<std::string> out; const char* jpegAtQ; int q; };
  const Case cases[] = {
      // T=1 selects JPEG; the last valid Q wins, invalid ones change nothing.
      {{"T=1", "Q=40", "Q=0", "Q=abc", "X=$3", "Y=0x3", "W=3", "X=0", "W=100", "img.bmp"},
       {"img_.jpg"}, "img_.jpg", 40},
      // T with an invalid number selects BMP.
      {{"T=1", "T=jpeg", "img.bmp"}, {"img_.bmp"}, nullptr, 0},
      // After "--" everything is a path, options and dashes included.
      {{"T=1", "X=3", "Y=3", "W=3", "--", "Q=5.bmp", "--help.bmp"}, {"Q=5_.jpg", "--help_.jpg"},
       "Q=5_.jpg", 90},
      // Lower case or a missing value is no option but a path.
      {{"x=3", "img.bmp"}, {"img_.bmp"}, nullptr, 0},
  };
  for (const Case& c : cases) {
    TFixture f;
    WriteBmp(WorkedExample(), f / "Q=5.bmp");
    WriteBmp(WorkedExample(), f / "--help.bmp");
    const TRun run = RunCli(f.dir, c.args);
    EXPECT_EQ(run.OutLines(), c.out) << c.args.front();
    if (c.jpegAtQ) {
      EXPECT_EQ(ReadFile(f / c.jpegAtQ), EncodedRepairAt(c.q)) << c.args.front();
    }
  }
}

TEST(Cli, ExitStatusAndMessages) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* blockedDir;
    int status;
    std::vector<std::string> out;
    std::vector<std::string> errHas;
    std::vector<std::string> notThere;
  };
  const std::string isDir = SystemErrorText(EISDIR);
  const Case cases[] = {
      {"bad file in the middle", {"img.bmp", "text.bmp", "other.bmp"}, nullptr, 1, {"img_.bmp"},
       {"glintmend-cli: text.bmp: ビットマップイメージが不正です\n"}, {"other_.bmp"}},
      {"unknown kind", {"T=1", "img.bmp", "notes.txt", "other.bmp"}, nullptr, 1, {"img_.jpg"},
       {"notes.txt: 拡張子 .txt の画像形式は処理できません\n"}, {"other_.jpg"}},
      {"BMP that cannot be created", {"other.bmp", "img.bmp", "photo.jpg"}, "img_.bmp", 1,
       {"other_.bmp"}, {"img.bmp: ファイル \"", "/img_.bmp\" を作成できません。" + isDir + "\n"},
       {"photo_.bmp"}},
      {"JPEG that cannot be saved", {"T=1", "img.bmp", "other.bmp"}, "img_.jpg", 3, {"other_.jpg"},
       {"Jpg_Save_Error: img_.jpg: ファイル \"", "/img_.jpg\" を作成できません。" + isDir + "\n"},
       {}},
      {"every JPEG fails", {"T=1", "img.bmp", "img.bmp"}, "img_.jpg", 3, {},
       {"Jpg_Save_Error"}, {}},
      {"all skipped", {"gone.bmp"}, nullptr, 0, {}, {"gone.bmp: skipped"}, {}},
      {"no files", {"X=3"}, nullptr, 2, {}, {"no files given"}, {}},
      {"unknown option", {"--fast", "img.bmp"}, nullptr, 2, {}, {"--fast"}, {"img_.bmp"}},
  };
  for (const Case& c : cases) {
    TFixture f;
    testing::WriteFile(f / "notes.txt", "");
    if (c.blockedDir) std::filesystem::create_directory(f / c.blockedDir);
    const TRun run = RunCli(f.dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    EXPECT_EQ(run.OutLines(), c.out) << c.what;
    for (const std::string& text : c.errHas)
      EXPECT_NE(run.err.find(text), std::string::npos) << c.what << ": " << text << "\n" << run.err;
    for (const std::string& name : c.notThere) EXPECT_FALSE(std::filesystem::exists(f / name)) << c.what;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << "no progress unless on a terminal";
  }
}

// --jobs N gives what --jobs 1 gives: the lines of both streams, the exit
// status and every file.
TEST(Cli, JobsGiveTheSequentialRunsLinesFilesAndStatus) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* blockedDir;
  };
  const Case cases[] = {
      {"listed twice, an earlier output as a source", {"X=3", "Y=3", "W=3", "img.bmp", "img.bmp", "img_.bmp",
                                                       "photo.jpg", "photo_.bmp", "gone.bmp", "other.bmp"}, nullptr},
      {"JPEG save failures", {"T=1", "img.bmp", "photo.jpg", "img.bmp", "other.bmp"}, "img_.jpg"},
      {"an error ends the run", {"T=1", "photo.jpg", "img.bmp", "text.bmp", "other.bmp", "photo.jpg"}, nullptr},
  };
  auto files = [](const TScratchDir& dir) {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      found[entry.path().filename().string()] = entry.is_directory() ? "(folder)" : ReadFile(entry.path().string());
    return found;
  };
  for (const Case& c : cases) {
    TRun first;
    std::map<std::string, std::string> firstFiles;
    for (const char* jobs : {"1", "2", "4"}) {
      TFixture f;
      if (c.blockedDir) std::filesystem::create_directory(f / c.blockedDir);
      std::vector<std::string> args = {"--jobs", jobs};
      args.insert(args.end(), c.args.begin(), c.args.end());
      TRun run = RunCli(f.dir, args);
      // Messages name the scratch folder, which differs from run to run.
      for (std::size_t at; (at = run.err.find(f.dir.Path())) != std::string::npos;)
        run.err.replace(at, f.dir.Path().size(), "<dir>");
      if (std::string(jobs) == "1") {
        first = run;
        firstFiles = files(f.dir);
        continue;
      }
      EXPECT_EQ(run.status, first.status) << c.what << ", --jobs " << jobs;
      EXPECT_EQ(run.out, first.out) << c.what << ", --jobs " << jobs;
      EXPECT_EQ(run.err, first.err) << c.what << ", --jobs " << jobs;
      EXPECT_TRUE(files(f.dir) == firstFiles) << c.what << ", --jobs " << jobs;
    }
  }
  TScratchDir dir;
  for (const char* bad : {"0", "x", "1025", "-1"}) {
    const TRun run = RunCli(dir, {"--jobs", bad, "img.bmp"});
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find("--jobs " + std::string(bad) + ": expected a number from 1 to 1024"), std::string::npos);
  }
}

TEST(Cli, HelpAndVersion) {
  TScratchDir dir;
  const TRun help = RunCli(dir, {"img.bmp", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: glintmend-cli [X=n] [Y=n] [W=n] [T=n] [Q=n] [--jobs N] [--] FILE...\n", 0), 0u);
  const TRun version = RunCli(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("glintmend-cli ", 0), 0u);
}

TEST(Cli, ShowsProgressOnATerminal) {
  TFixture f;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  const TRun run = RunCli(f.dir, {"img.bmp", "other.bmp"}, terminal);
  close(terminal);
  std::string shown;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, std::size_t(n));
  close(master);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"img_.bmp", "other_.bmp"}));
  EXPECT_NE(shown.find("[0/2] img.bmp"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[1/2] other.bmp"), std::string::npos) << shown;
  // The line is taken away at the end.
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K");
}

}  // namespace
}  // namespace glintmend
