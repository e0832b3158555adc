// Decoding a window of blocks gives the whole picture's pixels everywhere
// but in the margin iMCUs inside the picture, on every corpus file.
#include <gtest/gtest.h>

#include "JpegLosslessTools.h"
#include "support/JpegOpened.h"
#include "core/jpeg/lossless/JpegRegionDecoder.h"

namespace glintmend {
namespace {

using namespace losslesstest;

// The window's blocks filled from the file's coefficients.
TCoefficientWindow WindowOf(const TCoefficients& file, const TJpegFrame& frame, const TIMcuRect& area) {
  TCoefficientWindow window = MakeCoefficientWindow(frame, area);
  for (std::size_t c = 0; c < window.components.size(); ++c) {
    TBlockGrid& grid = window.components[c];
    for (int r = grid.row0; r < grid.row0 + grid.rows; ++r)
      for (int k = grid.column0; k < grid.column0 + grid.columns; ++k)
        std::copy_n(file.components[c].Block(r, k), 64, grid.Block(r, k));
  }
  return window;
}

TJpegFrame FrameOf(const TBytes& bytes) {
  TJpegDecompressor d;
  j_decompress_ptr cinfo = &d.cinfo;
  testing::OpenJpeg(d, bytes);
  d.Run([cinfo] { jpeg_read_coefficients(cinfo); });
  return ReadJpegFrame(*cinfo);
}

TEST(JpegRegionDecoder, InnerPixelsAreThoseOfTheWholePicture) {
  for (const std::string& name : CorpusFiles()) {
    SCOPED_TRACE(name);
    const TBytes bytes = jpegtest::ReadBytes(jpegtest::TestData(name));
    const TCoefficients file = ReadCoefficients(bytes);
    const TJpegFrame frame = FrameOf(bytes);
    const TBitmap whole = DecodePlain(bytes);
    const int columns = frame.IMcuColumns(), rows = frame.IMcuRows();
    const TIMcuRect areas[] = {
        {columns / 2 - 1, rows / 2 - 1, 3, 3},            // inside
        {0, 0, 3, 3},                                      // top left corner
        {columns - 3, rows - 3, 3, 3},                     // bottom right corner, partial iMCUs
        {0, rows / 2 - 2, columns, 4},                     // a band across
        {0, 0, columns, rows},                             // everything
    };
    for (const TIMcuRect& area : areas) {
      SCOPED_TRACE(::testing::Message() << "iMCUs " << area.column << "," << area.row << " " << area.columns
                                      << "x" << area.rows);
      const TBitmap part = DecodeCoefficientWindow(frame, WindowOf(file, frame, area));
      const int x0 = area.column * frame.IMcuWidth(), y0 = area.row * frame.IMcuHeight();
      ASSERT_EQ(part.Width(), std::min(area.Right() * frame.IMcuWidth(), frame.width) - x0);
      ASSERT_EQ(part.Height(), std::min(area.Bottom() * frame.IMcuHeight(), frame.height) - y0);
      // The margin iMCUs go, except where the window meets the picture's edge.
      const int left = area.column == 0 ? 0 : frame.IMcuWidth();
      const int top = area.row == 0 ? 0 : frame.IMcuHeight();
      const int right = area.Right() == columns ? part.Width() : part.Width() - frame.IMcuWidth();
      const int bottom = area.Bottom() == rows ? part.Height() : part.Height() - frame.IMcuHeight();
      int differences = 0;
      for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
          if (part.GetPixel(x, y) != whole.GetPixel(x0 + x, y0 + y)) ++differences;
      EXPECT_EQ(differences, 0);
    }
  }
}

}  // namespace
}  // namespace glintmend
