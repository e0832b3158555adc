/*
 * Builds the reference data the lossless repair tests compare against: libjpeg's coefficient
 * blocks and frame values copied into plain vectors, a count of warnings from a full read, a plain
 * 24-bit decode, a re-encode with another file's sampling and quantisation, a PSNR accumulator and
 * jpegtran runs with fixed scan scripts. Each libjpeg call goes through the codec object's Run.
 * The lambdas capture pointers to locals so they can fill them. Results are copied out before the
 * codec object is destroyed at the end of each function.
 */
#pragma once
// Helpers of the lossless repair tests: a file's coefficients and frame as
// libjpeg reads them, its pixels decoded plainly (float IDCT, fancy
// upsampling, greys as greys), an encoding with a given file's own tables,
// PSNR, and the corpus files the repair takes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "JpegTestTools.h"
#include "core/pixels/Raster.h"
#include "core/jpeg/JpegLibrary.h"
#include "core/jpeg/lossless/JpegMallocBuffer.h"
#include "core/jpeg/lossless/JpegRepairPlan.h"
#include "support/JpegOpened.h"

namespace glintmend::losslesstest {

using TBytes = std::vector<std::uint8_t>;

// Quantisation values are in libjpeg's natural order, as stored in its tables. Blocks cover only
// the component's picture area, row after row.
struct TComponentCoefficients {
  int id = 0, h = 0, v = 0, widthInBlocks = 0, heightInBlocks = 0;
  std::array<std::uint16_t, 64> quant{};
  std::vector<JCOEF> blocks;  // 64 per block, row by row
  // No bounds check. For example, with widthInBlocks 40, row 2 column 3 starts at (2·40+3)·64 =
  // 5312.
  const JCOEF* Block(int row, int column) const {
    return &blocks[(std::size_t(row) * std::size_t(widthInBlocks) + std::size_t(column)) * 64];
  }
};

// maxH and maxV are the largest sampling factors of any component, as libjpeg reports them.
struct TCoefficients {
  int width = 0, height = 0, maxH = 1, maxV = 1;
  bool progressive = false, arithmetic = false;
  unsigned restartInterval = 0;
  J_COLOR_SPACE space = JCS_UNKNOWN;
  std::vector<TComponentCoefficients> components;
};

// Every block of every component (the picture's blocks, no padding).
inline TCoefficients ReadCoefficients(const TBytes& file) {
  TJpegDecompressor d;
  j_decompress_ptr cinfo = &d.cinfo;
  jvirt_barray_ptr* arrays = nullptr;
  // The lambda captures a pointer to arrays so that its result is still visible after Run returns.
  jvirt_barray_ptr** a = &arrays;
  testing::OpenJpeg(d, file);
  // Decodes every scan into one virtual block array per component, indexed like comp_info.
  d.Run([cinfo, a] { *a = jpeg_read_coefficients(cinfo); });
  TCoefficients result;
  result.width = int(cinfo->image_width);
  result.height = int(cinfo->image_height);
  result.maxH = cinfo->max_h_samp_factor;
  result.maxV = cinfo->max_v_samp_factor;
  result.progressive = cinfo->progressive_mode;
  result.arithmetic = cinfo->arith_code;
  result.restartInterval = cinfo->restart_interval;
  result.space = cinfo->jpeg_color_space;
  for (int c = 0; c < cinfo->num_components; ++c) {
    const jpeg_component_info& info = cinfo->comp_info[c];
    TComponentCoefficients comp;
    comp.id = info.component_id;
    comp.h = info.h_samp_factor;
    comp.v = info.v_samp_factor;
    // width_in_blocks and height_in_blocks leave out the MCU padding blocks at the right and
    // bottom edges.
    comp.widthInBlocks = int(info.width_in_blocks);
    comp.heightInBlocks = int(info.height_in_blocks);
    for (int k = 0; k < 64; ++k) comp.quant[std::size_t(k)] = info.quant_table->quantval[k];
    comp.blocks.resize(std::size_t(comp.widthInBlocks) * std::size_t(comp.heightInBlocks) * 64);
    // comp stays alive through the Run below and is only moved afterwards, so out keeps pointing
    // at filled storage.
    TComponentCoefficients* out = &comp;
    jvirt_barray_ptr array = arrays[c];
    d.Run([cinfo, out, array] {
      for (int r = 0; r < out->heightInBlocks; ++r) {
        // Asks for one read-only block row. Its blocks are contiguous from row[0], so one memcpy
        // copies widthInBlocks blocks.
        JBLOCKARRAY row = (*cinfo->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(cinfo), array,
                                                            JDIMENSION(r), 1, FALSE);
        std::memcpy(&out->blocks[std::size_t(r) * std::size_t(out->widthInBlocks) * 64], row[0],
                    std::size_t(out->widthInBlocks) * sizeof(JBLOCK));
      }
    });
    result.components.push_back(std::move(comp));
  }
  return result;
}

// How many warnings libjpeg gives reading the whole file to its end
// (damaged data, extraneous bytes, ...).
inline int WarningsOf(const TBytes& file) {
  TJpegDecompressor d;
  j_decompress_ptr cinfo = &d.cinfo;
  int warnings = 0;
  // A lambda without captures is needed to convert to libjpeg's function pointer, so the counter
  // reaches it through client_data.
  cinfo->client_data = &warnings;
  cinfo->err->emit_message = [](j_common_ptr c, int level) {
    // libjpeg emits warnings at level -1. Non-negative levels are trace messages and are ignored.
    if (level < 0) ++*static_cast<int*>(c->client_data);
  };
  testing::OpenJpeg(d, file);
  d.Run([cinfo] {
    // Finishing reads on to EOI, so warnings raised after the last scan are counted too.
    jpeg_read_coefficients(cinfo);
    jpeg_finish_decompress(cinfo);
  });
  return warnings;
}

// The whole picture, 24 bits, greys in all three channels.
inline TBitmap DecodePlain(const TBytes& file) {
  TJpegDecompressor d;
  j_decompress_ptr cinfo = &d.cinfo;
  testing::OpenJpeg(d, file);
  d.Run([cinfo] {
    // Grey files decode to one sample per pixel and are widened below. Colour files decode as
    // B,G,R triples.
    cinfo->out_color_space = cinfo->num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    cinfo->dct_method = JDCT_FLOAT;
    cinfo->do_fancy_upsampling = TRUE;
    // Block smoothing only takes effect on progressive files.
    cinfo->do_block_smoothing = TRUE;
    jpeg_start_decompress(cinfo);
  });
  TBitmap raster;
  raster.SetSize(int(cinfo->output_width), int(cinfo->output_height), 24);
  // Three samples per pixel fit both cases. A grey row uses only the first output_width entries.
  std::vector<JSAMPLE> row(std::size_t(cinfo->output_width) * 3);
  JSAMPLE* buffer = row.data();
  TBitmap* r = &raster;
  const bool grey = cinfo->num_components == 1;
  d.Run([cinfo, buffer, r, grey] {
    while (cinfo->output_scanline < cinfo->output_height) {
      // y is read before jpeg_read_scanlines, which advances output_scanline.
      const int y = int(cinfo->output_scanline);
      JSAMPROW p = buffer;
      jpeg_read_scanlines(cinfo, &p, 1);
      std::uint8_t* out = r->MutableScanLine(y);
      for (JDIMENSION x = 0; x < cinfo->output_width; ++x)
        for (int k = 0; k < 3; ++k) out[3 * x + JDIMENSION(k)] = grey ? buffer[x] : buffer[3 * x + JDIMENSION(k)];
    }
  });
  return raster;
}

// The raster encoded like `like`: its colour space, sampling and
// quantisation tables, float DCT, baseline.
inline TBytes EncodeWithTablesOf(const TBitmap& raster, const TCoefficients& like) {
  TJpegCompressor c;
  j_compress_ptr cinfo = &c.cinfo;
  TMallocBuffer out;
  TMallocBuffer* o = &out;
  const TCoefficients* l = &like;
  const bool grey = like.components.size() == 1;
  cinfo->image_width = JDIMENSION(raster.Width());
  cinfo->image_height = JDIMENSION(raster.Height());
  // The raster is always 24 bits. For grey, only the first byte of each pixel is fed in (see the
  // pixel loop below).
  cinfo->input_components = grey ? 1 : 3;
  cinfo->in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  c.Run([cinfo, o, l] {
    jpeg_set_defaults(cinfo);
    // Must come after jpeg_set_defaults, because it rebuilds comp_info for the space. Only after
    // that are the sampling factors and table slots below overridden.
    jpeg_set_colorspace(cinfo, l->space);
    for (std::size_t i = 0; i < l->components.size(); ++i) {
      cinfo->comp_info[i].h_samp_factor = l->components[i].h;
      cinfo->comp_info[i].v_samp_factor = l->components[i].v;
      // Component i uses table slot i, so like may have at most NUM_QUANT_TBLS components.
      cinfo->comp_info[i].quant_tbl_no = int(i);
      // A fresh table starts with sent_table false, so it is written into the output.
      JQUANT_TBL* table = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(cinfo));
      for (int k = 0; k < 64; ++k) table->quantval[k] = l->components[i].quant[std::size_t(k)];
      cinfo->quant_tbl_ptrs[i] = table;
    }
    cinfo->dct_method = JDCT_FLOAT;
    // libjpeg computes Huffman tables for this image instead of using the standard ones.
    cinfo->optimize_coding = TRUE;
    // libjpeg allocates the output and stores its address and length in out.
    jpeg_mem_dest(cinfo, &o->data, &o->size);
    // TRUE writes a complete set of tables.
    jpeg_start_compress(cinfo, TRUE);
  });
  std::vector<JSAMPLE> row(std::size_t(raster.Width()) * 3);
  JSAMPLE* buffer = row.data();
  const TBitmap* r = &raster;
  c.Run([cinfo, buffer, r, grey] {
    for (int y = 0; y < r->Height(); ++y) {
      const std::uint8_t* in = r->ScanLine(y);
      for (int x = 0; x < r->Width(); ++x) {
        if (grey) buffer[x] = in[3 * x];
        else std::copy_n(in + 3 * x, 3, buffer + 3 * x);
      }
      JSAMPROW p = buffer;
      jpeg_write_scanlines(cinfo, &p, 1);
    }
    jpeg_finish_compress(cinfo);
  });
  // The bytes are copied out while out still holds them.
  return TBytes(out.data, out.data + out.size);
}

