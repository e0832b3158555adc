// Any bytes as a JPEG file for the lossless repair, with spots placed from
// the picture's size: both ways through the repair either refuse with our
// own error (ELosslessRefusal, EJPEG, EOSError) or write a file; when both
// write, their coefficients must be the same (the fast way patches
// baseline and progressive Huffman files in place, each scan kind, with
// restart markers or without). Anything else, a crash, a
// leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzOutcome.h"
#include "core/base/Errors.h"
#include "core/jpeg/JpegDecoder.h"
#include "core/jpeg/JpegLibrary.h"
#include "core/jpeg/lossless/JpegLosslessRepair.h"
#include "core/jpeg/JpegStructure.h"
#include "support/JpegOpened.h"

using namespace glintmend;

namespace {

void Note(int outcome) { fuzz::NoteOutcome<256>(outcome); }

// Every coefficient of a written file, as libjpeg reads them.
std::vector<JCOEF> Coefficients(const std::vector<std::uint8_t>& file) {
  TJpegDecompressor d;
  j_decompress_ptr cinfo = &d.cinfo;
  jvirt_barray_ptr* arrays = nullptr;
  jvirt_barray_ptr** a = &arrays;
  if (testing::TryOpenJpeg(d, file) || d.Try([cinfo, a] { *a = jpeg_read_coefficients(cinfo); }))
    std::abort();  // what we wrote must read
  std::vector<JCOEF> all;
  for (int c = 0; c < cinfo->num_components; ++c) {
    const jpeg_component_info& info = cinfo->comp_info[c];
    for (JDIMENSION r = 0; r < info.height_in_blocks; ++r) {
      JBLOCKARRAY row = nullptr;
      JBLOCKARRAY* p = &row;
      jvirt_barray_ptr array = arrays[c];
      if (d.Try([cinfo, array, r, p] {
            *p = (*cinfo->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(cinfo), array, r, 1, FALSE);
          }))
        std::abort();
      const JCOEF* first = row[0][0];
      all.insert(all.end(), first, first + std::size_t(info.width_in_blocks) * DCTSIZE2);
    }
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Pictures the run can afford; a larger claim is legal and merely slow.
  int width = 64, height = 64;
  try {
    const TJpegHeader header = ReadJpegHeader(data, size);
    if (long(header.width) * header.height > (1L << 22)) return 0;
    width = header.width;
    height = header.height;
  } catch (const EJPEG& e) {
    Note(e.Code());
  }
  const std::vector<TSpot> spots{
      {std::int16_t(width / 2), std::int16_t(height / 2), std::int16_t(3 + size % 13)},
      {std::int16_t(size % std::size_t(width + 1)), std::int16_t(size % std::size_t(height + 1)), 5},
      {std::int16_t(width - 1), std::int16_t(height - 1), 3}};

  std::vector<std::uint8_t> written[2];
  bool wrote[2] = {false, false};
  for (int way = 0; way < 2; ++way) {
    TLosslessOptions options;
    options.fastPath = way == 0;
    TLosslessReport report;
    try {
      RepairJpegLosslessly({data, size}, spots, written[way], &report, options);
      wrote[way] = true;
      Note(128 + way * 4 + (report.fastPath ? 2 : 0) + (report.changedBlocks ? 1 : 0));
    } catch (const ELosslessRefusal&) {
      Note(140 + way);
    } catch (const EJPEG& e) {
      Note(150 + e.Code());
    } catch (const EOSError&) {
      Note(142 + way);
    }
  }
  if (wrote[0]) (void)ReadJpegStructure(written[0]);  // whole, up to EOI
  if (wrote[0] && wrote[1] && Coefficients(written[0]) != Coefficients(written[1])) std::abort();
  return 0;
}
