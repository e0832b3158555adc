// JPEG decoding and encoding of a 24-megapixel photo-like picture, each
// beside libjpeg-turbo's own command-line tools doing the same work on the
// same file (djpeg -dct float to /dev/null; cjpeg -dct float -quality 90
// -baseline from a PPM in the page cache to /dev/null). Every figure is the
// CPU time (user + system) of the work, ours measured in this process, the
// tools' from their rusage: the machine is shared, and wall time would
// mostly measure the neighbours.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/FileIO.h"
#include "core/jpeg/JpegEncoder.h"
#include "core/jpeg/JpegImage.h"
#include "support/ScratchDir.h"

extern char** environ;

namespace glintmend {
namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// Smooth shapes, some texture and a little sensor noise: compresses at
// Q = 90 to about what a camera photo does.
TBitmap MakePhoto() {
  TBitmap r;
  r.SetSize(kWidth, kHeight, 24);
  std::vector<float> wave(kWidth + kHeight);
  for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = float(std::sin(double(i) * 0.013) * 60 + std::sin(double(i) * 0.21) * 12);
  std::uint32_t seed = 12345;
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* p = r.MutableScanLine(y);
    for (int x = 0; x < kWidth; ++x, p += 3) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = int(seed >> 28) - 8;
      const float base = 120 + wave[std::size_t(x)] + wave[std::size_t(y) + std::size_t(x / 3)] * 0.5f;
      p[0] = std::uint8_t(std::clamp(int(base * 0.8f) + noise, 0, 255));
      p[1] = std::uint8_t(std::clamp(int(base + float(y) * 0.01f) + noise, 0, 255));
      p[2] = std::uint8_t(std::clamp(int(base * 1.1f - float(x) * 0.005f) + noise, 0, 255));
    }
  }
  return r;
}

struct TFiles {
  testing::TScratchDir dir;
  std::string jpeg = dir / "photo.jpg", ppm = dir / "photo.ppm";
  TBitmap photo;
  TFiles() {
    photo = MakePhoto();
    TJPEGImage encoder;
    encoder.Assign(photo);
    encoder.SaveToFile(jpeg);
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    std::vector<char> row(std::size_t(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {
      const std::uint8_t* p = photo.ScanLine(y);
      for (int x = 0; x < kWidth; ++x) {
        row[std::size_t(x) * 3] = char(p[x * 3 + 2]);
        row[std::size_t(x) * 3 + 1] = char(p[x * 3 + 1]);
        row[std::size_t(x) * 3 + 2] = char(p[x * 3]);
      }
      out.write(row.data(), std::streamsize(row.size()));
    }
  }
};

TFiles& Files() {
  static TFiles files;
  return files;
}

double ProcessCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs a command to its end and gives the CPU time it used; -1 when it could
// not run or failed.
double RunCommand(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Times the tool's runs by their own CPU time.
void RunReference(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    const double seconds = RunCommand(args);
    if (seconds < 0) {
      state.SkipWithError("the reference tool failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

// One picture loaded again and again, over every run of this benchmark: its
// raster's memory is reused, as the batch reuses its raster from file to
// file. (Fresh memory costs a page fault per 4 KiB, which some machines
// make as dear as the decoding.)
void BM_DecodeJpeg(benchmark::State& state) {
  const std::string& file = Files().jpeg;
  static TJPEGImage picture;
  for (auto _ : state) {
    const double start = ProcessCpuSeconds();
    picture.LoadFromFile(file);
    benchmark::DoNotOptimize(picture.Raster().ScanLine(0));
    state.SetIterationTime(ProcessCpuSeconds() - start);
  }
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_DecodeJpegReference_djpeg(benchmark::State& state) {
  RunReference(state, {"djpeg", "-dct", "float", "-outfile", "/dev/null", Files().jpeg});
}
BENCHMARK(BM_DecodeJpegReference_djpeg)->Unit(benchmark::kMillisecond)->UseManualTime();

// One output buffer for the whole run, as the batch keeps one.
void BM_EncodeJpegQ90(benchmark::State& state) {
  const TBitmap& photo = Files().photo;
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    const double start = ProcessCpuSeconds();
    EncodeJpeg(photo, 90, out);
    benchmark::DoNotOptimize(out.data());
    state.SetIterationTime(ProcessCpuSeconds() - start);
  }
  state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_EncodeJpegQ90)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_EncodeJpegQ90Reference_cjpeg(benchmark::State& state) {
  RunReference(state, {"cjpeg", "-dct", "float", "-quality", "90", "-baseline", "-outfile", "/dev/null", Files().ppm});
}
BENCHMARK(BM_EncodeJpegQ90Reference_cjpeg)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace glintmend
