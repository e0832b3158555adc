#include "core/jpeg/JpegImage.h"

#include "core/files/FileIO.h"
#include "core/jpeg/JpegDecoder.h"
#include "core/jpeg/JpegEncoder.h"

namespace glintmend {

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const { return hasBitmap_ ? bitmap_.Width() : width_; }
int TJPEGImage::Height() const { return hasBitmap_ ? bitmap_.Height() : height_; }

void TJPEGImage::LoadFromFile(const std::string& path) { LoadFromMemory(ReadWholeFile(path)); }

namespace {

// An empty file loads; its first decoding reports the empty input.
TJpegHeader HeaderOf(const std::vector<std::uint8_t>& data) {
  return data.empty() ? TJpegHeader{} : ReadJpegHeader(data.data(), data.size());
}

}  // namespace

void TJPEGImage::LoadFromMemory(std::vector<std::uint8_t> data) {
  const TJpegHeader header = HeaderOf(data);
  stream_ = std::make_shared<TStream>(std::move(data));
  bitmap_.ResetKeepingMemory();  // a picture loaded again decodes into the same memory
  hasBitmap_ = false;
  width_ = header.width;
  height_ = header.height;
  grayscale_ = header.grayscale;
  progressive_ = header.progressive;
}

const TBitmap& TJPEGImage::Bitmap() {
  if (!hasBitmap_) {
    // Whatever happens, this was the one attempt: an error leaves what was
    // decoded in bitmap_ and is reported by this call only.
    hasBitmap_ = true;
    DecodeJpeg(stream_->data(), stream_->size(), bitmap_);
  }
  return bitmap_;
}

void TJPEGImage::LoadRasterFromFile(const std::string& path, TBitmap& raster,
                                    std::vector<std::uint8_t>& fileBytes) {
  ReadWholeFile(path, fileBytes);
  HeaderOf(fileBytes);
  DecodeJpeg(fileBytes.data(), fileBytes.size(), raster);
}

std::unique_ptr<TGraphic> TJPEGImage::Clone() const {
  auto copy = std::make_unique<TJPEGImage>();
  copy->stream_ = stream_;
  copy->bitmap_ = bitmap_;
  copy->width_ = width_;
  copy->height_ = height_;
  copy->grayscale_ = grayscale_;
  copy->progressive_ = progressive_;
  copy->hasBitmap_ = hasBitmap_;
  copy->CompressionQuality = CompressionQuality;
  return copy;
}

void TJPEGImage::Assign(const TBitmap& raster) {
  bitmap_ = raster;
  hasBitmap_ = true;
  width_ = raster.Width();
  height_ = raster.Height();
  grayscale_ = false;
  progressive_ = false;
  // Drop the stream, keeping its memory for the next encoding unless a
  // clone still shows it.
  if (stream_.use_count() == 1) stream_->clear();
  else stream_ = std::make_shared<TStream>();
}

void TJPEGImage::Compress() {
  const TBitmap& raster = Bitmap();
  if (stream_.use_count() != 1) stream_ = std::make_shared<TStream>();
  EncodeJpeg(raster, CompressionQuality, *stream_);
}

void TJPEGImage::SaveToFile(TOutputFile& file) {
  if (stream_->empty()) Compress();
  file.Write(stream_->data(), stream_->size());
  file.Commit();
}

void TJPEGImage::SaveToFile(const std::string& path) {
  TOutputFile file = TOutputFile::Replace(path);
  SaveToFile(file);
}

}  // namespace glintmend
