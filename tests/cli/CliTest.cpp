// glintmend-cli end to end: the built program run on small files.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "CliRun.h"

#include "core/bmp/BmpWriter.h"
#include "core/base/Errors.h"
#include "core/graphic/Graphic.h"
#include "core/jpeg/JpegImage.h"
#include "core/jpeg/lossless/JpegLosslessRepair.h"
#include "core/jpeg/JpegMetadata.h"
#include "core/repair/SpotRepair.h"
#include "support/FileSizeLimit.h"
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
// and text files posing as a bitmap and a JPEG.
struct TFixture {
  TScratchDir dir;
  TFixture() {
    WriteBmp(WorkedExample(), dir / "img.bmp");
    WriteBmp(WorkedExample(), dir / "other.bmp");
    TJPEGImage jpeg;
    jpeg.Assign(WorkedExample());
    jpeg.SaveToFile(dir / "photo.jpg");
    testing::WriteFile(dir / "text.bmp", "no bitmap");
    testing::WriteFile(dir / "text.jpg", "no jpeg");
  }
  // f / name is the path of `name` in the scratch folder.
  std::string operator/(const std::string& name) const { return dir / name; }
};

// The bytes the program must write for X=3 Y=3 W=3 with T=1 at `quality`: the worked example
// repaired in memory and compressed.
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
  // Each output takes the first free name with one more underscore: the second img.bmp gives
  // img__.bmp, and img_.bmp, itself listed, gives img___.bmp; the absolute path keeps its folder
  // in the printed name.
  const std::vector<std::string> expected = {"img_.bmp", "img__.bmp", "img___.bmp", f / "photo_.bmp"};
  EXPECT_EQ(run.OutLines(), expected);
  // The missing file is only skipped: status 0 and this single message.
  EXPECT_EQ(run.err, "glintmend-cli: missing.bmp: skipped, no such file\n");
  // Only the two outputs of img.bmp itself are checked against the repaired example.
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
    // Files whose names look like options, for the case after "--".
    WriteBmp(WorkedExample(), f / "Q=5.bmp");
    WriteBmp(WorkedExample(), f / "--help.bmp");
    const TRun run = RunCli(f.dir, c.args);
    EXPECT_EQ(run.OutLines(), c.out) << c.args.front();
    // Only the JPEG outputs are compared, byte for byte, with the expected encoding at the quality
    // that case expects in force.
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
  // The system's text for EISDIR, which follows the message when a folder stands at the output
  // name.
  const std::string isDir = SystemErrorText(EISDIR);
  // Status 1 when a file cannot be read or a BMP cannot be created and the batch stops there; 3
  // when only JPEG saves failed and the batch went on; 0 when files were only skipped; 2 for usage
  // errors.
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
      {"JPEG that does not decode", {"img.bmp", "text.jpg", "other.bmp"}, nullptr, 1, {"img_.bmp"},
       {"glintmend-cli: text.jpg: JPEG エラー #53\nglintmend-cli: text.jpg: Not a JPEG file: starts with 0x6e 0x6f\n"},
       {"other_.bmp"}},
      {"all skipped", {"gone.bmp"}, nullptr, 0, {}, {"gone.bmp: skipped"}, {}},
      {"no files", {"X=3"}, nullptr, 2, {}, {"no files given"}, {}},
      {"unknown option", {"--fast", "img.bmp"}, nullptr, 2, {}, {"--fast"}, {"img_.bmp"}},
  };
  for (const Case& c : cases) {
    TFixture f;
    testing::WriteFile(f / "notes.txt", "");
    // A folder at the output name makes creating that file fail.
    if (c.blockedDir) std::filesystem::create_directory(f / c.blockedDir);
    const TRun run = RunCli(f.dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    EXPECT_EQ(run.OutLines(), c.out) << c.what;
    for (const std::string& text : c.errHas)
      EXPECT_NE(run.err.find(text), std::string::npos) << c.what << ": " << text << "\n" << run.err;
    for (const std::string& name : c.notThere) EXPECT_FALSE(std::filesystem::exists(f / name)) << c.what;
    // Stderr is a file here, not a terminal, so no progress line with carriage returns may appear.
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << "no progress unless on a terminal";
  }
}

