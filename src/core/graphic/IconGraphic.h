#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/graphic/Graphic.h"

namespace glintmend {

// An icon file as the source view shows it: the file's bytes (the window
// draws them) and the size of the first image its directory lists. It has
// no raster: copying it into one fails with EConvertError.
class TIcon final : public TFileBytesGraphic {
 public:
  const char* ClassName() const noexcept override { return "TIcon"; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // An empty file gives an empty icon. A header or directory cut short
  // fails with EReadError, one that is no icon's with EInvalidGraphic.
  void LoadFromFile(const std::string& path) override;
  void LoadFromMemory(std::vector<std::uint8_t> data);
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TIcon>(*this); }

 private:
  int width_ = 0;
  int height_ = 0;
};

}  // namespace glintmend
