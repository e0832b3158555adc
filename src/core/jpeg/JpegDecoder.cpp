#include "core/jpeg/JpegDecoder.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/PixelLimit.h"
#include "core/jpeg/JpegLibrary.h"

#include <jerror.h>

namespace glintmend {

namespace {

// libjpeg's own working memory (a progressive file keeps all its
// coefficients): beyond this it fails with an error instead of allocating.
constexpr long kMaxLibraryMemory = 1L << 30;

constexpr int kGreyLevels = 236;

// A file may repeat scans without end, each one a pass over the whole
// picture. Real files have about ten; past this many the data are treated as
// ending there, like any file that ends early.
constexpr int kMaxScans = 500;

// Called by libjpeg between steps of reading the input: once the scan limit
// is passed, the in-memory source reports its end, so libjpeg finishes the
// image from what it has.
void EndAfterTooManyScans(j_common_ptr common) {
  auto cinfo = reinterpret_cast<j_decompress_ptr>(common);
  if (common->is_decompressor && cinfo->input_scan_number > kMaxScans) cinfo->src->bytes_in_buffer = 0;
}

void Prepare(TJpegDecompressor& d, const std::uint8_t* data, std::size_t size) {
  d.cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
  j_decompress_ptr cinfo = &d.cinfo;
  d.Run([cinfo, data, size] {
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
  });
  // A header may claim far more than any photo: refused as libjpeg refuses
  // what it cannot address, before anything is allocated for it.
  if (ExceedsPixelLimit(cinfo->image_width, cinfo->image_height))
    throw EJPEG(JERR_IMAGE_TOO_BIG, std::to_string(cinfo->image_width) + " x " +
                                        std::to_string(cinfo->image_height) +
                                        " pixels is more than this program takes");
}

// Inverted (Adobe) CMYK, as libjpeg writes it out: a channel is C*K/255.
inline std::uint8_t InvertedCmykChannel(unsigned c, unsigned k) {
  return std::uint8_t((2 * c * k + 255) / 510);
}

void CmykRowToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    bgr[0] = InvertedCmykChannel(cmyk[2], cmyk[3]);
    bgr[1] = InvertedCmykChannel(cmyk[1], cmyk[3]);
    bgr[2] = InvertedCmykChannel(cmyk[0], cmyk[3]);
  }
}

}  // namespace

TJpegHeader ReadJpegHeader(const std::uint8_t* data, std::size_t size) {
  TJpegDecompressor d;
  Prepare(d, data, size);
  return {int(d.cinfo.image_width), int(d.cinfo.image_height), d.cinfo.num_components == 1,
          d.cinfo.progressive_mode != FALSE};
}

void DecodeJpeg(const std::uint8_t* data, std::size_t size, TBitmap& raster) {
  raster.ResetKeepingMemory();
  TJpegDecompressor d;
  Prepare(d, data, size);
  j_decompress_ptr cinfo = &d.cinfo;

  cinfo->scale_num = 1;
  cinfo->scale_denom = 1;
  cinfo->dct_method = JDCT_FLOAT;
  cinfo->do_fancy_upsampling = TRUE;
  cinfo->do_block_smoothing = TRUE;
  cinfo->buffered_image = FALSE;
  const bool grey = cinfo->num_components == 1;
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  if (grey) {
    cinfo->out_color_space = JCS_GRAYSCALE;
    cinfo->quantize_colors = TRUE;
    cinfo->desired_number_of_colors = kGreyLevels;
    cinfo->two_pass_quantize = FALSE;
    cinfo->dither_mode = JDITHER_FS;
  } else {
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  }

  // Refuse a raster that cannot be made before libjpeg allocates for it.
  d.Run([cinfo] { jpeg_calc_output_dimensions(cinfo); });
  const int bitsPerPixel = grey ? 8 : 24;
  if (cinfo->output_width > 0x7FFFFFFF || cinfo->output_height > 0x7FFFFFFF) throw EOSError(ENOMEM);
  TBitmap::CheckSize(int(cinfo->output_width), int(cinfo->output_height), bitsPerPixel);

  jpeg_progress_mgr scanLimit{};
  scanLimit.progress_monitor = EndAfterTooManyScans;
  cinfo->progress = &scanLimit;
  d.Run([cinfo] { jpeg_start_decompress(cinfo); });
  const int width = int(cinfo->output_width), height = int(cinfo->output_height);
  if (grey) {
    std::vector<TColor> palette(std::size_t(cinfo->actual_number_of_colors));
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const std::uint8_t g = cinfo->colormap[0][i];
      palette[i] = RGB(g, g, g);
    }
    raster.SetPalette(std::move(palette));
  }
  raster.SetSize(width, height, bitsPerPixel, TBitmap::TInit::Uninitialized);
  std::vector<JSAMPROW> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[std::size_t(y)] = raster.MutableScanLine(y);
  std::vector<JSAMPLE> cmykRow(cmyk ? std::size_t(width) * 4 : 0);

  JSAMPROW* rowPointers = rows.data();
  JSAMPLE* cmykBuffer = cmykRow.data();
  const int code = d.Try([cinfo, rowPointers, cmyk, cmykBuffer] {
    while (cinfo->output_scanline < cinfo->output_height) {
      const JDIMENSION y = cinfo->output_scanline;
      JDIMENSION got;
      if (cmyk) {
        JSAMPROW row = cmykBuffer;
        got = jpeg_read_scanlines(cinfo, &row, 1);
        if (got) CmykRowToBgr(cmykBuffer, rowPointers[y], cinfo->output_width);
      } else {
        got = jpeg_read_scanlines(cinfo, rowPointers + y, cinfo->output_height - y);
      }
      if (got == 0) break;  // cannot happen with an in-memory source
    }
  });
  // Rows never reached are black rather than whatever the memory held.
  const std::size_t done = std::min<std::size_t>(cinfo->output_scanline, std::size_t(height));
  for (std::size_t y = done; y < rows.size(); ++y) std::memset(rows[y], 0, raster.Stride());
  if (code) d.ThrowError();
  // What follows the last row (normally just EOI) is not read: the image is
  // complete, and a damaged tail must not cost the user the picture.
}

}  // namespace glintmend
