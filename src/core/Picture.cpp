/*
 * Keeps the one table that links file extensions to graphic kinds, and the picture an image view
 * shows. GraphicKindFor searches the table without regard to letter case, and SourceFormat,
 * IsListableImageName and CreateGraphicFor build on its answer. TPicture owns at most one graphic,
 * makes it through a kind's factory, and calls OnChange after each replacement or removal.
 * GraphicFormat classifies a graphic that already exists by its dynamic type.
 */
#include "core/Picture.h"

#include <array>

#include "core/base/Errors.h"
#include "core/files/FileNames.h"
#include "core/graphic/IconGraphic.h"
#include "core/jpeg/JpegImage.h"
#include "core/graphic/MetafileGraphic.h"

namespace glintmend {

namespace {

// Gives each table row a plain function pointer that makes an empty graphic of T.
template <class T>
std::unique_ptr<TGraphic> Make() {
  return std::make_unique<T>();
}

// wmf and emf share TMetafile and jpeg and jpg share TJPEGImage; no extension appears twice, so
// the backward search picks the same row a forward one would.
const std::array<TGraphicKind, 6> kKinds = {{
    {"wmf", GLINTMEND_MESSAGE("TOpenPictureDialog", "メタファイル"), Make<TMetafile>, TPictureFormat::Metafile},
    {"emf", GLINTMEND_MESSAGE("TOpenPictureDialog", "エンハンス メタファイル"), Make<TMetafile>, TPictureFormat::Metafile},
    {"ico", GLINTMEND_MESSAGE("TOpenPictureDialog", "アイコン"), Make<TIcon>, TPictureFormat::Icon},
    {"bmp", GLINTMEND_MESSAGE("TOpenPictureDialog", "ビットマップ"), Make<TBitmapGraphic>, TPictureFormat::Bmp},
    {"jpeg", GLINTMEND_MESSAGE("TOpenPictureDialog", "JPEG イメージファイル"), Make<TJPEGImage>, TPictureFormat::Jpeg},
    {"jpg", GLINTMEND_MESSAGE("TOpenPictureDialog", "JPEG イメージファイル"), Make<TJPEGImage>, TPictureFormat::Jpeg},
}};


}  // namespace

std::span<const TGraphicKind> RegisteredGraphicKinds() noexcept { return kKinds; }

std::string PictureExtension(std::string_view path) {
  const std::string_view extension = FileExtension(path);
  // FileExtension keeps the leading dot, which substr(1) drops; "dir/b.JPG" gives "JPG", as
  // written.
  return std::string(extension.empty() ? extension : extension.substr(1));
}

const TGraphicKind* GraphicKindFor(std::string_view path) noexcept {
  const std::string_view extension = FileExtension(path);
  if (extension.empty()) return nullptr;
  // The match ignores ASCII case, so "PHOTO.JpG" finds the "jpg" row.
  for (auto it = kKinds.rbegin(); it != kKinds.rend(); ++it)
    if (SameTextAscii(extension.substr(1), it->extension)) return &*it;
  return nullptr;
}

TPictureFormat SourceFormat(std::string_view path) noexcept {
  const TGraphicKind* kind = GraphicKindFor(path);
  return kind ? kind->format : TPictureFormat::Unknown;
}

bool IsListableImageName(std::string_view name) noexcept { return HasRaster(SourceFormat(name)); }

std::unique_ptr<TGraphic> CreateGraphic(const TGraphicKind* kind, std::string_view path) {
  if (!kind) throw EInvalidGraphic::UnknownExtension(PictureExtension(path));
  return kind->create();
}

std::unique_ptr<TGraphic> CreateGraphicFor(const std::string& path) {
  return CreateGraphic(GraphicKindFor(path), path);
}

TPictureFormat GraphicFormat(const TGraphic* graphic) noexcept {
  if (!graphic) return TPictureFormat::Unknown;
  if (dynamic_cast<const TJPEGImage*>(graphic)) return TPictureFormat::Jpeg;
  if (dynamic_cast<const TBitmapGraphic*>(graphic)) return TPictureFormat::Bmp;
  if (dynamic_cast<const TIcon*>(graphic)) return TPictureFormat::Icon;
  if (dynamic_cast<const TMetafile*>(graphic)) return TPictureFormat::Metafile;
  // A graphic of any class other than these four also gives Unknown.
  return TPictureFormat::Unknown;
}

void TPicture::LoadFromFile(const std::string& path) {
  // The new graphic reads the file before graphic_ is replaced, so a throw from creation or
  // loading leaves the old graphic and fires no OnChange.
  std::unique_ptr<TGraphic> graphic = CreateGraphicFor(path);
  graphic->LoadFromFile(path);
  graphic_ = std::move(graphic);
  Changed();
}

void TPicture::Clear() {
  graphic_.reset();
  Changed();
}

// Clone gives the picture a copy of its own, which then passes through the owning overload, so
// OnChange fires exactly once.
void TPicture::Assign(const TGraphic& graphic) { Assign(graphic.Clone()); }

void TPicture::Assign(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  Changed();
}

// Reads the graphic only, so OnChange does not fire.
void TPicture::AssignTo(TBitmap& raster) const {
  if (!graphic_) {
    raster.Clear();
    return;
  }
  graphic_->AssignTo(raster);
}

void TPicture::Changed() {
  // With no handler set, a change notifies no one.
  if (OnChange) OnChange();
}

}  // namespace glintmend
