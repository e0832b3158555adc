#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/pixels/Raster.h"

namespace glintmend {

// What a picture holds: a raster picture, a JPEG picture, an icon or a
// metafile.
class TGraphic {
 public:
  virtual ~TGraphic() = default;

  // "TBitmap", "TJPEGImage", "TIcon", "TMetafile": the names messages use.
  virtual const char* ClassName() const noexcept = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  bool Empty() const { return Width() == 0 || Height() == 0; }

  // Replaces the contents with the file's; on failure the error leaves and
  // the caller discards this graphic.
  virtual void LoadFromFile(const std::string& path) = 0;

  // Does the work that is left until the pixels are first needed: a JPEG
  // picture decodes here (EJPEG on a decoding error, once). Other kinds
  // have nothing to do.
  virtual void Decode() {}

  // The graphic's own raster, to read in place (drawing, the magnifiers):
  // a JPEG picture decodes when first asked. Kinds that have no raster fail
  // with EConvertError.
  virtual const TBitmap& Raster() = 0;

  // Copy into a raster: the raster gets its own pixels, format and palette.
  // Kinds that have no raster fail with EConvertError and leave it as it was.
  void AssignTo(TBitmap& raster) { raster = Raster(); }

  // LoadFromFile, then AssignTo, for a caller that keeps only the raster
  // (the batch): the same errors in the same order, but kinds that can
  // decode straight into `raster` do, reusing its memory and that of
  // `fileBytes` (the file's bytes). On failure both hold anything.
  virtual void LoadRasterFromFile(const std::string& path, TBitmap& raster,
                                  std::vector<std::uint8_t>& fileBytes);

  // An independent copy (what a view takes when it is given a graphic).
  virtual std::unique_ptr<TGraphic> Clone() const = 0;
};

// A raster picture: what a BMP file loads into.
class TBitmapGraphic final : public TGraphic {
 public:
  TBitmapGraphic() = default;
  explicit TBitmapGraphic(TBitmap bitmap) : bitmap_(std::move(bitmap)) {}

  const char* ClassName() const noexcept override { return "TBitmap"; }
  int Width() const override { return bitmap_.Width(); }
  int Height() const override { return bitmap_.Height(); }
  void LoadFromFile(const std::string& path) override;
  const TBitmap& Raster() override { return bitmap_; }
  void LoadRasterFromFile(const std::string& path, TBitmap& raster,
                          std::vector<std::uint8_t>& fileBytes) override;
  std::unique_ptr<TGraphic> Clone() const override {
    return std::make_unique<TBitmapGraphic>(bitmap_);
  }

  const TBitmap& Bitmap() const noexcept { return bitmap_; }
  TBitmap& Bitmap() noexcept { return bitmap_; }

 private:
  TBitmap bitmap_;
};

// A graphic kept as its file's bytes, which only the window can draw: an
// icon or a metafile. It has no raster.
class TFileBytesGraphic : public TGraphic {
 public:
  const TBitmap& Raster() override;
  const std::vector<std::uint8_t>& Data() const noexcept;

 protected:
  std::shared_ptr<const std::vector<std::uint8_t>> data_;  // shared by clones
};

}  // namespace glintmend
