#pragma once
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <functional>

#include "core/Picture.h"
#include "ui/ErrorDisplay.h"

namespace glintmend {

// An image view: shows its picture's graphic at its top-left corner at the
// view's zoom (unscaled at 100 %) and takes the graphic's size at that zoom
// whenever it gets one. Emptied, it keeps the size it had.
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

  // The left button was pressed and released on the view; while clicks are
  // disabled nothing runs.
  std::function<void()> OnClick;
  void SetClickEnabled(bool enabled) noexcept { clickEnabled_ = enabled; }
  // Draws over the picture once it is painted; the picture is never changed.
  std::function<void(QPainter&)> OnPaintOver;

  // Below 1 the picture is drawn smoothly, above 1 with crisp pixels.
  double Zoom() const noexcept { return zoom_; }
  void SetZoom(double zoom);
  // The view's area in picture pixels: the last graphic's size, or the
  // view's own before it had one.
  QSize PictureSize() const;
  // The picture pixel under a point of the view, and the first view pixel
  // that shows a picture pixel.
  QPoint PicturePoint(QPoint viewPoint) const;
  QPoint ViewPoint(QPoint picturePoint) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void PictureChanged();

  void PaintImage(QPainter& painter, const QRect& exposed);

  TPicture picture_;
  TPaintErrors paintErrors_;
  QImage image_;            // the graphic ready to draw
  QImage shown_;            // image_ averaged down to the zoom, far below 100 %
  QSize pictureSize_;       // invalid while the view has its own size
  double zoom_ = 1.0;
  bool imageStale_ = false;  // image_ not yet made from the graphic
  bool pressed_ = false;
  bool clickEnabled_ = true;
};

}  // namespace glintmend
