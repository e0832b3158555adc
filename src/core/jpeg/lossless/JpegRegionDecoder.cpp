/*
 * Turns a window of coefficient blocks into pixels by writing the blocks out as a small baseline
 * JPEG and decoding that file with libjpeg, so the pixels come from the same decoder settings the
 * whole picture uses. DecodeCoefficientWindow sizes the raster from the window's iMCU area cut to
 * the picture, EncodeWindow codes the blocks into a malloc'd buffer, and DecodeInto reads that
 * buffer into the raster row by row. DecodeWholePicture skips the encoding and gives DecodeInto
 * the file as it is. Every libjpeg call runs inside the wrapper's Run, and each lambda captures
 * only pointers and plain values.
 */
#include "core/jpeg/lossless/JpegRegionDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/jpeg/JpegLibrary.h"
#include "core/jpeg/lossless/JpegMallocBuffer.h"

namespace glintmend {

namespace {

// Rounds a count up to a whole number of the multiple: RoundUp(13, 2) = 14, RoundUp(7, 1) = 7.
int RoundUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

// The window's blocks as a baseline file of the area's size, with the
// frame's sampling and tables: libjpeg then decodes it as the picture.
void EncodeWindow(const TJpegFrame& frame, const TCoefficientWindow& window, int width, int height,
                  TMallocBuffer& out) {
  TJpegCompressor c;
  j_compress_ptr cinfo = &c.cinfo;
  cinfo->mem->max_memory_to_use = kLosslessMemoryLimit;
  cinfo->image_width = JDIMENSION(width);
  cinfo->image_height = JDIMENSION(height);
  cinfo->input_components = int(frame.components.size());
  cinfo->in_color_space = frame.colorSpace;
  const TJpegFrame* f = &frame;
  jvirt_barray_ptr arrays[MAX_COMPONENTS] = {};
  jvirt_barray_ptr* arrayList = arrays;
  TMallocBuffer* o = &out;
  c.Run([cinfo, f, width, height, arrayList, o] {
    // jpeg_set_defaults and jpeg_set_colorspace reset the component settings, so they must come
    // before the per-component fields below are set.
    jpeg_set_defaults(cinfo);
    jpeg_set_colorspace(cinfo, f->colorSpace);
    // No JFIF or Adobe marker is written, which is why DecodeInto sets the colour space itself.
    // Without optimize_coding the default tables are used, so there is no extra pass over the
    // blocks.
    cinfo->write_JFIF_header = FALSE;
    cinfo->write_Adobe_marker = FALSE;
    cinfo->optimize_coding = FALSE;
    for (std::size_t i = 0; i < f->components.size(); ++i) {
      const TJpegComponent& fc = f->components[i];
      jpeg_component_info& info = cinfo->comp_info[i];
      info.component_id = fc.id;
      info.h_samp_factor = fc.h;
      info.v_samp_factor = fc.v;
      // Each component gets its own quantisation slot holding the frame's values, so
      // dequantisation matches the frame.
      info.quant_tbl_no = int(i);
      info.dc_tbl_no = 0;
      info.ac_tbl_no = 0;
      JQUANT_TBL* table = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(cinfo));
      for (int k = 0; k < 64; ++k) table->quantval[k] = fc.quant[std::size_t(k)];
      cinfo->quant_tbl_ptrs[i] = table;
      // The component's block grid in this smaller picture, padded to whole MCUs.
      const int samplesWide = (width * fc.h + f->maxH - 1) / f->maxH;
      const int samplesHigh = (height * fc.v + f->maxV - 1) / f->maxV;
      // The array is requested pre-zeroed, so any padding block the grid does not fill stays zero.
      // It is accessed fc.v block rows at a time.
      arrayList[i] = (*cinfo->mem->request_virt_barray)(
          reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, TRUE,
          JDIMENSION(RoundUp((samplesWide + 7) / 8, fc.h)), JDIMENSION(RoundUp((samplesHigh + 7) / 8, fc.v)),
          JDIMENSION(fc.v));
    }
    // The coded file is written into the buffer's data and size.
    jpeg_mem_dest(cinfo, &o->data, &o->size);
    // This writes the headers and must come after every array has been requested. The blocks are
    // filled only in the second Run.
    jpeg_write_coefficients(cinfo, arrayList);
  });

