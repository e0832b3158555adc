/*
 * A scroll area whose client is never resized by the area itself: each widget on the client is
 * watched, and any move or resize refits the client to the union of the children plus the extra
 * room.
 */
#include "ui/ScrollBox.h"

#include <QChildEvent>
#include <QEvent>
#include <QScrollBar>

namespace glintmend {

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent), client_(new QWidget) {
  setFocusPolicy(Qt::NoFocus);
  setWidgetResizable(false);
  client_->resize(0, 0);
  // The filter on the client catches ChildAdded, so every widget later placed on it is watched
  // too.
  client_->installEventFilter(this);
  setWidget(client_);
}

void TScrollBox::ScrollLike(const TScrollBox& other) {
  horizontalScrollBar()->setValue(other.horizontalScrollBar()->value());
  verticalScrollBar()->setValue(other.verticalScrollBar()->value());
}

bool TScrollBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) child->installEventFilter(this);
  } else if (watched != client_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    FitClient();
  }
  return QScrollArea::eventFilter(watched, event);
}

void TScrollBox::FitClient() {
  QRect extent;
  for (QObject* child : client_->children())
    if (auto* widget = qobject_cast<QWidget*>(child)) extent |= widget->geometry();
  // With no children the extent is a null rect (right and bottom -1), so the client is just the
  // room; a child at (10, 20) sized 100x50 gives 110 + room by 70 + room.
  client_->resize(extent.right() + 1 + room_.width(), extent.bottom() + 1 + room_.height());
}

void TScrollBox::SetRoom(QSize room) {
  if (room == room_) return;
  room_ = room;
  FitClient();
}

}  // namespace glintmend
