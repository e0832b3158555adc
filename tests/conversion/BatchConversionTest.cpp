/*
 * Tests for RunParallelBatch with one job, driven through TFakeParameters and a TRecorder that
 * logs every observer call as a short line. Each test builds a fresh TBatchSetup scratch folder of
 * sources and checks several things: the recorded event order, how output names are chosen, when
 * parameters are read, which failures stop the batch and which are only reported, and that outputs
 * match a whole-raster repair of the same pixels.
 */
#include "conversion/BatchConversion.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FakeParameters.h"
#include "core/bmp/BmpWriter.h"
#include "core/base/Errors.h"
#include "core/jpeg/JpegImage.h"
#include "core/repair/SpotRepair.h"
#include "support/JpegEncoding.h"
#include "support/ScratchDir.h"
#include "support/WorkedExample.h"

namespace glintmend {
namespace {

using testing::IsRepairedExample;
using testing::ReadFile;
using testing::TFakeParameters;
using testing::TScratchDir;
using testing::WorkedExample;

// Everything the batch tells, as one line per event.
class TRecorder final : public TBatchObserver {
 public:
  // The trailing slash makes Short strip the folder and its separator, so events read as bare file
  // names.
  explicit TRecorder(const std::string& dir) : prefix_(dir + "/") {}
  std::vector<std::string> events;
  // Called after the progress line is recorded, so a test can act while that entry is on its way,
  // before its output is named.
  std::function<void()> onProgress;

  void Progress(std::size_t index, std::size_t count, const std::string& source) override {
    events.push_back(std::to_string(index) + "/" + std::to_string(count) + " " + Short(source));
    if (onProgress) onProgress();
  }
  void Skipped(const std::string& source) override { events.push_back("skipped " + Short(source)); }
  void Written(const std::string& output) override { events.push_back("wrote " + Short(output)); }
  void JpgSaveError(const std::string& output, const std::exception& error) override {
    events.push_back("Jpg_Save_Error " + Short(output) + " " + error.what());
  }

 private:
  std::string Short(const std::string& path) const {
    // rfind at position 0 is a starts-with test; paths outside the folder are kept whole.
    return path.rfind(prefix_, 0) == 0 ? path.substr(prefix_.size()) : path;
  }
  std::string prefix_;
};

// Uses 3, 3, 3, the same spot as TFakeParameters' default X, Y and W, so it is the expected pixels
// of any default repair.
TBitmap RepairedExample() {
  TBitmap raster = WorkedExample();
  RepairSpot(raster, 3, 3, 3);
  return raster;
}

using testing::EncodedAt;

struct TBatchSetup {
  TScratchDir dir;
  TFakeParameters parameters;
  // Declared after dir, so dir already exists when its path seeds the recorder's prefix.
  TRecorder recorder{dir.Path()};

