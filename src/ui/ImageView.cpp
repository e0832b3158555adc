#include "ui/ImageView.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/ErrorDisplay.h"
#include "ui/RasterImage.h"

namespace glintmend {

TImageView::TImageView(QWidget* parent) : QWidget(parent) {
  picture_.OnChange = [this] { PictureChanged(); };
}

void TImageView::PictureChanged() {
  image_ = QImage();
  imageStale_ = Graphic() != nullptr;
  if (Graphic()) resize(Graphic()->Width(), Graphic()->Height());
  update();
}

void TImageView::paintEvent(QPaintEvent*) {
  TPaintScope painting;
  if (imageStale_) {
    // Drawing is what first needs a JPEG's pixels; its decoding error is
    // shown once.
    imageStale_ = false;
    Guard([&] { image_ = GraphicToQImage(*Graphic()); });
    if (image_.isNull()) {
      // The JPEG keeps what it decoded before its error, and gives that
      // from now on without another report.
      try {
        image_ = GraphicToQImage(*Graphic());
      } catch (const std::exception&) {
      }
    }
  }
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

void TImageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
  QWidget::mousePressEvent(event);
}

void TImageView::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  if (event->button() == Qt::LeftButton) pressed_ = false;
  if (click && OnClick) Guard(OnClick);
  QWidget::mouseReleaseEvent(event);
}

}  // namespace glintmend
