/*
 * Keeps a source and a result image view at one shared zoom and scroll position. The constructor
 * filters wheel events on both viewports and ties each pane's scroll bars to the other's. Ctrl
 * shortcuts and Ctrl+wheel step the zoom around a point, Fit sizes the picture to both panes, and
 * CentreOn centres a picture pixel. Those scrolls go through ScrollTo, which shifts the views when
 * a place lies before the bars' start and asks the boxes for room past their end. A label shows
 * the zoom for one second after each change.
 */
#include "ui/ZoomController.h"

#include <QKeySequence>
#include <QLabel>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

#include "ui/ErrorDisplay.h"
#include "ui/ImageView.h"
#include "ui/ScrollBox.h"
#include "ui/ZoomScale.h"

namespace glintmend {

namespace {

constexpr int kWheelStep = 120;  // one notch of a common wheel
constexpr int kLabelMs = 1000;   // how long the zoom shows

// One axis of a scroll: the bar's value for `wanted` (the value in the
// view's unshifted place), the view's shift, and the room needed beyond
// it. `end` is the bar's range end without shift or room.
struct TAxis {
  int value, shift, room;
};
// Examples with end 500: wanted -30.4 gives {0, 30, 0}, the bar at 0 and the view shifted 30;
// wanted 620 gives {620, 0, 120}; wanted 200 gives {200, 0, 0}. A value of zero asks no room even
// when end is negative.
TAxis Place(double wanted, int end) {
  const int value = int(std::lround(wanted));
  if (value < 0) return {0, -value, 0};
  return {value, 0, value > 0 ? std::max(0, value - end) : 0};
}

}  // namespace

// panes_[0] is the source and panes_[1] the result. Each pane records its view's starting position
// as home, which shifts are added to and Fit returns to.
TZoomController::TZoomController(TScrollBox* sourceBox, TImageView* source, TScrollBox* resultBox,
                                 TImageView* result)
    : QObject(sourceBox),
      panes_{{{sourceBox, source, source->pos()}, {resultBox, result, result->pos()}}},
      label_(new QLabel(sourceBox)),
      labelTimer_(new QTimer(this)) {
  for (const TPane& pane : panes_) pane.box->viewport()->installEventFilter(this);
  // Only what the user scrolls is followed: the bars' own adjustments to a
  // new range, and the single conversion's lining up, are not.
  auto follow = [this](QScrollBar* from, QScrollBar* to) {
    // actionTriggered comes from user drags, clicks and keys but not from setValue, so the
    // setValue calls in ScrollTo and Follow do not echo back and forth between the panes.
    connect(from, &QScrollBar::actionTriggered, this, [this, from, to] { Follow(from, to); });
  };
  TScrollBox* a = panes_[0].box;
  TScrollBox* b = panes_[1].box;
  follow(a->horizontalScrollBar(), b->horizontalScrollBar());
  follow(a->verticalScrollBar(), b->verticalScrollBar());
  follow(b->horizontalScrollBar(), a->horizontalScrollBar());
  follow(b->verticalScrollBar(), a->verticalScrollBar());

  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->setStyleSheet("QLabel { background: rgba(0, 0, 0, 160); color: white; padding: 2px 6px; }");
  label_->hide();
  labelTimer_->setSingleShot(true);
  labelTimer_->setInterval(kLabelMs);
  connect(labelTimer_, &QTimer::timeout, label_, &QWidget::hide);
}

void TZoomController::AddShortcuts(QWidget* window) {
  auto add = [&](const QKeySequence& keys, void (TZoomController::*action)()) {
    auto* shortcut = new QShortcut(keys, window);
    connect(shortcut, &QShortcut::activated, this, [this, action] { Guard([&] { (this->*action)(); }); });
  };
  add(QKeySequence(Qt::CTRL | Qt::Key_Plus), &TZoomController::StepIn);
  add(QKeySequence(Qt::CTRL | Qt::Key_Equal), &TZoomController::StepIn);  // plus without Shift
  add(QKeySequence(Qt::CTRL | Qt::Key_Minus), &TZoomController::StepOut);
  add(QKeySequence(Qt::CTRL | Qt::Key_0), &TZoomController::ActualSize);
  add(QKeySequence(Qt::CTRL | Qt::Key_9), &TZoomController::Fit);
}

void TZoomController::StepIn() { ZoomAround(ZoomStepIn(zoom_), panes_[0].box, SourceMiddle()); }
void TZoomController::StepOut() { ZoomAround(ZoomStepOut(zoom_), panes_[0].box, SourceMiddle()); }
void TZoomController::ActualSize() { ZoomAround(1.0, panes_[0].box, SourceMiddle()); }

// Shift and room are cleared first so each box's maximumViewportSize is measured with the views at
// home. The pane that needs the smaller zoom decides.
void TZoomController::Fit() {
  shift_ = {};
  room_ = {0, 0};
  for (const TPane& pane : panes_) {
    pane.view->move(pane.home);
    pane.box->SetRoom(room_);
  }
  const QSize picture = panes_[0].view->PictureSize();
  double zoom = FitZoom(picture.width(), picture.height(), 1 << 30, 1 << 30);
  for (const TPane& pane : panes_) {
    // A picture that fits needs no scroll bars.
    const QSize room = pane.box->maximumViewportSize() - QSize(pane.view->x(), pane.view->y());
    zoom = std::min(zoom, FitZoom(picture.width(), picture.height(), room.width(), room.height()));
  }
  zoom_ = zoom;
  for (const TPane& pane : panes_) {
    pane.view->SetZoom(zoom_);
    pane.box->horizontalScrollBar()->setValue(0);
    pane.box->verticalScrollBar()->setValue(0);
  }
  ShowZoom(panes_[0].box);
}

// The picture point under `at` is found at the old scale, the zoom is applied to both views, and
// the scroll is chosen so the same point lands under `at` again. Example: scale 1 becoming 2, bar
// at 100, at.x 50, view and home at 0: point 150, new value 0 + 300 - 50 = 250.
void TZoomController::ZoomAround(double zoom, const TScrollBox* box, QPoint at) {
  // An unchanged zoom returns early, with no scroll and no label.
  if (zoom == zoom_) return;
  const TPane& lead = box == panes_[1].box ? panes_[1] : panes_[0];
  TImageView* view = lead.view;
  const QSize picture = view->PictureSize();
  // The scale in use per axis is the view's size over the picture's; max(..., 1) guards an empty
  // picture.
  const double fromX = double(view->width()) / std::max(picture.width(), 1);
  const double fromY = double(view->height()) / std::max(picture.height(), 1);
  // The picture point under `at`, in picture pixels.
  const QPointF point((lead.box->horizontalScrollBar()->value() + at.x() - view->x()) / fromX,
                      (lead.box->verticalScrollBar()->value() + at.y() - view->y()) / fromY);
  zoom_ = zoom;
  for (const TPane& pane : panes_) pane.view->SetZoom(zoom_);
  const double toX = double(view->width()) / std::max(picture.width(), 1);
  const double toY = double(view->height()) / std::max(picture.height(), 1);
  ScrollTo(lead, {lead.home.x() + point.x() * toX - at.x(), lead.home.y() + point.y() * toY - at.y()});
  ShowZoom(lead.box);
}

// Unlike ZoomAround, this always applies the zoom and scrolls. The pixel's centre (+0.5) goes to
// the source viewport's middle.
void TZoomController::CentreOn(QPoint pixel, double zoom) {
  const TPane& source = panes_[0];
  zoom_ = zoom;
  for (const TPane& pane : panes_) pane.view->SetZoom(zoom_);
  const QSize picture = source.view->PictureSize();
  const double scaleX = double(source.view->width()) / std::max(picture.width(), 1);
  const double scaleY = double(source.view->height()) / std::max(picture.height(), 1);
  const QPoint middle = SourceMiddle();
  // A spot near an edge is centred too: the views shift or get room.
  ScrollTo(source, {source.home.x() + (pixel.x() + 0.5) * scaleX - middle.x(),
                    source.home.y() + (pixel.y() + 0.5) * scaleY - middle.y()});
  ShowZoom(source.box);
}

void TZoomController::ScrollTo(const TPane& lead, QPointF value) {
  QScrollBar* h = lead.box->horizontalScrollBar();
  QScrollBar* v = lead.box->verticalScrollBar();
  // The bars' ends with the views at home and no room.
  const QSize viewport = lead.box->viewport()->size();
  // The same shift, room and bar values go to both panes, which keeps them aligned.
  const TAxis x = Place(value.x(), lead.home.x() + lead.view->width() - viewport.width());
  const TAxis y = Place(value.y(), lead.home.y() + lead.view->height() - viewport.height());
  shift_ = {x.shift, y.shift};
  room_ = {x.room, y.room};
  for (const TPane& pane : panes_) {
    pane.view->move(pane.home + shift_);
    pane.box->SetRoom(room_);
  }
  // A bar that appeared with the room narrows the viewport: more room.
  const QSize more(std::max(0, x.value - h->maximum()), std::max(0, y.value - v->maximum()));
  if (!more.isNull()) {
    room_ += more;
    for (const TPane& pane : panes_) pane.box->SetRoom(room_);
  }
  for (const TPane& pane : panes_) {
    pane.box->horizontalScrollBar()->setValue(x.value);
    pane.box->verticalScrollBar()->setValue(y.value);
  }
}

void TZoomController::ShowZoom(const TScrollBox* box) {
  const double percent = zoom_ * 100;
  // Below 10 % one decimal is shown, so 0.05 shows "5.0 %"; otherwise the percent is rounded, so
  // 1.5 shows "150 %".
  label_->setText(percent < 10 ? QString("%1 %").arg(percent, 0, 'f', 1) : QString("%1 %").arg(std::lround(percent)));
  // The label moves to the box that led the change, so it appears over that pane.
  label_->setParent(const_cast<TScrollBox*>(box));
  label_->adjustSize();
  label_->move(box->viewport()->geometry().topLeft() + QPoint(6, 6));
  label_->show();
  label_->raise();
  labelTimer_->start();
}

bool TZoomController::eventFilter(QObject* watched, QEvent* event) {
  // Only Ctrl+wheel is handled; every other event passes on unchanged.
  if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
  auto* wheel = static_cast<QWheelEvent*>(event);
  if (!(wheel->modifiers() & Qt::ControlModifier)) return QObject::eventFilter(watched, event);
  const TPane& pane = watched == panes_[1].box->viewport() ? panes_[1] : panes_[0];
  // Deltas accumulate, so a fine wheel sending 40 per event zooms once on its third event.
  // Leftover angle carries over to later events.
  wheelAngle_ += wheel->angleDelta().y();
  const QPoint at = wheel->position().toPoint();
  Guard([&] {
    for (; wheelAngle_ >= kWheelStep; wheelAngle_ -= kWheelStep) ZoomAround(ZoomStepIn(zoom_), pane.box, at);
    for (; wheelAngle_ <= -kWheelStep; wheelAngle_ += kWheelStep) ZoomAround(ZoomStepOut(zoom_), pane.box, at);
  });
  // Consumed even below one step, so the box never scrolls on Ctrl+wheel.
  return true;
}

QPoint TZoomController::SourceMiddle() const { return panes_[0].box->viewport()->rect().center(); }

bool TZoomController::ResultShown() const { return panes_[1].view->Graphic() != nullptr; }

void TZoomController::Follow(const QScrollBar* from, QScrollBar* to) {
  // The result follows only while it shows a graphic. sliderPosition already holds the action's
  // new position when actionTriggered fires, while value does not yet.
  if (ResultShown()) to->setValue(from->sliderPosition());
}

}  // namespace glintmend
