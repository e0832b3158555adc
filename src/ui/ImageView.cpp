#include "ui/ImageView.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/RasterImage.h"
#include "ui/ZoomScale.h"

namespace glintmend {

namespace {

// From here up to 100 % a filtered draw still reads every picture pixel;
// below it the picture is averaged down instead.
constexpr double kLeastFilteredZoom = 0.5;

}  // namespace

TImageView::TImageView(QWidget* parent) : QWidget(parent) {
  picture_.OnChange = [this] { PictureChanged(); };
}

void TImageView::PictureChanged() {
  paintErrors_.Reset();
  image_ = QImage();
  shown_ = QImage();
  imageStale_ = Graphic() != nullptr;
  if (Graphic()) {
    pictureSize_ = QSize(Graphic()->Width(), Graphic()->Height());
    resize(ZoomedSide(pictureSize_.width(), zoom_), ZoomedSide(pictureSize_.height(), zoom_));
  }
  update();
}

void TImageView::SetZoom(double zoom) {
  if (!pictureSize_.isValid()) pictureSize_ = size();
  zoom_ = zoom;
  shown_ = QImage();
  resize(ZoomedSide(pictureSize_.width(), zoom_), ZoomedSide(pictureSize_.height(), zoom_));
  update();
}

QSize TImageView::PictureSize() const { return pictureSize_.isValid() ? pictureSize_ : size(); }

QPoint TImageView::PicturePoint(QPoint viewPoint) const {
  const QSize picture = PictureSize();
  return {PictureCoordinate(viewPoint.x(), picture.width(), width()),
          PictureCoordinate(viewPoint.y(), picture.height(), height())};
}

QPoint TImageView::ViewPoint(QPoint picturePoint) const {
  const QSize picture = PictureSize();
  return {ViewCoordinate(picturePoint.x(), picture.width(), width()),
          ViewCoordinate(picturePoint.y(), picture.height(), height())};
}

void TImageView::paintEvent(QPaintEvent* event) {
  if (imageStale_) {
    imageStale_ = false;
    // Drawing is what first needs a JPEG's pixels. Its decoding error is
    // reported, and what was decoded until then is drawn all the same.
    paintErrors_.Run([&] { Graphic()->Decode(); });
    paintErrors_.Run([&] { image_ = GraphicToQImage(*Graphic()); });
  }
  QPainter painter(this);
  if (!image_.isNull()) PaintImage(painter, event->rect());
  if (OnPaintOver) OnPaintOver(painter);
}

void TImageView::PaintImage(QPainter& painter, const QRect& exposed) {
  const QSize picture = PictureSize();
  if (size() == picture) {
    painter.drawImage(0, 0, image_);
    return;
  }
  const double scaleX = double(width()) / picture.width(), scaleY = double(height()) / picture.height();
  if (zoom_ < kLeastFilteredZoom) {
    // Far below 100 % every view pixel averages many picture pixels: the
    // picture is scaled that way once per zoom rather than at every paint.
    if (shown_.isNull())
      shown_ = image_.scaled(ZoomedSide(image_.width(), scaleX), ZoomedSide(image_.height(), scaleY),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(0, 0, shown_);
    return;
  }
  // Only the picture pixels under the exposed area are drawn: filtered
  // below 100 %, crisp above it (each view pixel takes the picture pixel
  // under its centre).
  const QRect source =
      QRect(PicturePoint(exposed.topLeft()), PicturePoint(exposed.bottomRight())).adjusted(-1, -1, 1, 1) &
      image_.rect();
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 1.0);
  painter.scale(scaleX, scaleY);
  painter.drawImage(QPointF(source.topLeft()), image_, source);
  painter.restore();
}

void TImageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
  QWidget::mousePressEvent(event);
}

void TImageView::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  if (event->button() == Qt::LeftButton) pressed_ = false;
  if (click && clickEnabled_ && OnClick) Guard(OnClick);
  QWidget::mouseReleaseEvent(event);
}

}  // namespace glintmend