  TBatchSetup() {
    WriteBmp(WorkedExample(), dir / "img.bmp");
    WriteBmp(WorkedExample(), dir / "other.bmp");
    // Named like a bitmap but holds text, so reading it fails.
    testing::WriteFile(dir / "text.bmp", "no bitmap");
    // A JPEG source decodes to other pixels than the example; only its name matters.
    TJPEGImage jpeg;
    jpeg.Assign(WorkedExample());
    jpeg.SaveToFile(dir / "photo.jpg");
  }
  std::vector<std::string> Paths(const std::vector<const char*>& names) const {
    std::vector<std::string> paths;
    for (const char* name : names) paths.push_back(dir / name);
    return paths;
  }
};

TEST(OneJobBatch, NamesAreMadeAsEachEntryIsProcessed) {
  struct Case {
    int saveType;
    std::vector<const char*> entries;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {0,
       {"img.bmp", "missing.bmp", "img.bmp", "img_.bmp", "photo.jpg"},
       {"0/5 img.bmp", "wrote img_.bmp", "1/5 missing.bmp", "skipped missing.bmp", "2/5 img.bmp",
        "wrote img__.bmp", "3/5 img_.bmp", "wrote img___.bmp", "4/5 photo.jpg",
        "wrote photo_.bmp"}},
      {1,
       {"photo.jpg", "photo_.jpg", "img.bmp", "img.bmp"},
       {"0/4 photo.jpg", "wrote photo_.jpg", "1/4 photo_.jpg", "wrote photo__.jpg", "2/4 img.bmp",
        "wrote img_.jpg", "3/4 img.bmp", "wrote img__.jpg"}},
  };
  // Each case gets a new folder, so outputs of one case cannot take names from the next.
  for (const Case& c : cases) {
    TBatchSetup s;
    s.parameters.saveTypeIndex = c.saveType;
    std::vector<std::string> files;
    for (const char* name : c.entries) files.push_back(s.dir / name);
    // The expected events show the naming rule: stem plus "_" plus the save type's extension, with
    // another "_" for each name already taken. For example, the second img.bmp finds img_.bmp
    // written and gets img__.bmp, and the entry img_.bmp becomes img___.bmp. A missing source is
    // skipped without a name.
    RunParallelBatch(files, s.parameters, s.recorder, 1);
    EXPECT_EQ(s.recorder.events, c.events);
  }
}

// X, Y, W, Q, the save type and the spots are read once, on the calling
// thread, before the first file: nothing can change them during a batch.
TEST(OneJobBatch, RepairsEveryFileWithTheParametersReadOnceBeforeTheFirstFile) {
  TBatchSetup s;
  int saveTypeReads = 0;
  // Answers 1 (JPEG) only on the first read; any later read would turn later files into BMPs.
  s.parameters.saveTypeSource = [&] { return ++saveTypeReads == 1 ? 1 : 0; };
  std::int16_t quality = 0;
  int qReads = 0;
  // Comma expression: counts the read and returns 30 on the first call, 60 on the second, and so
  // on, so every output encoded at 30 proves a single read.
  s.parameters.qSource = [&] { return ++qReads, quality += 30; };
  std::vector<int> readsAtProgress;
  s.recorder.onProgress = [&] { readsAtProgress.push_back(saveTypeReads + qReads + s.parameters.xywReads); };
  RunParallelBatch(s.Paths({"img.bmp", "other.bmp", "img.bmp"}), s.parameters, s.recorder, 1);

  const TBitmap repaired = RepairedExample();
  EXPECT_EQ(ReadFile(s.dir / "img_.jpg"), EncodedAt(repaired, 30));
  EXPECT_EQ(ReadFile(s.dir / "other_.jpg"), EncodedAt(repaired, 30));
  EXPECT_EQ(ReadFile(s.dir / "img__.jpg"), EncodedAt(repaired, 30));
  EXPECT_EQ(saveTypeReads, 1);
  EXPECT_EQ(qReads, 1);
  EXPECT_EQ(s.parameters.xywReads, 3);
  // 1 save-type read + 1 Q read + 3 for X, Y and W gives 5, already reached at the first progress.
  EXPECT_EQ(readsAtProgress, (std::vector<int>{5, 5, 5})) << "all read before the first file";

  s.parameters.saveTypeIndex = 0;
  s.parameters.saveTypeSource = nullptr;
  // The earlier outputs were .jpg, so img_.bmp is free and this run writes it.
  RunParallelBatch(s.Paths({"img.bmp"}), s.parameters, s.recorder, 1);
  TBitmapGraphic written;
  written.LoadFromFile(s.dir / "img_.bmp");
  EXPECT_TRUE(IsRepairedExample(written.Bitmap()));
}

TEST(OneJobBatch, AnErrorOutsideTheJpegSaveEndsTheBatchKeepingEarlierOutputs) {
  struct Case { const char* what; int saveType; const char* blockedDir; std::vector<const char*> entries; };
  const Case cases[] = {
      {"bad file, BMP", 0, nullptr, {"img.bmp", "text.bmp", "other.bmp"}},
      {"bad file, JPEG", 1, nullptr, {"img.bmp", "text.bmp", "other.bmp"}},
      {"unknown kind", 1, nullptr, {"img.bmp", "notes.txt", "other.bmp"}},
      {"JPEG that does not decode", 0, nullptr, {"img.bmp", "empty.jpg", "other.bmp"}},
      {"BMP cannot be created", 0, "text_.bmp", {"img.bmp", "text.bmp", "other.bmp"}},
  };
  for (const Case& c : cases) {
    TBatchSetup s;
    s.parameters.saveTypeIndex = c.saveType;
    testing::WriteFile(s.dir / "notes.txt", "");
    testing::WriteFile(s.dir / "empty.jpg", "");
    if (c.blockedDir) {
      // The middle entry is a good bitmap whose output name is a directory.
      WriteBmp(WorkedExample(), s.dir / "text.bmp");
      // A directory at the output name makes creating the BMP fail. Unlike the JPEG case in the
      // next test, this ends the batch.
      std::filesystem::create_directory(s.dir / c.blockedDir);
    }
    const std::string ext = c.saveType == 1 ? "_.jpg" : "_.bmp";
    // The expected outcome shows the batch stops at the middle entry: the first output stays, the
    // third is never made, and no skipped or wrote event follows the middle entry's progress.
    EXPECT_THROW(RunParallelBatch(s.Paths(c.entries), s.parameters, s.recorder, 1), Exception) << c.what;
    EXPECT_TRUE(std::filesystem::is_regular_file(s.dir / ("img" + ext))) << c.what;
    EXPECT_FALSE(std::filesystem::exists(s.dir / ("other" + ext))) << c.what;
    EXPECT_EQ(s.recorder.events.back(), "1/3 " + std::string(c.entries[1])) << c.what;
  }
}

TEST(OneJobBatch, JpegSaveFailuresAreReportedAndTheBatchGoesOn) {
  TBatchSetup s;
  s.parameters.saveTypeIndex = 1;
  // Directories at the JPEG output names are not passed by as taken names; the writer targets them
  // and fails.
  std::filesystem::create_directory(s.dir / "img_.jpg");
  std::filesystem::create_directory(s.dir / "photo_.jpg");
  RunParallelBatch(s.Paths({"img.bmp", "other.bmp", "photo.jpg"}), s.parameters, s.recorder, 1);
  // The reported message is the writer's text naming the full path, followed by the system's text
  // for EISDIR.
  const std::string reason = SystemErrorText(EISDIR);
  const std::vector<std::string> expected = {
      "0/3 img.bmp",
      "Jpg_Save_Error img_.jpg ファイル \"" + (s.dir / "img_.jpg") + "\" を作成できません。" + reason,
      "1/3 other.bmp",
      "wrote other_.jpg",
      "2/3 photo.jpg",
      "Jpg_Save_Error photo_.jpg ファイル \"" + (s.dir / "photo_.jpg") + "\" を作成できません。" + reason,
  };
  EXPECT_EQ(s.recorder.events, expected);
}

// Links planted at the output names, before the batch or while an entry
// is on its way (its progress is told before its output is named), are
// passed by: nothing is written through them, and each output gets the next
// name.
TEST(OneJobBatch, LinksAtOutputNamesAreNeverFollowed) {
  for (const int saveType : {0, 1}) {
    TBatchSetup s;
    const std::string ext = saveType == 1 ? ".jpg" : ".bmp";
    s.parameters.saveTypeIndex = saveType;
    // A dangling link to a file that does not yet exist; writing through it would create victim.
    std::filesystem::create_symlink(s.dir / "victim", s.dir / ("img_" + ext));
    int progress = 0;
    s.recorder.onProgress = [&] {
      // While other.bmp is on its way, before its output is named.
      if (++progress == 2) std::filesystem::create_symlink(s.dir / "victim", s.dir / ("other_" + ext));
    };
    RunParallelBatch(s.Paths({"img.bmp", "other.bmp"}), s.parameters, s.recorder, 1);
    const std::vector<std::string> expected = {"0/2 img.bmp", "wrote img__" + ext, "1/2 other.bmp",
                                               "wrote other__" + ext};
    EXPECT_EQ(s.recorder.events, expected) << ext;
    // symlink_status does not follow links, so this checks that no victim entry of any kind was
    // made.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(s.dir / "victim"))) << ext;
  }
}

// JPEG sources stream through the repair without a raster; their outputs
// are the whole-raster path's bytes, for both save types, greys too.
TEST(OneJobBatch, JpegSourcesGiveTheWholeRasterPathsFiles) {
  TBatchSetup s;
  TBitmap photo;
  photo.SetSize(150, 70, 24);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 150; ++x)
      photo.SetPixel(x, y, (x * 5 + y * 3) % 41 == 0 ? RGB(255, 255, 250) : RGB(std::uint8_t(x), std::uint8_t(y * 3), 90));
  TJPEGImage encoded;
  encoded.Assign(photo);
  encoded.SaveToFile(s.dir / "photo.jpg");
  std::filesystem::copy_file(GLINTMEND_TESTDATA "/jpeg/libjpeg-turbo/testimggray.jpg", s.dir / "grey.jpg");

