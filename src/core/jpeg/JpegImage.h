#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/graphic/Graphic.h"
#include "core/files/OutputFile.h"
#include "core/pixels/Raster.h"

namespace glintmend {

// A JPEG picture and the JPEG image object of the writers in one, as the
// platform had it: it holds an encoded stream and/or a raster.
//  - Loading keeps the whole file and reads its header; the pixels are
//    decoded once, when first needed. A decoding error is reported once;
//    afterwards the raster keeps what was decoded.
//  - Assign(raster) takes a raster and drops the stream; Compress() encodes
//    the raster into the stream and leaves the raster unchanged.
//  - A picture loaded from an empty file has Width() and Height() 0, but its
//    first Raster() still fails with EJPEG #42 (empty input): ask for the
//    raster whatever the size says.
class TJPEGImage final : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;

  const char* ClassName() const noexcept override { return "TJPEGImage"; }
  int Width() const override;
  int Height() const override;
  void LoadFromFile(const std::string& path) override;
  void LoadFromMemory(std::vector<std::uint8_t> data);
  void Decode() override { Bitmap(); }
  const TBitmap& Raster() override { return Bitmap(); }
  void LoadRasterFromFile(const std::string& path, TBitmap& raster,
                          std::vector<std::uint8_t>& fileBytes) override;
  std::unique_ptr<TGraphic> Clone() const override;

  bool Grayscale() const noexcept { return grayscale_; }
  bool ProgressiveEncoding() const noexcept { return progressive_; }

  // The raster that drawing shows: decodes the stream first if needed
  // (EJPEG once on a decoding error).
  const TBitmap& Bitmap();

  // Writer side.
  void Assign(const TBitmap& raster);
  std::uint8_t CompressionQuality = 90;
  void Compress();
  const std::vector<std::uint8_t>& Data() const noexcept { return *stream_; }
  // Encodes first when there is no stream yet, then writes it byte for byte
  // to the file and commits it (WriteBmp tells the errors).
  void SaveToFile(TOutputFile& file);
  // The same into a file that replaces whatever is at path once complete.
  void SaveToFile(const std::string& path);

 private:
  using TStream = std::vector<std::uint8_t>;

  // The loaded file or the encoded stream; clones share it.
  std::shared_ptr<TStream> stream_ = std::make_shared<TStream>();
  TBitmap bitmap_;           // decoded or given raster
  int width_ = 0;            // from the file's header until bitmap_ is valid
  int height_ = 0;
  bool grayscale_ = false;
  bool progressive_ = false;
  bool hasBitmap_ = true;    // bitmap_ is what drawing shows; false until
                             // a loaded file has been decoded (or failed to)
};

}  // namespace glintmend
