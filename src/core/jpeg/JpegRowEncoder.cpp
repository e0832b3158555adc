#include "core/jpeg/JpegRowEncoder.h"

#include <algorithm>
#include <new>

#include "core/base/Errors.h"
#include "core/jpeg/JpegLibrary.h"

#include <jerror.h>

namespace glintmend {

namespace {

// libjpeg's output goes straight into a growable buffer (a vector, or a
// byte buffer that is not zeroed first); it grows by doubling.
struct TBufferDestination {
  jpeg_destination_mgr pub;  // first: libjpeg sees only this
  void* out;
  std::uint8_t* (*resize)(void* out, std::size_t size);  // new data(); throws bad_alloc
  std::size_t (*size)(const void* out);
};

template <class Buffer>
std::uint8_t* ResizeBuffer(void* out, std::size_t size) {
  auto* buffer = static_cast<Buffer*>(out);
  buffer->resize(size);
  return buffer->data();
}

template <class Buffer>
std::size_t BufferSize(const void* out) {
  return static_cast<const Buffer*>(out)->size();
}

TBufferDestination& Destination(j_compress_ptr cinfo) {
  return *reinterpret_cast<TBufferDestination*>(cinfo->dest);
}

void InitDestination(j_compress_ptr cinfo) {
  TBufferDestination& d = Destination(cinfo);
  const std::size_t size = d.size(d.out);
  d.pub.next_output_byte = d.resize(d.out, size);
  d.pub.free_in_buffer = size;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  TBufferDestination& d = Destination(cinfo);
  const std::size_t used = d.size(d.out);  // libjpeg filled all of it
  std::uint8_t* data = nullptr;
  try {
    data = d.resize(d.out, used * 2);
  } catch (const std::exception&) {
    data = nullptr;
  }
  // Nothing with a destructor is alive here: libjpeg may jump out.
  if (!data) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  d.pub.next_output_byte = data + used;
  d.pub.free_in_buffer = used;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  TBufferDestination& d = Destination(cinfo);
  d.resize(d.out, d.size(d.out) - d.pub.free_in_buffer);
}

// Rows are converted and handed to libjpeg in blocks of at most this many
// (one iMCU row at 2x2).
constexpr int kRowsPerBlock = 16;

// Row y as blue, green, red bytes, for the formats libjpeg cannot take as
// they are (palette and bit-field rasters).
void ConvertRow(const TBitmap& raster, int y, const std::array<std::uint8_t, 3 * 256>& lut,
                std::uint8_t* bgr) {
  const std::uint8_t* row = raster.ScanLine(y);
  const int width = raster.Width();
  const int bpp = raster.BitsPerPixel();
  for (int x = 0; x < width; ++x, bgr += 3) {
    if (bpp <= 8) {
      std::copy_n(&lut[3 * PaletteIndexAt(row, std::size_t(x), bpp)], 3, bgr);
    } else {
      const TColor c = raster.GetPixel(x, y);
      bgr[0] = GetBValue(c);
      bgr[1] = GetGValue(c);
      bgr[2] = GetRValue(c);
    }
  }
}

}  // namespace

struct TJpegRowEncoder::TDestination {
  TBufferDestination manager;
};

TJpegRowEncoder::TJpegRowEncoder(int quality, std::vector<std::uint8_t>& out)
    : destination_(std::make_unique<TDestination>()), quality_(quality) {
  destination_->manager = {{}, &out, ResizeBuffer<std::vector<std::uint8_t>>, BufferSize<std::vector<std::uint8_t>>};
}

TJpegRowEncoder::TJpegRowEncoder(int quality, TByteBuffer& out)
    : destination_(std::make_unique<TDestination>()), quality_(quality) {
  destination_->manager = {{}, &out, ResizeBuffer<TByteBuffer>, BufferSize<TByteBuffer>};
}

void TJpegRowEncoder::Start(const TBitmap& format, int width, int height) {
  TBufferDestination& out = destination_->manager;
  out.resize(out.out, 0);
  // 24-bit rows and plain 32-bit rows go to libjpeg as they are; the other
  // formats through a block of converted rows.
  const bool direct32 = format.BitsPerPixel() == 32 && !format.HasBitFields();
  direct_ = format.BitsPerPixel() == 24 || direct32;
  for (std::size_t i = 0; i < std::min<std::size_t>(format.Palette().size(), 256); ++i) {
    const TColor c = format.Palette()[i];
    lut_[3 * i] = GetBValue(c);
    lut_[3 * i + 1] = GetGValue(c);
    lut_[3 * i + 2] = GetRValue(c);
  }
  try {
    rowPointers_.resize(kRowsPerBlock);
    if (!direct_) converted_.resize(std::size_t(width) * 3 * kRowsPerBlock);
    // A first guess at the output size; the capacity of earlier streams is
    // kept.
    out.resize(out.out, std::max<std::size_t>(std::size_t(1) << 16, std::size_t(width) * std::size_t(height) / 2));
  } catch (const std::bad_alloc&) {
    out.resize(out.out, 0);
    ThrowOwnJpegError(JERR_OUT_OF_MEMORY);
  }

  c_ = std::make_unique<TJpegCompressor>();
  destination_->manager.pub.init_destination = InitDestination;
  destination_->manager.pub.empty_output_buffer = EmptyOutputBuffer;
  destination_->manager.pub.term_destination = TermDestination;
  j_compress_ptr cinfo = &c_->cinfo;
  cinfo->dest = &destination_->manager.pub;
  cinfo->image_width = JDIMENSION(width);
  cinfo->image_height = JDIMENSION(height);
  cinfo->input_components = direct32 ? 4 : 3;
  cinfo->in_color_space = direct32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  const int quality = quality_;
  if (c_->Try([cinfo, quality] {
        jpeg_set_defaults(cinfo);
        jpeg_set_quality(cinfo, quality, TRUE);
        cinfo->dct_method = JDCT_FLOAT;
        jpeg_start_compress(cinfo, TRUE);
      }))
    Fail();
}

TJpegRowEncoder::~TJpegRowEncoder() = default;

void TJpegRowEncoder::Fail(int ownCode) {
  destination_->manager.resize(destination_->manager.out, 0);
  if (ownCode) ThrowOwnJpegError(ownCode);
  c_->ThrowError();
}

void TJpegRowEncoder::Rows(const TBitmap& rows, int first, int count) {
  j_compress_ptr cinfo = &c_->cinfo;
  while (count > 0) {
    const int n = std::min(kRowsPerBlock, count);
    for (int i = 0; i < n; ++i) {
      std::uint8_t*& row = rowPointers_[std::size_t(i)];
      if (direct_) {
        row = const_cast<std::uint8_t*>(rows.ScanLine(first + i));
      } else {
        row = &converted_[std::size_t(rows.Width()) * 3 * std::size_t(i)];
        ConvertRow(rows, first + i, lut_, row);
      }
    }
    // libjpeg may take fewer rows than offered; offer the rest again.
    JSAMPARRAY block = rowPointers_.data();
    int taken = 0;
    if (c_->Try([cinfo, block, n, &taken] {
          while (taken < n) {
            const JDIMENSION got = jpeg_write_scanlines(cinfo, block + taken, JDIMENSION(n - taken));
            if (got == 0) break;
            taken += int(got);
          }
        }))
      Fail();
    if (taken < n) Fail(JERR_TOO_LITTLE_DATA);
    first += n;
    count -= n;
  }
}

void TJpegRowEncoder::Finish() {
  j_compress_ptr cinfo = &c_->cinfo;
  if (c_->Try([cinfo] { jpeg_finish_compress(cinfo); })) Fail();
}

}  // namespace glintmend
