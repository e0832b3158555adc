#include "core/Picture.h"

#include <array>

#include "core/Errors.h"
#include "core/IconGraphic.h"
#include "core/jpeg/JpegImage.h"
#include "core/MetafileGraphic.h"

namespace glintmend {

namespace {

template <class T>
std::unique_ptr<TGraphic> Make() {
  return std::make_unique<T>();
}

const std::array<TGraphicKind, 6> kKinds = {{
    {"wmf", "メタファイル", Make<TMetafile>},
    {"emf", "エンハンス メタファイル", Make<TMetafile>},
    {"ico", "アイコン", Make<TIcon>},
    {"bmp", "ビットマップ", Make<TBitmapGraphic>},
    {"jpeg", "JPEG イメージファイル", Make<TJPEGImage>},
    {"jpg", "JPEG イメージファイル", Make<TJPEGImage>},
}};

bool SameTextAscii(const std::string& text, const char* lower) {
  std::size_t i = 0;
  for (; i < text.size() && lower[i] != '\0'; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return i == text.size() && lower[i] == '\0';
}

}  // namespace

std::span<const TGraphicKind> RegisteredGraphicKinds() noexcept { return kKinds; }

std::string PictureExtension(const std::string& path) {
  const std::size_t delimiter = path.find_last_of("./");
  if (delimiter == std::string::npos || path[delimiter] != '.') return {};
  return path.substr(delimiter + 1);
}

const TGraphicKind* FindGraphicKind(const std::string& path) {
  const std::string extension = PictureExtension(path);
  for (auto it = kKinds.rbegin(); it != kKinds.rend(); ++it)
    if (SameTextAscii(extension, it->extension)) return &*it;
  return nullptr;
}

void TPicture::LoadFromFile(const std::string& path) {
  const TGraphicKind* kind = FindGraphicKind(path);
  if (!kind) throw EInvalidGraphic::UnknownExtension(PictureExtension(path));

  std::unique_ptr<TGraphic> graphic = kind->create();
  graphic->LoadFromFile(path);
  graphic_ = std::move(graphic);
  Changed();
}

void TPicture::Clear() {
  graphic_.reset();
  Changed();
}

void TPicture::Assign(const TGraphic& graphic) { Assign(graphic.Clone()); }

void TPicture::Assign(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  Changed();
}

void TPicture::AssignTo(TBitmap& raster) const {
  if (!graphic_) {
    raster.Clear();
    return;
  }
  graphic_->AssignTo(raster);
}

void TPicture::Changed() {
  if (OnChange) OnChange();
}

}  // namespace glintmend
