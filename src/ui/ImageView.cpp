#include "ui/ImageView.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/RasterImage.h"

namespace glintmend {

TImageView::TImageView(QWidget* parent) : QWidget(parent) {
  picture_.OnChange = [this] { PictureChanged(); };
}

void TImageView::PictureChanged() {
  paintErrors_.Reset();
  image_ = QImage();
  imageStale_ = Graphic() != nullptr;
  if (Graphic()) resize(Graphic()->Width(), Graphic()->Height());
  update();
}

void TImageView::paintEvent(QPaintEvent*) {
  if (imageStale_) {
    imageStale_ = false;
    // Drawing is what first needs a JPEG's pixels. Its decoding error is
    // reported, and what was decoded until then is drawn all the same.
    paintErrors_.Run([&] { Graphic()->Decode(); });
    paintErrors_.Run([&] { image_ = GraphicToQImage(*Graphic()); });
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
