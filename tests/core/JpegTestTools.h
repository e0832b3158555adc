#pragma once
// Helpers of the JPEG tests: the reference tools of libjpeg-turbo-progs
// (djpeg, cjpeg) run on files, and PNM reading/writing.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/pixels/Raster.h"
#include "support/ScratchDir.h"

namespace glintmend::jpegtest {

inline std::string TestData(const std::string& relative) {
  return std::string(GLINTMEND_TESTDATA) + "/jpeg/" + relative;
}

using testing::ReadBytes;

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  testing::WriteFile(path, bytes);
}

using testing::TScratchDir;
using testing::WriteFile;

// A tool's standard output; ok is false when it failed or is not installed.
struct TToolOutput {
  bool ok = false;
  std::vector<std::uint8_t> bytes;
};

inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command line (arguments already quoted) and takes its stdout.
// Exit status 2 (libjpeg's "warnings were given") still counts as success.
inline TToolOutput RunTool(const std::string& command) {
  TToolOutput result;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return result;
  std::uint8_t chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.bytes.insert(result.bytes.end(), chunk, chunk + n);
  const int status = pclose(pipe);
  result.ok = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2) &&
              !result.bytes.empty();
  return result;
}

inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A binary PNM (P5 grey or P6 RGB, maxval 255) as colours, rows top-down.
struct TPnm {
  int width = 0, height = 0;
  bool grey = false;
  std::vector<TColor> pixels;
  TColor At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

inline bool ParsePnm(const std::vector<std::uint8_t>& bytes, TPnm& pnm) {
  std::string head(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 64));
  std::istringstream in(head);
  std::string magic;
  int maxval = 0;
  if (!(in >> magic >> pnm.width >> pnm.height >> maxval) || maxval != 255) return false;
  if (magic != "P5" && magic != "P6") return false;
  pnm.grey = magic == "P5";
  const std::size_t offset = std::size_t(in.tellg()) + 1;
  const std::size_t channels = pnm.grey ? 1 : 3;
  const std::size_t count = std::size_t(pnm.width) * std::size_t(pnm.height);
  if (bytes.size() != offset + count * channels) return false;
  pnm.pixels.resize(count);
  const std::uint8_t* p = bytes.data() + offset;
  for (std::size_t i = 0; i < count; ++i, p += channels)
    pnm.pixels[i] = pnm.grey ? RGB(p[0], p[0], p[0]) : RGB(p[0], p[1], p[2]);
  return true;
}

// The raster's colours as a P6 file.
inline std::vector<std::uint8_t> RasterToPpm(const TBitmap& raster) {
  const std::string head =
      "P6\n" + std::to_string(raster.Width()) + " " + std::to_string(raster.Height()) + "\n255\n";
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  for (int y = 0; y < raster.Height(); ++y)
    for (int x = 0; x < raster.Width(); ++x) {
      const TColor c = raster.GetPixel(x, y);
      bytes.insert(bytes.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
  return bytes;
}

// A 24-bit raster holding a P6 file's pixels.
inline TBitmap PpmToRaster(const TPnm& pnm) {
  TBitmap raster;
  raster.SetSize(pnm.width, pnm.height, 24);
  for (int y = 0; y < pnm.height; ++y)
    for (int x = 0; x < pnm.width; ++x) raster.SetPixel(x, y, pnm.At(x, y));
  return raster;
}

}  // namespace glintmend::jpegtest
