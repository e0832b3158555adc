// A batch killed at fixed points of its writing (the writer's k-th write
// stops the process, as kill -9 would) leaves only whole outputs under
// their names, and a --skip-done rerun completes the set with the bytes an
// uninterrupted run gives.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "conversion/BatchConversion.h"
#include "core/files/OutputFile.h"
#include "core/bmp/BmpWriter.h"
#include "core/jpeg/JpegImage.h"
#include "support/ScratchDir.h"

namespace glintmend {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TScratchDir;

class TQuiet final : public TBatchObserver {
 public:
  void JpgSaveError(const std::string&, const std::exception&) override {}
};

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

struct TSources {
  TScratchDir dir;
  std::vector<std::string> files;
  // Photos of 40 x 120 (several groups of rows each), one BMP, and a
  // source listed twice.
  TSources() {
    for (int i = 0; i < 4; ++i) {
      TBitmap raster;
      raster.SetSize(40, 120, 24);
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 40; ++x) raster.SetPixel(x, y, TColor((x * 5 + y * 3 + i * 40) & 0xFFFFFF));
      TJPEGImage jpeg;
      jpeg.Assign(raster);
      const std::string name = dir / ("p" + std::to_string(i) + ".jpg");
      jpeg.SaveToFile(name);
      files.push_back(name);
      if (i == 1) {
        WriteBmp(raster, dir / "b.bmp");
        files.push_back(dir / "b.bmp");
      }
    }
    files.push_back(files.front());
  }
};

TBatchParameters Parameters(const std::string& outputDir, bool skipDone, int saveType) {
  TBatchParameters parameters;
  parameters.saveType = saveType == 1 ? TSaveType::Jpeg : TSaveType::Bitmap;
  parameters.spots = {{10, 20, 5}};
  parameters.quality = 90;
  parameters.options.outputDir = outputDir;
  parameters.options.skipDone = skipDone;
  return parameters;
}

// Workers write at once: the count is shared.
std::atomic<int> writes{0};
int stopAt = 0;
void StopAtTheKthWrite() {
  if (++writes == stopAt) ::raise(SIGKILL);
}

TEST(InterruptedBatch, AKillAtAnyWriteLeavesWholeOutputsAndARerunCompletesTheSet) {
  TSources sources;
  for (const int saveType : {0, 1}) {
    for (const unsigned jobs : {1u, 2u}) {
      SCOPED_TRACE("T=" + std::to_string(saveType) + " jobs " + std::to_string(jobs));
      TScratchDir reference;
      TQuiet quiet;
      RunParallelBatch(sources.files, Parameters(reference.Path(), false, saveType), quiet, jobs);
      const auto expected = Contents(reference.Path());
      ASSERT_EQ(expected.size(), sources.files.size());
      int killed = 0;
      for (int k = 1;; ++k) {
        TScratchDir out;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
          stopAt = k;
          output_file_testing::SetWriteHook(StopAtTheKthWrite);
          TQuiet observer;
          RunParallelBatch(sources.files, Parameters(out.Path(), false, saveType), observer, jobs);
          ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Whatever has a name is whole, and nothing else is there.
        for (const auto& [name, bytes] : Contents(out.Path())) {
          ASSERT_TRUE(expected.count(name)) << "k " << k << ": " << name;
          EXPECT_EQ(bytes, expected.at(name)) << "k " << k << ": " << name << " cut short";
        }
        TQuiet observer;
        RunParallelBatch(sources.files, Parameters(out.Path(), true, saveType), observer, jobs);
        EXPECT_EQ(Contents(out.Path()), expected) << "k " << k;
        if (!WIFSIGNALED(status)) break;  // past the last write
        ++killed;
      }
      // A JPEG is one write; a BMP streamed one write per group of rows.
      EXPECT_GE(killed, int(sources.files.size()) * (saveType == 1 ? 1 : 2));
    }
  }
}

}  // namespace
}  // namespace glintmend