  struct TSpotCase { std::int16_t x, y, w; };
  // A spot near the top-left corner, one mid-image, and one at the last pixel with a width of 99
  // that runs past both edges.
  for (const TSpotCase spot : {TSpotCase{1, 1, 10}, TSpotCase{75, 16, 3}, TSpotCase{149, 69, 99}}) {
    for (const int saveType : {0, 1}) {
      SCOPED_TRACE(std::to_string(spot.x) + "," + std::to_string(spot.y) + " type " + std::to_string(saveType));
      s.parameters.x = spot.x;
      s.parameters.y = spot.y;
      s.parameters.w = spot.w;
      s.parameters.q = 75;
      s.parameters.saveTypeIndex = saveType;
      RunParallelBatch(s.Paths({"photo.jpg", "grey.jpg"}), s.parameters, s.recorder, 1);
      for (const char* name : {"photo", "grey"}) {
        TJPEGImage source;
        // The expectation starts from the decoded source pixels, not from photo, because JPEG
        // encoding changed them.
        source.LoadFromFile(s.dir / (std::string(name) + ".jpg"));
        TBitmap raster;
        source.AssignTo(raster);
        RepairSpot(raster, spot.x, spot.y, spot.w);
        const std::string output = s.dir / (std::string(name) + (saveType ? "_.jpg" : "_.bmp"));
        if (saveType) {
          EXPECT_EQ(ReadFile(output), EncodedAt(raster, 75)) << name;
        } else {
          WriteBmp(raster, s.dir / "expected.bmp");
          EXPECT_EQ(ReadFile(output), ReadFile(s.dir / "expected.bmp")) << name;
        }
        // Removing the output lets the next iteration reuse the single-underscore name.
        std::filesystem::remove(output);
      }
    }
  }
}

TEST(OneJobBatch, EmptyListDoesNothing) {
  TBatchSetup s;
  // An empty list reports nothing and does not throw.
  RunParallelBatch({}, s.parameters, s.recorder, 1);
  EXPECT_TRUE(s.recorder.events.empty());
}

}  // namespace
}  // namespace glintmend
