#include "core/jpeg/lossless/JpegCoefficientRewrite.h"

#include <cstring>

#include "core/base/Errors.h"
#include "core/jpeg/JpegLibrary.h"
#include "core/jpeg/lossless/JpegMallocBuffer.h"
#include "core/jpeg/lossless/JpegRepairPlan.h"
#include "core/jpeg/lossless/JpegWindowRepair.h"

#include <jerror.h>  // after jpeglib.h: its messages depend on jconfig.h

namespace glintmend {

namespace {

// What libjpeg warned of while reading: a file whose data ended or broke
// would be written as the zeros libjpeg put in their place.
struct TReadWarnings {
  bool readingData = false;  // past the header, in the scans
  bool cutShort = false;
  bool damaged = false;
};

void RecordWarning(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  auto* warnings = static_cast<TReadWarnings*>(cinfo->client_data);
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF: warnings->cutShort = true; break;
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION: warnings->damaged = true; break;
    // Bytes left over before a marker: in the scans, data that did not
    // decode as coded (libjpeg reading from memory may meet a bad code
    // without a word and only notice here).
    case JWRN_EXTRANEOUS_DATA: warnings->damaged = warnings->damaged || warnings->readingData; break;
    default: break;  // header oddities that change no coefficient
  }
}

// The file's scans as libjpeg's scan script, or empty when an SOS names a
// component the frame lacks.
std::vector<jpeg_scan_info> ScanScript(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                                       const jpeg_decompress_struct& cinfo) {
  std::vector<jpeg_scan_info> script;
  for (const TJpegScan& scan : structure.scans) {
    const std::span<const std::uint8_t> sos = structure.segments[scan.header].Bytes(file);
    const std::size_t count = sos.size() > 4 ? sos[4] : 0;
    if (count == 0 || count > MAX_COMPS_IN_SCAN || sos.size() < 4 + 1 + 2 * count + 3) return {};
    jpeg_scan_info info{};
    info.comps_in_scan = int(count);
    for (std::size_t i = 0; i < count; ++i) {
      int index = -1;
      for (int c = 0; c < cinfo.num_components; ++c)
        if (cinfo.comp_info[c].component_id == sos[5 + 2 * i]) index = c;
      if (index < 0) return {};
      info.component_index[i] = index;
    }
    const std::size_t p = 5 + 2 * count;
    info.Ss = sos[p];
    info.Se = sos[p + 1];
    info.Ah = sos[p + 2] >> 4;
    info.Al = sos[p + 2] & 15;
    script.push_back(info);
  }
  return script;
}

// A sequential file with several scans must send every component.
bool EveryComponentSent(const std::vector<jpeg_scan_info>& script, int components) {
  std::vector<bool> sent(std::size_t(components), false);
  for (const jpeg_scan_info& scan : script)
    for (int i = 0; i < scan.comps_in_scan; ++i) sent[std::size_t(scan.component_index[i])] = true;
  for (bool s : sent)
    if (!s) return false;
  return true;
}

// Blocks of the window's area copied out of (or back into) the arrays.
void CopyWindow(TJpegDecompressor& d, jvirt_barray_ptr* arrays, TCoefficientWindow& window, bool back) {
  j_decompress_ptr cinfo = &d.cinfo;
  TCoefficientWindow* w = &window;
  d.Run([cinfo, arrays, w, back] {
    for (std::size_t c = 0; c < w->components.size(); ++c) {
      TBlockGrid& grid = w->components[c];
      for (int r = 0; r < grid.rows; ++r) {
        JBLOCKARRAY row = (*cinfo->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(cinfo), arrays[c],
                                                            JDIMENSION(grid.row0 + r), 1, back ? TRUE : FALSE);
        for (int k = 0; k < grid.columns; ++k) {
          JCOEF* block = grid.Block(grid.row0 + r, grid.column0 + k);
          if (back) std::memcpy(row[0][grid.column0 + k], block, sizeof(JBLOCK));
          else std::memcpy(block, row[0][grid.column0 + k], sizeof(JBLOCK));
        }
      }
    }
  });
}

// Writes the coefficients as the source was coded. Returns libjpeg's
// message code, 0 when all went well.
int WriteCoefficients(TJpegDecompressor& d, jvirt_barray_ptr* arrays, std::span<const std::uint8_t> file,
                      const TJpegStructure& structure, const std::vector<jpeg_scan_info>& script,
                      TMallocBuffer& out) {
  TJpegCompressor c;
  j_compress_ptr cinfo = &c.cinfo;
  j_decompress_ptr source = &d.cinfo;
  cinfo->mem->max_memory_to_use = kLosslessMemoryLimit;
  const jpeg_scan_info* scans = script.empty() ? nullptr : script.data();
  const int scanCount = int(script.size());
  TMallocBuffer* o = &out;
  int code = c.Try([cinfo, source, arrays, scans, scanCount, o] {
    jpeg_copy_critical_parameters(source, cinfo);
    // Every APPn segment is copied from the source; none is made here.
    cinfo->write_JFIF_header = FALSE;
    cinfo->write_Adobe_marker = FALSE;
    cinfo->restart_interval = source->restart_interval;
    cinfo->arith_code = source->arith_code;
    for (int i = 0; i < NUM_ARITH_TBLS; ++i) {
      cinfo->arith_dc_L[i] = source->arith_dc_L[i];
      cinfo->arith_dc_U[i] = source->arith_dc_U[i];
      cinfo->arith_ac_K[i] = source->arith_ac_K[i];
    }
    cinfo->optimize_coding = source->arith_code ? FALSE : TRUE;
    if (scans) {
      cinfo->scan_info = scans;
      cinfo->num_scans = scanCount;
    } else if (source->progressive_mode) {
      jpeg_simple_progression(cinfo);
    }
    jpeg_mem_dest(cinfo, &o->data, &o->size);
    jpeg_write_coefficients(cinfo, arrays);
  });
  for (std::size_t i = 0; i < structure.segments.size() && !code; ++i) {
    const TJpegSegment& s = structure.segments[i];
    if (!IsAppMarker(s.marker) && s.marker != kMarkerCom) continue;
    const std::uint8_t* payload = file.data() + s.offset + 4;
    const unsigned length = unsigned(s.size - 4);
    const int marker = s.marker;
    code = c.Try([cinfo, marker, payload, length] { jpeg_write_marker(cinfo, marker, payload, length); });
  }
  if (!code) code = c.Try([cinfo] { jpeg_finish_compress(cinfo); });
  return code;
}

}  // namespace

