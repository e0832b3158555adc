#include "ui/ZoomController.h"

#include <QKeySequence>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>

#include <cmath>

#include "ui/ErrorDisplay.h"
#include "ui/ImageView.h"
#include "ui/ScrollBox.h"
#include "ui/ZoomScale.h"

namespace glintmend {

namespace {

constexpr int kWheelStep = 120;  // one notch of a common wheel

// The new position of a bar so that the view keeps `at` over the same
// picture point: `offset` is the view's place in the scrolled area, `from`
// and `to` the view's scale before and after.
int Anchored(int value, int at, int offset, double from, double to) {
  const double picture = (value + at - offset) / from;
  return int(std::lround(picture * to + offset - at));
}

}  // namespace

TZoomController::TZoomController(TScrollBox* sourceBox, TImageView* source, TScrollBox* resultBox,
                                 TImageView* result)
    : QObject(sourceBox), panes_{{{sourceBox, source}, {resultBox, result}}} {
  for (const TPane& pane : panes_) pane.box->viewport()->installEventFilter(this);
  // Only what the user scrolls is followed: the bars' own adjustments to a
  // new range, and the single conversion's lining up, are not.
  auto follow = [this](QScrollBar* from, QScrollBar* to) {
    connect(from, &QScrollBar::actionTriggered, this, [this, from, to] { Follow(from, to); });
  };
  TScrollBox* a = panes_[0].box;
  TScrollBox* b = panes_[1].box;
  follow(a->horizontalScrollBar(), b->horizontalScrollBar());
  follow(a->verticalScrollBar(), b->verticalScrollBar());
  follow(b->horizontalScrollBar(), a->horizontalScrollBar());
  follow(b->verticalScrollBar(), a->verticalScrollBar());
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

void TZoomController::Fit() {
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
}

void TZoomController::ZoomAround(double zoom, const TScrollBox* box, QPoint at) {
  if (zoom == zoom_) return;
  const bool together = ResultShown();
  const TPane* lead = box == panes_[1].box ? &panes_[1] : &panes_[0];
  const TPane* other = lead == &panes_[0] ? &panes_[1] : &panes_[0];
  zoom_ = zoom;
  for (const TPane* pane : {lead, other}) {
    TImageView* view = pane->view;
    const QSize picture = view->PictureSize();
    const double fromX = double(view->width()) / std::max(picture.width(), 1);
    const double fromY = double(view->height()) / std::max(picture.height(), 1);
    QScrollBar* h = pane->box->horizontalScrollBar();
    QScrollBar* v = pane->box->verticalScrollBar();
    const int oldH = h->value(), oldV = v->value();
    view->SetZoom(zoom_);
    if (pane == other && together) {
      h->setValue(lead->box->horizontalScrollBar()->value());
      v->setValue(lead->box->verticalScrollBar()->value());
      continue;
    }
    const double toX = double(view->width()) / std::max(picture.width(), 1);
    const double toY = double(view->height()) / std::max(picture.height(), 1);
    h->setValue(Anchored(oldH, at.x(), view->x(), fromX, toX));
    v->setValue(Anchored(oldV, at.y(), view->y(), fromY, toY));
  }
}

bool TZoomController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
  auto* wheel = static_cast<QWheelEvent*>(event);
  if (!(wheel->modifiers() & Qt::ControlModifier)) return QObject::eventFilter(watched, event);
  const TPane& pane = watched == panes_[1].box->viewport() ? panes_[1] : panes_[0];
  wheelAngle_ += wheel->angleDelta().y();
  const QPoint at = wheel->position().toPoint();
  Guard([&] {
    for (; wheelAngle_ >= kWheelStep; wheelAngle_ -= kWheelStep) ZoomAround(ZoomStepIn(zoom_), pane.box, at);
    for (; wheelAngle_ <= -kWheelStep; wheelAngle_ += kWheelStep) ZoomAround(ZoomStepOut(zoom_), pane.box, at);
  });
  return true;
}

QPoint TZoomController::SourceMiddle() const { return panes_[0].box->viewport()->rect().center(); }

bool TZoomController::ResultShown() const { return panes_[1].view->Graphic() != nullptr; }

void TZoomController::Follow(const QScrollBar* from, QScrollBar* to) {
  if (ResultShown()) to->setValue(from->sliderPosition());
}

}  // namespace glintmend
