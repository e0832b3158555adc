// The batch on several workers gives the one-job batch's result in every
// respect: files, names, bytes, the observer's calls in order, the error.
#include "conversion/BatchConversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "FakeParameters.h"
#include "core/bmp/BmpWriter.h"
#include "core/base/Errors.h"
#include "core/jpeg/JpegImage.h"
#include "support/ScratchDir.h"
#include "support/WorkedExample.h"

namespace glintmend {
namespace {

using testing::ReadFile;
using testing::TFakeParameters;
using testing::TScratchDir;

// Records every observer call as text, with paths shortened to names inside the scratch folder, so
// runs in different folders can be compared event by event.
class TRecorder final : public TBatchObserver {
 public:
  explicit TRecorder(std::string dir) : prefix_(std::move(dir) + "/") {}
  std::vector<std::string> events;
  // Called after each recorded event; the cancel test uses it to cancel the gate from inside the
  // batch's own callback.
  std::function<void(const std::string&)> onEvent;

  void Progress(std::size_t index, std::size_t count, const std::string& source) override {
    Add(std::to_string(index) + "/" + std::to_string(count) + " " + Short(source));
  }
  void Skipped(const std::string& source) override { Add("skipped " + Short(source)); }
  void Written(const std::string& output) override { Add("wrote " + Short(output)); }
  void JpgSaveError(const std::string& output, const std::exception& error) override {
    Add("Jpg_Save_Error " + Short(output) + " " + error.what());
  }