TEST(Cli, ErrorsSpeakEnglishWhenTheUserDoes) {
  struct Case { std::vector<std::string> environment; std::string err; };
  // English when the language settings put English first; LC_ALL=C.UTF-8 outweighs LANGUAGE=en,
  // and ja before en keeps the Japanese texts.
  const Case cases[] = {
      {{"LANGUAGE=en", "LANG=en_US.UTF-8"}, "glintmend-cli: notes.txt: Cannot handle pictures with the extension .txt\n"},
      {{"LANG=en_GB.UTF-8"}, "glintmend-cli: notes.txt: Cannot handle pictures with the extension .txt\n"},
      {{"LANGUAGE=en", "LC_ALL=C.UTF-8"}, "glintmend-cli: notes.txt: 拡張子 .txt の画像形式は処理できません\n"},
      {{"LANGUAGE=ja:en", "LANG=en_US.UTF-8"}, "glintmend-cli: notes.txt: 拡張子 .txt の画像形式は処理できません\n"},
  };
  for (const Case& c : cases) {
    TFixture f;
    testing::WriteFile(f / "notes.txt", "");
    const TRun run = RunCli(f.dir, {"X=3", "Y=3", "W=3", "img.bmp", "notes.txt"}, -1, nullptr, c.environment);
    EXPECT_EQ(run.status, 1) << c.environment.front();
    EXPECT_EQ(run.OutLines(), std::vector<std::string>{"img_.bmp"});
    EXPECT_EQ(run.err, c.err) << c.environment.front();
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
  // Every entry of the folder by name with its bytes, folders marked, so that one map comparison
  // covers names, contents and folders.
  auto files = [](const TScratchDir& dir) {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      found[entry.path().filename().string()] = entry.is_directory() ? "(folder)" : ReadFile(entry.path().string());
    return found;
  };
  // Each case is run with 1, 2 and 4 jobs, each time in a fresh fixture, so earlier outputs cannot
  // change the names chosen.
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
      // Map equality: the same names with the same bytes.
      EXPECT_TRUE(files(f.dir) == firstFiles) << c.what << ", --jobs " << jobs;
    }
  }
  TScratchDir dir;
  // Zero, a non-number, one above 1024 and a negative count are each usage errors with status 2.
  for (const char* bad : {"0", "x", "1025", "-1"}) {
    const TRun run = RunCli(dir, {"--jobs", bad, "img.bmp"});
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find("--jobs " + std::string(bad) + ": expected a number from 1 to 1024"), std::string::npos);
  }
}

// A raster whose BMP (120 KB) and JPEG at Q=100 (noise) exceed 64 KiB.
TBitmap Noise() {
  TBitmap raster;
  // 200 x 200 x 3 bytes is 120000 bytes of pixel data, well above the 65536-byte limit used below.
  raster.SetSize(200, 200, 24);
  std::uint32_t seed = 1;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      // A linear congruential step; bits 8 to 31 of the state become the pixel's 24-bit colour, so
      // neighbouring pixels are unrelated.
      seed = seed * 1664525u + 1013904223u;
      raster.SetPixel(x, y, TColor(seed >> 8 & 0xFFFFFF));
    }
  return raster;
}

TEST(Cli, AFailedWriteLeavesNoOutputAndTellsTheFileAndTheReason) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> out;
    std::string message;  // on stderr, followed by the reason line
    const char* output;
  };
  // A failed BMP write ends the batch with status 1 and nothing printed; a failed JPEG save gives
  // status 3 and the next file is still written.
  const Case cases[] = {
      {"BMP: the batch ends", {"big.bmp", "img.bmp"}, 1, {},
       "glintmend-cli: big.bmp: ストリームへの書き込みエラー\n", "big_.bmp"},
      {"JPEG: the batch goes on", {"T=1", "Q=100", "big.bmp", "img.bmp"}, 3, {"img_.jpg"},
       "glintmend-cli: Jpg_Save_Error: big_.jpg: ストリームへの書き込みエラー\n", "big_.jpg"},
  };
  for (const Case& c : cases) {
    TFixture f;
    WriteBmp(Noise(), f / "big.bmp");
    TRun run;
    {
      // The braces end the limit's scope right after the run, before the checks below read any
      // file.
      testing::TFileSizeLimit limit(64 * 1024);  // the program inherits it
      run = RunCli(f.dir, c.args);
    }
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    EXPECT_EQ(run.OutLines(), c.out) << c.what;
    // The write error line must be followed at once by the output's path and the EFBIG text, and
    // the partial output must be gone.
    const std::string reason = "glintmend-cli: " + (f / c.output) + ": " + SystemErrorText(EFBIG) + "\n";
    EXPECT_NE(run.err.find(c.message + reason), std::string::npos) << c.what << "\n" << run.err;
    EXPECT_FALSE(std::filesystem::exists(f / c.output)) << c.what;
  }
}

