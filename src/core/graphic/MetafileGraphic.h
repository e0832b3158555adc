#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/graphic/Graphic.h"

namespace glintmend {

// A metafile (a placeable WMF or an EMF, told apart by their bytes) as the
// source view shows it: the file's bytes and the size its header states, in
// pixels at 96 per inch. It has no raster: copying it into one fails with
// EConvertError.
class TMetafile final : public TFileBytesGraphic {
 public:
  const char* ClassName() const noexcept override { return "TMetafile"; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool Enhanced() const noexcept { return enhanced_; }
  // An empty file gives an empty metafile. A header cut short fails with
  // EReadError; anything else that is not a metafile header (a WMF without
  // the placeable header included) with EInvalidGraphic.
  void LoadFromFile(const std::string& path) override;
  void LoadFromMemory(std::vector<std::uint8_t> data);
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TMetafile>(*this); }

  // Larger stated sizes are taken for damage.
  static constexpr int kMaxSide = 32767;

 private:
  int width_ = 0;
  int height_ = 0;
  bool enhanced_ = false;
};

}  // namespace glintmend
