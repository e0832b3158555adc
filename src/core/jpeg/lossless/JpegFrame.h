#pragma once
// What the lossless repair needs to know of a JPEG frame: its size, the
// colour space its samples are in, and each component's sampling, block
// grid and quantisation table.
#include <array>
#include <cstdint>
#include <vector>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

namespace glintmend {

struct TJpegComponent {
  int id = 0;
  int h = 1, v = 1;  // sampling factors
  // Picture samples per sample of this component (integral).
  int pixelsPerColumn = 1, pixelsPerRow = 1;
  int widthInBlocks = 0, heightInBlocks = 0;  // blocks that hold picture samples
  std::array<std::uint16_t, 64> quant{};     // natural order
};

struct TJpegFrame {
  int width = 0, height = 0;
  int maxH = 1, maxV = 1;
  J_COLOR_SPACE colorSpace = JCS_UNKNOWN;  // JCS_GRAYSCALE, JCS_YCbCr or JCS_RGB
  std::vector<TJpegComponent> components;

  int IMcuWidth() const { return 8 * maxH; }
  int IMcuHeight() const { return 8 * maxV; }
  int IMcuColumns() const { return (width + IMcuWidth() - 1) / IMcuWidth(); }
  int IMcuRows() const { return (height + IMcuHeight() - 1) / IMcuHeight(); }
};

// The frame of a file whose header libjpeg has read. Each component's
// quantisation table is the one it latched in a scan, or else the one its
// selector names now. ELosslessRefusal for four components (CMYK/YCCK), for
// any count other than one or three, and for sampling factors that do not
// divide the largest; EJPEG (JERR_NO_QUANT_TABLE) for a missing table.
TJpegFrame ReadJpegFrame(const jpeg_decompress_struct& cinfo);

}  // namespace glintmend