// Standard output that takes nothing (/dev/full) stops the run at the first
// path it cannot print, with exit status 1 even after a JPEG failure.
TEST(Cli, StandardOutputThatCannotBeWrittenStopsTheRun) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<const char*> written, notWritten;
  };
  const Case cases[] = {
      {"BMP", {"img.bmp", "other.bmp"}, {"img_.bmp"}, {"other_.bmp"}},
      {"after a JPEG that could not be saved", {"T=1", "img.bmp", "other.bmp", "photo.jpg"}, {"other_.jpg"},
       {"photo_.jpg"}},
      {"help", {"--help"}, {}, {}},
      {"version", {"--version"}, {}, {}},
  };
  for (const Case& c : cases) {
    TFixture f;
    // With img_.jpg a folder, the second case has a failed JPEG save before the first path is
    // printed, yet the status must be 1, not 3.
    std::filesystem::create_directory(f / "img_.jpg");
    // /dev/full as stdout: every write to it fails with ENOSPC, so the first path printed stops
    // the run.
    const TRun run = RunCli(f.dir, c.args, -1, "/dev/full");
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.err.find("glintmend-cli: standard output: " + SystemErrorText(ENOSPC) + "\n"), std::string::npos)
        << c.what << "\n" << run.err;
    // In the BMP case img_.bmp exists because the file is written before its name is printed; the
    // next file is never started.
    for (const char* name : c.written) EXPECT_TRUE(std::filesystem::exists(f / name)) << c.what << " " << name;
    for (const char* name : c.notWritten) EXPECT_FALSE(std::filesystem::exists(f / name)) << c.what << " " << name;
  }
}

TEST(Cli, FilesClaimingHugeRastersAreRefusedAtOnceWithNoOutput) {
  const std::string regress = std::string(GLINTMEND_TESTDATA) + "/regress/";
  const std::string noMemory = "システムエラー。コード：12.\r\n";
  struct Case { const char* file; std::string message; const char* output; };
  const Case cases[] = {
      {"bomb-65500x10920.jpg", "JPEG エラー #41", "bomb-65500x10920_.bmp"},
      {"bomb-23170x23170-32bit.bmp", noMemory, "bomb-23170x23170-32bit_.bmp"},
      {"bomb-rle8-26000x26000.bmp", noMemory, "bomb-rle8-26000x26000_.bmp"},
  };
  // Each file's header claims a huge raster; the run must fail with status 1, print nothing and
  // leave no output.
  for (const Case& c : cases) {
    TScratchDir dir;
    // Copied into the scratch folder, so that any output would land there too.
    std::filesystem::copy_file(regress + c.file, dir / c.file);
    const TRun run = RunCli(dir, {c.file});
    EXPECT_EQ(run.status, 1) << c.file;
    EXPECT_TRUE(run.out.empty()) << c.file;
    EXPECT_NE(run.err.find(std::string(c.file) + ": " + c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / c.output)) << c.file;
  }
}