// Squared differences of two rasters summed over rectangles, as PSNR
// (infinity when equal).
struct TSquaredError {
  double sum = 0;
  std::size_t count = 0;
  // The rectangle excludes right and bottom. Each pixel adds three samples to count.
  void Add(const TBitmap& a, const TBitmap& b, const TSpotRect& r) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        for (int k = 0; k < 3; ++k) {
          const double d = double(a.ScanLine(y)[3 * x + k]) - double(b.ScanLine(y)[3 * x + k]);
          sum += d * d;
          ++count;
        }
  }
  double Psnr() const {
    if (sum == 0) return std::numeric_limits<double>::infinity();
    // For example, count 300 and sum 300 give a mean squared error of 1 and 10·log10(65025) ≈
    // 48.13 dB.
    return 10 * std::log10(255.0 * 255.0 * double(count) / sum);
  }
};

// jpegtran's progressive codings, each scan kind among them.
struct TProgressiveScript {
  const char* name;
  const char* options;  // jpegtran's
  const char* scans;    // its -scans file, if any
};

// Each scan line in a script reads components: Ss Se Ah Al. For example, "0: 1 5 0 3" is component
// 0, coefficients 1 to 5, first pass, point transform 3.
inline const TProgressiveScript kProgressiveScripts[] = {
    {"simple progression, optimised tables", "-progressive", nullptr},
    {"simple progression, restart every MCU row", "-progressive -restart 1", nullptr},
    {"simple progression, restart every 7 MCUs", "-progressive -restart 7B", nullptr},
    {"DC first and AC first only, DC not interleaved", "",
     "0: 0 0 0 0; 1: 0 0 0 0; 2: 0 0 0 0; 0: 1 63 0 0; 2: 1 63 0 0; 1: 1 63 0 0;"},
    {"deep refinements, split bands", "-restart 3B",
     "0,1,2: 0 0 0 3; 0,1,2: 0 0 3 2; 0: 1 5 0 3; 0: 6 63 0 2; 1: 1 63 0 1; 2: 1 63 0 1; 0,1,2: 0 0 2 1;"
     "0: 1 5 3 2; 0: 1 63 2 1; 0,1,2: 0 0 1 0; 0: 1 63 1 0; 1: 1 63 1 0; 2: 1 63 1 0;"},
    {"deep refinements, split bands, no restart markers", "",
     "0,1,2: 0 0 0 3; 0,1,2: 0 0 3 2; 0: 1 5 0 3; 0: 6 63 0 2; 1: 1 63 0 1; 2: 1 63 0 1; 0,1,2: 0 0 2 1;"
     "0: 1 5 3 2; 0: 1 63 2 1; 0,1,2: 0 0 1 0; 0: 1 63 1 0; 1: 1 63 1 0; 2: 1 63 1 0;"},
};

