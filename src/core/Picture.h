#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/graphic/Graphic.h"
#include "core/pixels/Raster.h"

namespace glintmend {

// What a source becomes: the format of each kind the picture loader knows.
// Only BMP and JPEG pictures have a raster (what a conversion needs).
enum class TPictureFormat { Unknown, Bmp, Jpeg, Icon, Metafile };
constexpr bool HasRaster(TPictureFormat format) noexcept {
  return format == TPictureFormat::Bmp || format == TPictureFormat::Jpeg;
}

// A file kind the picture loader knows: its extension (lower case, without
// the dot), the description the open dialog shows, the graphic made for it,
// and its format.
struct TGraphicKind {
  const char* extension;
  const char* description;
  std::unique_ptr<TGraphic> (*create)();
  TPictureFormat format;
};

// The registered kinds in the order of registration: wmf, emf, ico, bmp,
// jpeg, jpg. The loader searches them from the last to the first.
std::span<const TGraphicKind> RegisteredGraphicKinds() noexcept;

// The extension of a path's name part (after its last "/"), from its last
// dot, without the dot, as written; empty when the name has no dot.
std::string PictureExtension(std::string_view path);

// The one place a path is classified: the kind the loader picks for it, by
// the extension of its name (from the last "." with no "/" after it), with
// A to Z taken as a to z and nothing else changed, searching from the last
// registered kind; null when none matches. Only the name is looked at.
const TGraphicKind* GraphicKindFor(std::string_view path) noexcept;

// The format of the kind for a path; Unknown when the loader knows none.
TPictureFormat SourceFormat(std::string_view path) noexcept;

// Whether a name belongs in the image list (a drop, the command line): its
// kind has a raster (".bmp", ".jpg" or ".jpeg"). A folder named x.jpg
// belongs too.
bool IsListableImageName(std::string_view name) noexcept;

// A new, empty graphic of a kind; EInvalidGraphic naming the path's
// extension when the kind is null (the loader knows none).
std::unique_ptr<TGraphic> CreateGraphic(const TGraphicKind* kind, std::string_view path);
// The same for the kind the loader picks for a path.
std::unique_ptr<TGraphic> CreateGraphicFor(const std::string& path);

// The format of a graphic one of the registered kinds made (a picture
// shown, whatever its file has become since); Unknown for none.
TPictureFormat GraphicFormat(const TGraphic* graphic) noexcept;

// What an image view shows: no graphic, or one graphic it owns.
class TPicture {
 public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // The graphic, or nullptr when the picture is empty.
  TGraphic* Graphic() const noexcept { return graphic_.get(); }
  // The graphic's format; Unknown when the picture is empty.
  TPictureFormat Format() const noexcept { return GraphicFormat(graphic_.get()); }

  // The picture loader: the kind is chosen by the extension, ignoring case
  // (EInvalidGraphic for an unknown one), and a new graphic reads the file.
  // On any failure the error leaves and the picture stays as it was.
  void LoadFromFile(const std::string& path);

  // Gives the picture no graphic.
  void Clear();

  // The picture takes its own copy of the graphic (a view given a graphic),
  // or the graphic itself.
  void Assign(const TGraphic& graphic);
  void Assign(std::unique_ptr<TGraphic> graphic);

  // Copy into a raster: an empty picture empties the raster; otherwise the
  // graphic's own copy rule (icons and metafiles fail with EConvertError
  // and leave the raster as it was).
  void AssignTo(TBitmap& raster) const;

  // Runs whenever the graphic is replaced or removed (a view resizes itself).
  std::function<void()> OnChange;

 private:
  void Changed();

  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace glintmend
