// Writing a 24-megapixel raster as a BMP file beside a plain write() of the
// same number of bytes to the same kind of file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BenchPhoto.h"
#include "core/bmp/BmpWriter.h"
#include "support/ScratchDir.h"

namespace glintmend {
namespace {

constexpr int kWidth = bench::kPhotoWidth, kHeight = bench::kPhotoHeight;

const TBitmap& Photo() { return bench::StripedPhoto(); }

// A scratch folder in memory where there is one (/dev/shm), so that disk
// write-back does not drown the difference; removed with its files at exit.
const std::string& Folder() {
  static const testing::TScratchDir folder(
      std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path());
  return folder.Path();
}

constexpr std::size_t kFileBytes = 54 + std::size_t(kWidth) * 3 * kHeight;

void BM_PlainWriteReference(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes(kFileBytes, 0x5A);
  const std::string path = Folder() + "/plain.bmp";
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) state.SkipWithError("write");
    ::close(fd);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileBytes));
}
BENCHMARK(BM_PlainWriteReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_WriteBmp(benchmark::State& state) {
  const TBitmap& photo = Photo();
  const std::string path = Folder() + "/photo.bmp";
  for (auto _ : state) WriteBmp(photo, path);
  if (std::filesystem::file_size(path) != kFileBytes) state.SkipWithError("size");
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileBytes));
}
BENCHMARK(BM_WriteBmp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
}  // namespace glintmend
