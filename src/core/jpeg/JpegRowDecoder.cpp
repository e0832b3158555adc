#include "core/jpeg/JpegRowDecoder.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "core/base/Errors.h"
#include "core/jpeg/JpegLibrary.h"
#include "core/pixels/PixelLimit.h"
#include "core/pixels/Raster.h"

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

void ReadJpegMarkers(TJpegDecompressor& d, const std::uint8_t* data, std::size_t size) {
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

struct TJpegRowDecoder::TScanLimit {
  jpeg_progress_mgr manager{};
};

TJpegRowDecoder::TJpegRowDecoder(const std::uint8_t* data, std::size_t size)
    : d_(std::make_unique<TJpegDecompressor>()), scanLimit_(std::make_unique<TScanLimit>()) {
  ReadJpegMarkers(*d_, data, size);
  j_decompress_ptr cinfo = &d_->cinfo;

  cinfo->scale_num = 1;
  cinfo->scale_denom = 1;
  cinfo->dct_method = JDCT_FLOAT;
  cinfo->do_fancy_upsampling = TRUE;
  cinfo->do_block_smoothing = TRUE;
  cinfo->buffered_image = FALSE;
  const bool grey = cinfo->num_components == 1;
  cmyk_ = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  if (grey) {
    cinfo->out_color_space = JCS_GRAYSCALE;
    cinfo->quantize_colors = TRUE;
    cinfo->desired_number_of_colors = kGreyLevels;
    cinfo->two_pass_quantize = FALSE;
    cinfo->dither_mode = JDITHER_FS;
  } else {
    cinfo->out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_BGR;
  }

  // Refuse an image that could not be a raster before libjpeg allocates
  // for it.
  d_->Run([cinfo] { jpeg_calc_output_dimensions(cinfo); });
  bitsPerPixel_ = grey ? 8 : 24;
  if (cinfo->output_width > 0x7FFFFFFF || cinfo->output_height > 0x7FFFFFFF) throw EOSError(ENOMEM);
  TBitmap::CheckSize(int(cinfo->output_width), int(cinfo->output_height), bitsPerPixel_);

  scanLimit_->manager.progress_monitor = EndAfterTooManyScans;
  cinfo->progress = &scanLimit_->manager;
  d_->Run([cinfo] { jpeg_start_decompress(cinfo); });
  width_ = int(cinfo->output_width);
  height_ = int(cinfo->output_height);
  if (grey) {
    palette_.resize(std::size_t(cinfo->actual_number_of_colors));
    for (std::size_t i = 0; i < palette_.size(); ++i) {
      const std::uint8_t g = cinfo->colormap[0][i];
      palette_[i] = RGB(g, g, g);
    }
  }
  if (cmyk_) cmykRow_.resize(std::size_t(width_) * 4);
}

TJpegRowDecoder::~TJpegRowDecoder() = default;

int TJpegRowDecoder::NextRow() const noexcept {
  return int(std::min<JDIMENSION>(d_->cinfo.output_scanline, JDIMENSION(height_)));
}

void TJpegRowDecoder::ReadRows(std::uint8_t* const* rows, int count) {
  j_decompress_ptr cinfo = &d_->cinfo;
  JSAMPROW const* rowPointers = const_cast<JSAMPROW const*>(rows);
  const bool cmyk = cmyk_;
  JSAMPLE* cmykBuffer = cmykRow_.data();
  d_->Run([cinfo, rowPointers, count, cmyk, cmykBuffer] {
    int done = 0;
    while (done < count && cinfo->output_scanline < cinfo->output_height) {
      JDIMENSION got;
      if (cmyk) {
        JSAMPROW row = cmykBuffer;
        got = jpeg_read_scanlines(cinfo, &row, 1);
        if (got) CmykRowToBgr(cmykBuffer, rowPointers[done], cinfo->output_width);
      } else {
        got = jpeg_read_scanlines(cinfo, const_cast<JSAMPARRAY>(rowPointers + done), JDIMENSION(count - done));
      }
      if (got == 0) break;  // cannot happen with an in-memory source
      done += int(got);
    }
  });
}

}  // namespace glintmend