  const TCoefficientWindow* w = &window;
  // Copies the window's blocks into the arrays once jpeg_write_coefficients has run, one block row
  // per access, marked writable.
  c.Run([cinfo, w, arrayList] {
    for (std::size_t i = 0; i < w->components.size(); ++i) {
      const TBlockGrid& grid = w->components[i];
      for (int r = 0; r < grid.rows; ++r) {
        JBLOCKARRAY row = (*cinfo->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(cinfo),
                                                            arrayList[i], JDIMENSION(r), 1, TRUE);
        for (int k = 0; k < grid.columns; ++k)
          std::memcpy(row[0][k], grid.Block(grid.row0 + r, grid.column0 + k), sizeof(JBLOCK));
      }
    }
    // Codes the filled arrays and ends the file, completing `out`.
    jpeg_finish_compress(cinfo);
  });
}

// Decodes a whole file of the frame's kind into `raster`, which has its size.
void DecodeInto(const TJpegFrame& frame, std::span<const std::uint8_t> file, TBitmap& raster) {
  const int height = raster.Height(), width = raster.Width();
  TJpegDecompressor d;
  j_decompress_ptr cinfo = &d.cinfo;
  cinfo->mem->max_memory_to_use = kLosslessMemoryLimit;
  const bool grey = frame.colorSpace == JCS_GRAYSCALE;
  const unsigned char* data = file.data();
  const unsigned long size = static_cast<unsigned long>(file.size());
  const J_COLOR_SPACE space = frame.colorSpace;
  d.Run([cinfo, data, size, space, grey] {
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    // The file carries no colour marker, so its colour space is set from the frame rather than
    // guessed by libjpeg.
    cinfo->jpeg_color_space = space;
    // Colour is decoded straight into the 24-bit raster in BGR order. Grey decodes to one channel
    // and is spread out below.
    cinfo->out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    cinfo->dct_method = JDCT_FLOAT;
    cinfo->do_fancy_upsampling = TRUE;
    cinfo->do_block_smoothing = TRUE;
    jpeg_start_decompress(cinfo);
  });
  // A one-row buffer is needed only for grey; it stays empty otherwise.
  std::vector<JSAMPLE> greyRow(grey ? std::size_t(width) : 0);
  JSAMPLE* greyBuffer = greyRow.data();
  // Rows are written in place; MutableScanLine on a fresh raster never allocates.
  std::vector<JSAMPROW> rows(static_cast<std::size_t>(height));
  // Row pointers are taken up front so jpeg_read_scanlines writes directly into the raster.
  for (int y = 0; y < height; ++y) rows[std::size_t(y)] = raster.MutableScanLine(y);
  JSAMPROW* rowList = rows.data();
  d.Run([cinfo, rowList, greyBuffer, grey] {
    while (cinfo->output_scanline < cinfo->output_height) {
      const JDIMENSION y = cinfo->output_scanline;
      if (!grey) {
        // Asks for all remaining rows. libjpeg may return fewer, and the loop then resumes at
        // output_scanline. A zero return ends the loop.
        if (jpeg_read_scanlines(cinfo, rowList + y, cinfo->output_height - y) == 0) break;
        continue;
      }
      JSAMPROW g = greyBuffer;
      if (jpeg_read_scanlines(cinfo, &g, 1) == 0) break;
      std::uint8_t* out = rowList[y];
      // Each grey sample is written to all three bytes of its pixel.
      for (JDIMENSION x = 0; x < cinfo->output_width; ++x, out += 3) out[0] = out[1] = out[2] = greyBuffer[x];
    }
  });
}

// The window's pixels, raster sized but not yet filled.
TBitmap WindowRaster(const TJpegFrame& frame, const TCoefficientWindow& window) {
  // Pixel origin of the window's first iMCU in the picture.
  const int x0 = window.area.column * frame.IMcuWidth(), y0 = window.area.row * frame.IMcuHeight();
  TBitmap raster;
  // The right and bottom edges are cut at the picture. For width 100, an iMCU width of 16 and
  // window columns 5 to 7, right is min(112, 100) = 100, so the raster is 100 - 80 = 20 wide.
  raster.SetSize(std::min(window.area.Right() * frame.IMcuWidth(), frame.width) - x0,
                 std::min(window.area.Bottom() * frame.IMcuHeight(), frame.height) - y0, 24,
                 TBitmap::TInit::Uninitialized);
  return raster;
}

}  // namespace

TBitmap DecodeCoefficientWindow(const TJpegFrame& frame, const TCoefficientWindow& window) {
  TBitmap raster = WindowRaster(frame, window);
  // An empty area returns at once, without calling libjpeg.
  if (raster.Empty()) return raster;
  TMallocBuffer encoded;
  EncodeWindow(frame, window, raster.Width(), raster.Height(), encoded);
  DecodeInto(frame, {encoded.data, std::size_t(encoded.size)}, raster);
  return raster;
}

TBitmap DecodeWholePicture(const TJpegFrame& frame, std::span<const std::uint8_t> file) {
  TBitmap raster;
  // The whole picture's raster takes the frame's size; an empty one is returned undecoded.
  raster.SetSize(frame.width, frame.height, 24, TBitmap::TInit::Uninitialized);
  if (!raster.Empty()) DecodeInto(frame, file, raster);
  return raster;
}

}  // namespace glintmend
