#pragma once
#include <QImage>
#include <QWidget>

#include <functional>

#include "core/Picture.h"
#include "ui/ErrorDisplay.h"

namespace glintmend {

// An image view: shows its picture's graphic unscaled at its top-left
// corner and takes the graphic's size whenever it gets one. Emptied, it
// keeps the size it had.
class TImageView : public QWidget {
  Q_OBJECT
 public:
  explicit TImageView(QWidget* parent);

  TPicture& Picture() noexcept { return picture_; }
  // The graphic shown; null when the picture is empty.
  TGraphic* Graphic() const noexcept { return picture_.Graphic(); }
  void Clear() { picture_.Clear(); }

  // Errors raised while the picture is painted, here or by a magnifier:
  // reported once for each picture the view is given.
  TPaintErrors& PaintErrors() noexcept { return paintErrors_; }

  // The left button was pressed and released on the view.
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void PictureChanged();

  TPicture picture_;
  TPaintErrors paintErrors_;
  QImage image_;            // the graphic ready to draw
  bool imageStale_ = false;  // image_ not yet made from the graphic
  bool pressed_ = false;
};

}  // namespace glintmend