TEST(Cli, ALinkAtTheOutputNameIsPassedBy) {
  TFixture f;
  // A dangling link at the first output name: the program must pass to img__.bmp and never create
  // the link's target.
  std::filesystem::create_symlink(f / "victim", f / "img_.bmp");
  const TRun run = RunCli(f.dir, {"img.bmp"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.OutLines(), std::vector<std::string>{"img__.bmp"});
  // symlink_status does not follow the link, so this checks that nothing at all was created as
  // victim.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(f / "victim")));
}

TEST(Cli, LosslessAndKeepMetadata) {
  TFixture f;
  const std::string corpus = std::string(GLINTMEND_TESTDATA) + "/jpeg/";
  std::string photo = ReadFile(corpus + "libjpeg-turbo/testorig.jpg");
  // Puts an APP1 segment of length 8 labelled Exif right after the first two bytes, the
  // start-of-image marker, so the photo has metadata to keep.
  photo.insert(2, std::string("\xFF\xE1\x00\x08" "Exif\0\0", 10));
  testing::WriteFile(f / "photo.jpg", photo);
  testing::WriteFile(f / "cmyk.jpg", ReadFile(corpus + "go/video-001.cmyk.jpeg"));

  // With --lossless and T=0, photo.jpg keeps its JPEG form, the CMYK photo is refused and named on
  // stderr, and the bitmap gets a BMP; only the two written outputs are printed.
  const TRun lossless = RunCli(f.dir, {"X=100", "Y=70", "W=9", "T=0", "--lossless", "photo.jpg", "cmyk.jpg", "img.bmp"});
  EXPECT_EQ(lossless.status, 3);
  EXPECT_EQ(lossless.OutLines(), (std::vector<std::string>{"photo_.jpg", "img_.bmp"}));
  // The spot lies outside the small bitmap: said, and the bitmap written.
  EXPECT_EQ(lossless.err,
            "glintmend-cli: cmyk.jpg: not repaired losslessly: CMYK/YCCK の JPEG は無劣化で修正できません\n"
            "glintmend-cli: warning: img.bmp: spot X=100 Y=70 W=9 lies outside the picture (7x7): nothing repaired there\n");
  const std::vector<std::uint8_t> source(photo.begin(), photo.end());
  const TSpot spot{100, 70, 9};
  // The expected bytes: the library's lossless repair of the same source with the same single
  // spot.
  const std::vector<std::uint8_t> repaired = RepairJpegLosslessly(source, std::span<const TSpot>(&spot, 1));
  EXPECT_EQ(ReadFile(f / "photo_.jpg"), std::string(repaired.begin(), repaired.end()));

  // photo_.jpg already exists, so the plain run writes photo__.jpg and the --keep-metadata run
  // photo___.jpg.
  const TRun plain = RunCli(f.dir, {"T=1", "photo.jpg"});
  const TRun kept = RunCli(f.dir, {"T=1", "--keep-metadata", "photo.jpg"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  const std::string encoded = ReadFile(f / "photo__.jpg");
  // Expected: the plain re-encode with the source's metadata put back; the Exif label must
  // survive.
  const std::vector<std::uint8_t> expected =
      WithJpegMetadata(std::vector<std::uint8_t>(encoded.begin(), encoded.end()), source);
  EXPECT_EQ(ReadFile(f / "photo___.jpg"), std::string(expected.begin(), expected.end()));
  EXPECT_NE(ReadFile(f / "photo___.jpg").find("Exif"), std::string::npos);
}

TEST(Cli, HelpAndVersion) {
  TScratchDir dir;
  const TRun help = RunCli(dir, {"img.bmp", "--help"});
  EXPECT_EQ(help.status, 0);
  // rfind(s, 0) == 0 is a starts-with test on the usage line.
  EXPECT_EQ(help.out.rfind("Usage: glintmend-cli [X=n] [Y=n] [W=n] [T=n] [Q=n] [--spot X,Y,W]... [--spots FILE]...\n", 0),
            0u);
  // Every option is in the usage lines and explained below them.
  const std::string usage = help.out.substr(0, help.out.find("\nRepairs"));
  for (const char* option : {"--spot", "--spots", "--lossless", "--keep-metadata", "-o DIR", "--skip-done", "-k",
                             "--summary", "-0", "--jobs N", "--detect", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
    EXPECT_NE(help.out.find(option, usage.size()), std::string::npos) << option;
  }
  const TRun version = RunCli(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("glintmend-cli ", 0), 0u);
}

TEST(Cli, ShowsProgressOnATerminal) {
  TFixture f;
  // A pseudo-terminal pair: the program's stderr goes to the terminal side, and the test reads
  // what it showed from the master side.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // The middle path contains an escape sequence and a newline and does not exist.
  const TRun run = RunCli(f.dir, {"X=3", "Y=3", "W=3", "img.bmp", "gone\033[2J\n.bmp", "other.bmp"}, terminal);
  // Closing the test's copy of the terminal side lets the read loop below end once the shown text
  // is drained.
  close(terminal);
  std::string shown;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, std::size_t(n));
  close(master);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"img_.bmp", "other_.bmp"}));
  // The counter shows files done of files listed: [0/3] before the first, [2/3] before the third.
  EXPECT_NE(shown.find("[0/3] img.bmp"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[2/3] other.bmp"), std::string::npos) << shown;
  // A path's control characters are shown quoted, never sent to the terminal.
  EXPECT_NE(shown.find("glintmend-cli: 'gone'$'\\E''[2J'$'\\n''.bmp': skipped, no such file"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\033[2J"), std::string::npos) << shown;
  // The line is taken away at the end, and the summary follows.
  EXPECT_NE(shown.find("\r\033[Kglintmend-cli: 2 written, 1 skipped, 0 failed\r\n"), std::string::npos) << shown;
}

// Each mistake in the new options is a usage error: exit status 2, nothing
// on stdout and nothing written.
TEST(Cli, OptionErrorsWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string noFolder = SystemErrorText(ENOENT);
  // -o takes its folder attached, --output-dir after "="; an empty value counts as none; --detect
  // refuses each conversion option by its long name; -k0 is not split into -k and -0.
  const Case cases[] = {
      {{"-o", "missing", "img.bmp"}, "-o missing: " + noFolder},
      {{"-omissing", "img.bmp"}, "-o missing: " + noFolder},
      {{"--output-dir", "missing/deeper", "img.bmp"}, "--output-dir missing/deeper: " + noFolder},
      {{"--output-dir=img.bmp", "img.bmp"}, "--output-dir img.bmp: not a folder"},
      {{"img.bmp", "-o"}, "-o needs a folder"},
      {{"--output-dir=", "img.bmp"}, "--output-dir needs a folder"},
      {{"--detect", "-k", "img.bmp"}, "--detect converts nothing: --keep-going cannot go with it"},
      {{"--detect", "--summary", "img.bmp"}, "--detect converts nothing: --summary cannot go with it"},
      {{"--detect", "-o", ".", "img.bmp"}, "--detect converts nothing: --output-dir cannot go with it"},
      {{"--detect", "--skip-done", "img.bmp"}, "--detect converts nothing: --skip-done cannot go with it"},
      {{"--detect", "-0", "img.bmp"}, "--detect converts nothing: --null cannot go with it"},
      {{"-k0", "img.bmp"}, "unknown option -k0"},
      {{"--jobs", "1025", "img.bmp"}, "--jobs 1025: expected a number from 1 to 1024"},
  };
  for (const Case& c : cases) {
    TFixture f;
    // Names listed before and after the run, so any file or folder it created would show.
    std::set<std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(f.dir.Path())) before.insert(entry.path().filename());
    const TRun run = RunCli(f.dir, c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.out, "") << c.message;
    // The message must open stderr.
    EXPECT_EQ(run.err.rfind("glintmend-cli: " + c.message, 0), 0u) << run.err;
    std::set<std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(f.dir.Path())) after.insert(entry.path().filename());
    EXPECT_EQ(after, before) << c.message;
  }
}

}  // namespace
}  // namespace glintmend

namespace glintmend {
namespace {

// -o with two sources of one base name from different folders, then
// --skip-done over the folder holding those outputs: nothing more is
// written, and the run again without -o over sources and their earlier
// outputs (x_.bmp listed with x.bmp) skips exactly those.
TEST(Cli, OutputFolderAndSkipDone) {
  TFixture f;
  std::filesystem::create_directory(f / "a");
  std::filesystem::create_directory(f / "out");
  // a/img.bmp shares img.bmp's base name, so in out it becomes img__.bmp.
  std::filesystem::copy_file(f / "img.bmp", f / "a/img.bmp");
  const std::vector<std::string> sources = {"img.bmp", "a/img.bmp", "other.bmp"};
  std::vector<std::string> args = {"X=3", "Y=3", "W=3", "-o", "out"};
  args.insert(args.end(), sources.begin(), sources.end());
  const TRun first = RunCli(f.dir, args);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.OutLines(), (std::vector<std::string>{"out/img_.bmp", "out/img__.bmp", "out/other_.bmp"}));
  // Nothing is written beside the source in a.
  EXPECT_EQ(testing::FolderEntries(f / "a"), std::vector<std::string>{"img.bmp"});

  // Done: every source skipped, each named with its output.
  args.insert(args.begin(), "--skip-done");
  const TRun again = RunCli(f.dir, args);
  EXPECT_EQ(again.status, 0) << again.err;
  // Skips go to stderr only; stdout stays empty and the status 0.
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err,
            "glintmend-cli: img.bmp: skipped, done as out/img_.bmp\n"
            "glintmend-cli: a/img.bmp: skipped, done as out/img__.bmp\n"
            "glintmend-cli: other.bmp: skipped, done as out/other_.bmp\n");

  // One output lost: only it is written again, under its own name.
  const std::string before = ReadFile(f / "out/img__.bmp");
  std::filesystem::remove(f / "out/img__.bmp");
  const TRun rerun = RunCli(f.dir, args);
  EXPECT_EQ(rerun.OutLines(), std::vector<std::string>{"out/img__.bmp"});
  // The rewritten file gets its earlier name and the same bytes as the lost one.
  EXPECT_EQ(ReadFile(f / "out/img__.bmp"), before);

  // Beside the sources, with earlier outputs among the files listed (a
  // shell's *.bmp): those are no sources, and the summary counts it all.
  const TRun beside = RunCli(f.dir, {"X=3", "Y=3", "W=3", "img.bmp", "other.bmp"});
  EXPECT_EQ(beside.OutLines(), (std::vector<std::string>{"img_.bmp", "other_.bmp"}));
  // Each earlier output listed as a source is skipped as the output of its source, and text.bmp
  // fails: status 1 and a summary of 0 written, 4 skipped, 1 failed.
  const TRun star = RunCli(f.dir, {"--skip-done", "--summary", "X=3", "Y=3", "W=3", "img.bmp", "img_.bmp", "other.bmp",
                                   "other_.bmp", "text.bmp"});
  EXPECT_EQ(star.status, 1);
  EXPECT_EQ(star.out, "");
  // Everything before text.bmp's message is compared whole; its reason is left out.
  EXPECT_EQ(star.err.substr(0, star.err.find("text.bmp:")),
            "glintmend-cli: img.bmp: skipped, done as img_.bmp\n"
            "glintmend-cli: img_.bmp: skipped, the output of img.bmp\n"
            "glintmend-cli: other.bmp: skipped, done as other_.bmp\n"
            "glintmend-cli: other_.bmp: skipped, the output of other.bmp\n"
            "glintmend-cli: ");
  EXPECT_NE(star.err.find("\nglintmend-cli: 0 written, 4 skipped, 1 failed\n"), std::string::npos) << star.err;
}

// -k: every failing file is told with its path and reason, the others are
// written, and the status is 1 even with JPEG save failures beside.
TEST(Cli, KeepGoingReportsEachFailureAndGoesOn) {
  TFixture f;
  std::filesystem::create_directory(f / "photo_.jpg");  // a JPEG that cannot be saved
  // With -k, text.bmp and text.jpg fail to read and photo.jpg cannot be saved, yet img_.jpg and
  // other_.jpg are written; a read failure among them makes the status 1 rather than 3.
  const TRun run = RunCli(f.dir, {"-k", "--summary", "T=1", "X=3", "Y=3", "W=3", "text.bmp", "img.bmp", "text.jpg",
                                  "photo.jpg", "other.bmp"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"img_.jpg", "other_.jpg"}));
  for (const char* line : {"glintmend-cli: text.bmp: ビットマップイメージが不正です\n", "glintmend-cli: text.jpg: JPEG エラー #53\n",
                           "Jpg_Save_Error: photo_.jpg", "glintmend-cli: 2 written, 0 skipped, 3 failed\n"})
    EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
}