 private:
  void Add(const std::string& event) {
    events.push_back(event);
    if (onEvent) onEvent(event);
  }
  std::string Short(const std::string& path) const {
    // rfind with position 0 is a starts-with test; a path outside the folder is kept whole.
    return path.rfind(prefix_, 0) == 0 ? path.substr(prefix_.size()) : path;
  }
  std::string prefix_;
};

// A photo of some size as a JPEG file, different for every seed.
void WritePhoto(const std::string& path, int width, int height, int seed) {
  // The channel values wrap at 256 through the uint8_t casts; the seed shifts red and green, so
  // two photos of the same size still differ.
  TBitmap raster;
  raster.SetSize(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      raster.SetPixel(x, y, RGB(std::uint8_t(x * seed), std::uint8_t(y * 2 + seed), std::uint8_t((x ^ y) * 3)));
  TJPEGImage jpeg;
  jpeg.Assign(raster);
  jpeg.SaveToFile(path);
}

// Everything a run leaves: the folder's files with their bytes, the
// observer's calls, the error that ended it.
struct TOutcome {
  // Keyed by file name; a std::map keeps the order fixed, so two outcomes compare equal whatever
  // order the directory listing gave.
  std::map<std::string, std::string> files;
  std::vector<std::string> events;
  std::string error;
  bool operator==(const TOutcome&) const = default;
};

struct TCase {
  const char* what;
  int saveType;
  std::vector<const char*> entries;
  std::vector<const char*> blockedNames = {};  // directories in the way of outputs
  std::vector<TSpot> spots = {};
  TBatchOptions options = {};
};

// Builds the same starting folder for every run: two copies of the worked example, a text file
// named .bmp, two generated photos, a greyscale and a CMYK corpus JPEG, and a directory at each
// blocked name so that writing that output fails. A fresh scratch folder per run keeps sequential
// and parallel runs from seeing each other's files.
TOutcome RunCase(const TCase& c, unsigned jobs) {
  TScratchDir dir;
  WriteBmp(testing::WorkedExample(), dir / "img.bmp");
  WriteBmp(testing::WorkedExample(), dir / "other.bmp");
  testing::WriteFile(dir / "text.bmp", "no bitmap");
  WritePhoto(dir / "photo.jpg", 90, 40, 3);
  WritePhoto(dir / "wide.jpg", 130, 21, 5);
  std::filesystem::copy_file(GLINTMEND_TESTDATA "/jpeg/libjpeg-turbo/testimggray.jpg", dir / "grey.jpg");
  std::filesystem::copy_file(GLINTMEND_TESTDATA "/jpeg/go/video-001.cmyk.jpeg", dir / "cmyk.jpg");
  for (const char* name : c.blockedNames) std::filesystem::create_directory(dir / name);
  TFakeParameters parameters;
  parameters.x = 5;
  parameters.y = 4;
  parameters.w = 6;
  parameters.saveTypeIndex = c.saveType;
  parameters.spots = c.spots;
  std::vector<std::string> files;
  for (const char* name : c.entries) files.push_back(dir / name);

  TOutcome outcome;
  TRecorder recorder(dir.Path());
  try {
    // A batch ended by an Exception is caught and its message kept; the return value is checked
    // only when the batch runs to its end.
    EXPECT_TRUE(RunParallelBatch(files, parameters, recorder, jobs, c.options));
  } catch (const Exception& e) {
    outcome.error = e.what();
  }
  // Messages name the scratch folder, which differs from run to run.
  auto generic = [&dir](std::string text) {
    // Replaces every occurrence of the folder path with <dir>, in messages and in events alike.
    for (std::size_t at; (at = text.find(dir.Path())) != std::string::npos;) text.replace(at, dir.Path().size(), "<dir>");
    return text;
  };
  outcome.error = generic(outcome.error);
  for (const std::string& event : recorder.events) outcome.events.push_back(generic(event));
  // Directories left by blockedNames are recorded as (folder), so they count in the comparison
  // too.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    outcome.files[entry.path().filename().string()] =
        entry.is_directory() ? "(folder)" : ReadFile(entry.path().string());
  return outcome;
}

// Each case runs once with one job, then with 2 and 4 jobs, each in a fresh folder; events, the
// ending error and every file's bytes must match the one-job run. Several cases repeat sources or
// list earlier outputs such as img_.bmp and photo_.jpg as sources, so names and reads must come
// out as they do in list order.
TEST(RunParallelBatch, GivesTheSequentialResultInEveryRespect) {
  const TCase cases[] = {
      {"listed twice, earlier outputs as sources, missing files", 0,
       {"img.bmp", "missing.bmp", "img.bmp", "img_.bmp", "photo.jpg", "photo_.bmp", "img__.bmp", "grey.jpg",
        "wide.jpg", "photo.jpg"}},
      {"the same as JPEG", 1,
       {"img.bmp", "photo.jpg", "photo_.jpg", "photo.jpg", "missing.jpg", "grey.jpg", "img_.jpg", "wide.jpg"}},
      {"JPEG save failures in list order, names left to the next", 1,
       {"img.bmp", "photo.jpg", "img.bmp", "grey.jpg", "photo.jpg", "other.bmp"}, {"img_.jpg", "photo_.jpg"}},
      {"a bad file ends a BMP batch", 0, {"img.bmp", "photo.jpg", "grey.jpg", "text.bmp", "other.bmp", "wide.jpg"}},
      {"a bad file ends a JPEG batch", 1, {"photo.jpg", "img.bmp", "text.bmp", "other.bmp", "grey.jpg", "wide.jpg"}},
      {"an unknown kind ends it", 1, {"photo.jpg", "notes.txt", "grey.jpg", "wide.jpg"}},
      {"a BMP that cannot be created ends it", 0, {"photo.jpg", "grey.jpg", "wide.jpg", "other.bmp"}, {"grey_.bmp"}},
      {"the first entry fails", 0, {"text.bmp", "photo.jpg", "grey.jpg"}},
      {"a spot list, overlapping spots in order", 1, {"photo.jpg", "img.bmp", "grey.jpg", "wide.jpg"}, {},
       {{5, 4, 6}, {7, 6, 6}, {80, 30, 10}, {1, 1, 3}}},
      {"the same as BMP", 0, {"photo.jpg", "img.bmp", "grey.jpg", "wide.jpg"}, {},
       {{5, 4, 6}, {7, 6, 6}, {80, 30, 10}, {1, 1, 3}}},
      {"lossless, a refused file, an earlier output as a source", 0,
       {"photo.jpg", "cmyk.jpg", "img.bmp", "photo_.jpg", "grey.jpg", "photo.jpg"}, {}, {}, {true, false}},
      {"lossless, a save failure", 1, {"photo.jpg", "wide.jpg", "photo.jpg"}, {"photo_.jpg"}, {}, {true, false}},
      {"the source's segments kept", 1, {"photo.jpg", "img.bmp", "grey.jpg", "cmyk.jpg"}, {}, {}, {false, true}},
  };
  for (const TCase& c : cases) {
    const TOutcome sequential = RunCase(c, 1);
    // An empty event list would let both runs match without doing anything.
    ASSERT_FALSE(sequential.events.empty()) << c.what;
    for (const unsigned jobs : {2u, 4u}) {
      const TOutcome parallel = RunCase(c, jobs);
      EXPECT_EQ(parallel.events, sequential.events) << c.what << ", jobs " << jobs;
      EXPECT_EQ(parallel.error, sequential.error) << c.what << ", jobs " << jobs;
      EXPECT_TRUE(parallel.files == sequential.files) << c.what << ", jobs " << jobs;
    }
  }
}

// Eight photos; the observer cancels the gate when p1's output is reported. With 1 or 3 jobs and
// either save type, the batch returns false, the last event is p1's write, and the folder holds
// only the sources and the outputs of p0 and p1, so no output made ahead by another worker is
// left.
TEST(RunParallelBatch, CancelKeepsWhatWasWrittenAndLeavesNothingElse) {
  struct TRun { unsigned jobs; int saveType; };
  for (const auto [jobs, saveType] : {TRun{1, 0}, TRun{1, 1}, TRun{3, 0}, TRun{3, 1}}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    TScratchDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) {
      files.push_back(dir / ("p" + std::to_string(i) + ".jpg"));
      WritePhoto(files.back(), 120, 90, i + 1);
    }
    TFakeParameters parameters;
    parameters.saveTypeIndex = saveType;
    TRecorder recorder(dir.Path());
    TWorkGate gate;
    recorder.onEvent = [&](const std::string& event) {
      // The prefix matches either extension.
      if (event.rfind("wrote p1_", 0) == 0) gate.Cancel();
    };
    EXPECT_FALSE(RunParallelBatch(files, parameters, recorder, jobs, {}, &gate));
    const std::string ext = saveType ? "_.jpg" : "_.bmp";
    EXPECT_EQ(recorder.events.back(), "wrote p1" + ext);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.insert(entry.path().filename().string());
    std::set<std::string> expected = {"p0" + ext, "p1" + ext};
    for (int i = 0; i < 8; ++i) expected.insert("p" + std::to_string(i) + ".jpg");
    EXPECT_EQ(names, expected);
  }
}

// RunOrderedWork runs 20 entries on 3 jobs: prepare counts starts and calls the checkpoint it is
// given, and commit records entries. While the commit of entry 0 holds the gate paused, the start
// count must stay still for 50 ms; after Resume all 20 start, and all commit in entry order with
// no error.
TEST(RunOrderedWork, APausedGateStartsNothingUntilResumed) {
  TWorkGate gate;
  std::atomic<int> started = 0;
  TOrderedWork work;
  work.prepare = [&](std::size_t, std::size_t, unsigned, const std::function<void()>& checkpoint) {
    ++started;
    checkpoint();
  };
  std::vector<std::size_t> committed;
  work.commit = [&](std::size_t entry, std::size_t, std::exception_ptr error) {
    EXPECT_EQ(error, nullptr);
    committed.push_back(entry);
    if (entry == 0) {
      // The box of entry 0 is up: whatever started before may finish, no
      // further entry starts.
      gate.Pause();
      // A worker that passed the gate just before the pause may still be
      // on its way into prepare: let it arrive before counting.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const int before = started;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_EQ(started, before);
      EXPECT_LE(before, 4);  // jobs + 1 in flight at most
      gate.Resume();
    }
  };
  EXPECT_TRUE(RunOrderedWork(20, 3, work, &gate));
  EXPECT_EQ(started, 20);
  EXPECT_EQ(committed.size(), 20u);
  // Commits arrive as 0, 1, ..., 19, whatever order the prepares finish in.
  for (std::size_t i = 0; i < committed.size(); ++i) EXPECT_EQ(committed[i], i);
}

}  // namespace
}  // namespace glintmend
