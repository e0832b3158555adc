/*
 * Copies a frame's size, colour space and each component's sampling, block grid and quantisation
 * values out of libjpeg's decompress state, throwing instead for the component counts, colour
 * spaces and samplings the repair does not handle.
 */
#include "core/jpeg/lossless/JpegFrame.h"

#include "core/base/Errors.h"

#include <jerror.h>

namespace glintmend {

TJpegFrame ReadJpegFrame(const jpeg_decompress_struct& cinfo) {
  if (cinfo.num_components == 4) throw ELosslessRefusal::FourComponents();
  if (cinfo.num_components != 1 && cinfo.num_components != 3)
    throw ELosslessRefusal::Components(cinfo.num_components);
  TJpegFrame frame;
  frame.width = int(cinfo.image_width);
  frame.height = int(cinfo.image_height);
  frame.maxH = cinfo.max_h_samp_factor;
  frame.maxV = cinfo.max_v_samp_factor;
  frame.colorSpace = cinfo.jpeg_color_space;
  // Any other colour space is refused with the components refusal as well.
  if (frame.colorSpace != JCS_GRAYSCALE && frame.colorSpace != JCS_YCbCr && frame.colorSpace != JCS_RGB)
    throw ELosslessRefusal::Components(cinfo.num_components);
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& info = cinfo.comp_info[c];
    TJpegComponent component;
    component.id = info.component_id;
    component.h = info.h_samp_factor;
    component.v = info.v_samp_factor;
    // Example: maxH 2 and h 1 give pixelsPerColumn 2; h 3 under a maxH of 4 is refused.
    if (frame.maxH % component.h != 0 || frame.maxV % component.v != 0) throw ELosslessRefusal::Sampling();
    component.pixelsPerColumn = frame.maxH / component.h;
    component.pixelsPerRow = frame.maxV / component.v;
    component.widthInBlocks = int(info.width_in_blocks);
    component.heightInBlocks = int(info.height_in_blocks);
    const JQUANT_TBL* table = info.quant_table;
    // The latched table when there is one, else the one the selector names, if the selector is
    // within the table count.
    if (!table && info.quant_tbl_no >= 0 && info.quant_tbl_no < NUM_QUANT_TBLS)
      table = cinfo.quant_tbl_ptrs[info.quant_tbl_no];
    if (!table) throw EJPEG(JERR_NO_QUANT_TABLE);
    for (int k = 0; k < 64; ++k) component.quant[std::size_t(k)] = table->quantval[k];
    frame.components.push_back(component);
  }
  return frame;
}

}  // namespace glintmend
