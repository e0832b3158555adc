#pragma once
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/Graphic.h"

namespace glintmend {

// An image view: shows its picture's graphic unscaled at its top-left
// corner and takes the graphic's size whenever it gets one. Emptied, it
// keeps the size it had.
class TImageView : public QWidget {
  Q_OBJECT
 public:
  explicit TImageView(QWidget* parent);

  // The graphic shown; null when the picture is empty.
  TGraphic* Graphic() const noexcept { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic);
  void Clear();

  // The left button was pressed and released on the view.
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::unique_ptr<TGraphic> graphic_;
  QImage image_;            // graphic_ ready to draw
  bool imageStale_ = false;  // image_ not yet made from graphic_
  bool pressed_ = false;
};

}  // namespace glintmend