// Mistakes that the option rules pass over are said; -0 ends each path
// with NUL; more jobs than CPUs by far are warned of.
TEST(Cli, WarningsAndNullEnds) {
  TFixture f;
  // Each invalid value is said along with the value kept; the last valid X, Y and W are in force,
  // and T falls back to 0, so a BMP is written.
  const TRun run = RunCli(f.dir, {"-0", "--jobs", "1024", "X=27310", "Q=0", "T=2", "W=2", "T=jpeg", "X=3", "Y=3",
                                  "W=3", "img.bmp", "other.bmp"});
  EXPECT_EQ(run.status, 0) << run.err;
  // With -0 each path ends in NUL instead of a newline: 9 + 11 = 20 bytes, given as a length so
  // that the NULs are kept.
  EXPECT_EQ(run.out, std::string("img_.bmp\0other_.bmp\0", 20));
  for (const char* line : {"X=27310 ignored (X is 1 to 9999); X=3 in force\n", "Q=0 ignored (Q is 1 to 100); Q=90 in force\n",
                           "T=2 ignored (T is 0 or 1); T=0 in force\n", "W=2 ignored (W is 3 to 99); W=3 in force\n",
                           "T=jpeg read as T=0 (no number); T=0 in force\n", "warning: --jobs 1024 is more than 4 times"})
    EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
}

