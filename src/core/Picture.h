#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/graphic/Graphic.h"
#include "core/pixels/Raster.h"

namespace glintmend {

// A file kind the picture loader knows: its extension (lower case, without
// the dot), the description the open dialog shows, the graphic made for it,
// and whether that graphic has a raster (what a conversion needs).
struct TGraphicKind {
  const char* extension;
  const char* description;
  std::unique_ptr<TGraphic> (*create)();
  bool hasRaster;
};

// The registered kinds in the order of registration: wmf, emf, ico, bmp,
// jpeg, jpg. The loader searches them from the last to the first.
std::span<const TGraphicKind> RegisteredGraphicKinds() noexcept;

// The extension of a path's name part (after its last "/"), from its last
// dot, without the dot, as written; empty when the name has no dot.
std::string PictureExtension(const std::string& path);

// The kind the loader picks for a path: by its extension, ignoring case,
// searching from the last registered kind; null when none matches.
const TGraphicKind* GraphicKindFor(const std::string& path) noexcept;

// A new, empty graphic of the kind the loader picks for a path;
// EInvalidGraphic when it knows none.
std::unique_ptr<TGraphic> CreateGraphicFor(const std::string& path);

// What an image view shows: no graphic, or one graphic it owns.
class TPicture {
 public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // The graphic, or nullptr when the picture is empty.
  TGraphic* Graphic() const noexcept { return graphic_.get(); }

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