// A file made progressive by jpegtran with a script (not ok when jpegtran
// is missing).
inline jpegtest::TToolOutput Jpegtran(const std::string& source, const TProgressiveScript& script) {
  // The scratch directory holds the scans file while jpegtran reads it.
  jpegtest::TScratchDir dir;
  // -copy none keeps no extra markers from the source.
  std::string command = "jpegtran -copy none " + std::string(script.options);
  if (script.scans) {
    const std::string text = script.scans;
    jpegtest::WriteFile(dir.Path() + "/scans.txt", TBytes(text.begin(), text.end()));
    command += " -scans " + jpegtest::Quoted(dir.Path() + "/scans.txt");
  }
  return jpegtest::RunTool(command + " " + jpegtest::Quoted(source));
}

// The corpus JPEGs the repair takes: every decodable colour or grey file
// (not the 12-bit one, the CMYK one or the unfinished progressive one).
inline std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"libjpeg-turbo", "go"})
    for (const auto& entry : std::filesystem::directory_iterator(jpegtest::TestData(folder))) {
      const std::string name = entry.path().filename().string();
      const std::string ext = entry.path().extension().string();
      if (ext != ".jpg" && ext != ".jpeg") continue;
      if (name == "testorig12.jpg" || name == "video-001.cmyk.jpeg" ||
          name == "video-001.progressive.truncated.jpeg")
        continue;
      // Names are kept as folder/name, the form jpegtest::TestData takes back.
      files.push_back(std::string(folder) + "/" + name);
    }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace glintmend::losslesstest