// Ctrl+C while the first output is being reported (stdout is a full pipe,
// so the run waits there): the run stops with 130 and "interrupted", what
// is named is whole, and a --skip-done rerun completes the set with the
// bytes of an uninterrupted run.
TEST(Cli, InterruptedRunStopsAndARerunCompletesIt) {
  TFixture f;
  std::filesystem::create_directory(f / "out");
  std::filesystem::create_directory(f / "reference");
  std::vector<std::string> sources;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "p" + std::to_string(i) + ".jpg";
    std::filesystem::copy_file(f / "photo.jpg", f / name);
    sources.push_back(name);
  }
  // Two jobs with output into out; the reference run writes the same sources into reference,
  // giving the bytes of an uninterrupted run.
  std::vector<std::string> args = {"X=3", "Y=3", "W=3", "--jobs", "2", "-o"};
  std::vector<std::string> reference = args;
  reference.push_back("reference");
  reference.insert(reference.end(), sources.begin(), sources.end());
  ASSERT_EQ(RunCli(f.dir, reference).status, 0);

  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  ::fcntl(pipe[1], F_SETFL, O_NONBLOCK);
  // The pipe is filled in non-blocking mode until a write fails, then made blocking again, so the
  // program's first path written to stdout blocks.
  const std::string filler(4096, 'x');
  while (::write(pipe[1], filler.data(), filler.size()) > 0) {}
  ::fcntl(pipe[1], F_SETFL, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The full pipe becomes the program's stdout; stderr goes to a file in the scratch folder.
  posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, (f / ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, f.dir.Path().c_str());
  std::vector<std::string> run = args;
  run.push_back("out");
  run.insert(run.end(), sources.begin(), sources.end());
  std::vector<char*> argv{const_cast<char*>(testing::kProgram.c_str())};
  for (std::string& arg : run) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, testing::kProgram.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  // Once the signals are the batch's own (blocked in the main thread).
  const auto blocked = [&] {
    // SigBlk in /proc holds the main thread's blocked-signal mask in hex; bit SIGINT - 1 set means
    // SIGINT is blocked.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigBlk:", 0) == 0) return ((std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1) != 0;
    return false;
  };
  // Polls at most 2000 times at 5 ms, about 10 s, before sending SIGINT.
  for (int i = 0; i < 2000 && !blocked(); ++i) ::usleep(5000);
  ::kill(pid, SIGINT);
  std::string out;
  char buffer[4096];
  // Draining the pipe lets the blocked write finish; the loop ends when the program exits and its
  // stdout closes.
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) out.append(buffer, std::size_t(n));
  ::close(pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // 130 is the status the interrupted run must exit with.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
  const std::string err = ReadFile(f / ".err");
  // The summary has some written count, nothing skipped or failed, and says the run was
  // interrupted.
  EXPECT_NE(err.find(" written, 0 skipped, 0 failed, interrupted\n"), std::string::npos) << err;
  const std::vector<std::string> named = testing::FolderEntries(f / "out");
  // Fewer outputs than sources, and each one present equals the reference bytes: no output is left
  // half written.
  EXPECT_LT(named.size(), sources.size());
  for (const std::string& name : named) EXPECT_EQ(ReadFile(f / ("out/" + name)), ReadFile(f / ("reference/" + name)));

  // The --skip-done rerun writes only what is missing; afterwards out matches reference in names
  // and bytes.
  run.insert(run.begin(), "--skip-done");
  EXPECT_EQ(RunCli(f.dir, run).status, 0);
  EXPECT_EQ(testing::FolderEntries(f / "out"), testing::FolderEntries(f / "reference"));
  for (const std::string& name : testing::FolderEntries(f / "reference"))
    EXPECT_EQ(ReadFile(f / ("out/" + name)), ReadFile(f / ("reference/" + name))) << name;
}

}  // namespace
}  // namespace glintmend
