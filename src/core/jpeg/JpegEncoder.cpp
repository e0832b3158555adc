#include "core/jpeg/JpegEncoder.h"

#include <algorithm>
#include <array>
#include <new>

#include "core/Errors.h"
#include "core/jpeg/JpegLibrary.h"

#include <jerror.h>

namespace glintmend {

namespace {

// libjpeg's output goes straight into the vector; it grows by doubling.
struct TVectorDestination {
  jpeg_destination_mgr pub;  // first: libjpeg sees only this
  std::vector<std::uint8_t>* out;
};

TVectorDestination& Destination(j_compress_ptr cinfo) {
  return *reinterpret_cast<TVectorDestination*>(cinfo->dest);
}

void InitDestination(j_compress_ptr cinfo) {
  TVectorDestination& d = Destination(cinfo);
  d.pub.next_output_byte = d.out->data();
  d.pub.free_in_buffer = d.out->size();
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  TVectorDestination& d = Destination(cinfo);
  const std::size_t used = d.out->size();  // libjpeg filled all of it
  bool grown = true;
  try {
    d.out->resize(used * 2);
  } catch (const std::exception&) {
    grown = false;
  }
  // Nothing with a destructor is alive here: libjpeg may jump out.
  if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  d.pub.next_output_byte = d.out->data() + used;
  d.pub.free_in_buffer = d.out->size() - used;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  TVectorDestination& d = Destination(cinfo);
  d.out->resize(d.out->size() - d.pub.free_in_buffer);
}

// Rows are handed to libjpeg in blocks of this many (one iMCU row at 2x2).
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

void EncodeJpeg(const TBitmap& raster, int quality, std::vector<std::uint8_t>& out) {
  out.clear();
  if (raster.Empty()) return;
  const int width = raster.Width(), height = raster.Height();

  // 24-bit rows and plain 32-bit rows go to libjpeg as they are; the other
  // formats through a block of converted rows.
  const bool direct24 = raster.BitsPerPixel() == 24;
  const bool direct32 = raster.BitsPerPixel() == 32 && !raster.HasBitFields();
  std::array<std::uint8_t, 3 * 256> lut{};
  for (std::size_t i = 0; i < std::min<std::size_t>(raster.Palette().size(), 256); ++i) {
    const TColor c = raster.Palette()[i];
    lut[3 * i] = GetBValue(c);
    lut[3 * i + 1] = GetGValue(c);
    lut[3 * i + 2] = GetRValue(c);
  }
  std::vector<JSAMPROW> rows;
  std::vector<std::uint8_t> converted;
  if (direct24 || direct32) {
    rows.resize(std::size_t(height));
    for (int y = 0; y < height; ++y) rows[std::size_t(y)] = const_cast<JSAMPROW>(raster.ScanLine(y));
  } else {
    converted.resize(std::size_t(width) * 3 * kRowsPerBlock);
    rows.resize(kRowsPerBlock);
    for (int i = 0; i < kRowsPerBlock; ++i) rows[std::size_t(i)] = &converted[std::size_t(width) * 3 * i];
  }

  // A first guess at the output size; the capacity of earlier calls is kept.
  try {
    out.resize(std::max<std::size_t>(std::size_t(1) << 16, std::size_t(width) * std::size_t(height) / 2));
  } catch (const std::bad_alloc&) {
    ThrowOwnJpegError(JERR_OUT_OF_MEMORY);
  }

  TJpegCompressor c;
  j_compress_ptr cinfo = &c.cinfo;
  TVectorDestination destination{{}, &out};
  destination.pub.init_destination = InitDestination;
  destination.pub.empty_output_buffer = EmptyOutputBuffer;
  destination.pub.term_destination = TermDestination;
  cinfo->dest = &destination.pub;
  cinfo->image_width = JDIMENSION(width);
  cinfo->image_height = JDIMENSION(height);
  cinfo->input_components = direct32 ? 4 : 3;
  cinfo->in_color_space = direct32 ? JCS_EXT_BGRX : JCS_EXT_BGR;

  int code = c.Try([cinfo, quality] {
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    cinfo->dct_method = JDCT_FLOAT;
    jpeg_start_compress(cinfo, TRUE);
  });
  for (int y = 0; y < height && !code;) {
    int count;
    JSAMPARRAY block;
    if (direct24 || direct32) {
      count = height - y;
      block = &rows[std::size_t(y)];
    } else {
      count = std::min(kRowsPerBlock, height - y);
      for (int i = 0; i < count; ++i) ConvertRow(raster, y + i, lut, rows[std::size_t(i)]);
      block = rows.data();
    }
    // libjpeg may take fewer rows than offered; offer the rest again.
    int taken = 0;
    code = c.Try([cinfo, block, count, &taken] {
      while (taken < count) {
        const JDIMENSION n = jpeg_write_scanlines(cinfo, block + taken, JDIMENSION(count - taken));
        if (n == 0) break;
        taken += int(n);
      }
    });
    if (!code && taken < count) {
      out.clear();
      ThrowOwnJpegError(JERR_TOO_LITTLE_DATA);
    }
    y += count;
  }
  if (!code) code = c.Try([cinfo] { jpeg_finish_compress(cinfo); });
  if (code) {
    out.clear();
    c.ThrowError();
  }
}

}  // namespace glintmend