void RewriteJpegCoefficients(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                             std::span<const TSpot> spots, std::vector<std::uint8_t>& out,
                             std::size_t* changedBlocks) {
  if (changedBlocks) *changedBlocks = 0;
  TJpegDecompressor d;
  j_decompress_ptr cinfo = &d.cinfo;
  cinfo->mem->max_memory_to_use = kLosslessMemoryLimit;
  TReadWarnings warnings;
  cinfo->client_data = &warnings;
  cinfo->err->emit_message = RecordWarning;
  const std::uint8_t* data = file.data();
  const unsigned long size = static_cast<unsigned long>(file.size());
  jvirt_barray_ptr* arrays = nullptr;
  jvirt_barray_ptr** a = &arrays;
  TReadWarnings* w = &warnings;
  d.Run([cinfo, data, size, a, w] {
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    w->readingData = true;
    *a = jpeg_read_coefficients(cinfo);
  });
  if (warnings.cutShort) throw ELosslessRefusal::CutShort();
  if (warnings.damaged) throw ELosslessRefusal::Damaged();

  const std::vector<jpeg_scan_info> script = ScanScript(file, structure, *cinfo);
  if (cinfo->progressive_mode) {
    // Every coefficient must have had its last refinement: an unfinished
    // picture decodes with block smoothing, which a rewrite would lose.
    for (int c = 0; c < cinfo->num_components; ++c)
      for (int k = 0; k < DCTSIZE2; ++k)
        if (cinfo->coef_bits[c][k] != 0) throw ELosslessRefusal::MissingScans();
  } else if (script.empty() || !EveryComponentSent(script, cinfo->num_components)) {
    throw ELosslessRefusal::MissingScans();
  }
  const TJpegFrame frame = ReadJpegFrame(*cinfo);

  std::size_t changed = 0;
  for (const TRepairGroup& group : PlanRepairGroups(frame, spots)) {
    TCoefficientWindow window = MakeCoefficientWindow(frame, group.window);
    CopyWindow(d, arrays, window, false);
    const std::size_t blocks = RepairInWindow(frame, group, window).size();
    if (blocks) CopyWindow(d, arrays, window, true);
    changed += blocks;
  }
  if (changedBlocks) *changedBlocks = changed;
  if (changed == 0) {
    out.assign(file.begin(), file.end());
    return;
  }

  // The source's own scan script when libjpeg takes it, else its standard one.
  TMallocBuffer written;
  int code = WriteCoefficients(d, arrays, file, structure, script, written);
  if (code == JERR_BAD_SCAN_SCRIPT || code == JERR_BAD_PROG_SCRIPT || code == JERR_BAD_PROGRESSION) {
    written.Reset();
    code = WriteCoefficients(d, arrays, file, structure, {}, written);
  }
  if (code) throw EJPEG(code);
  out.assign(written.data, written.data + written.size);
  out.insert(out.end(), file.begin() + std::ptrdiff_t(structure.end), file.end());
}

}  // namespace glintmend
