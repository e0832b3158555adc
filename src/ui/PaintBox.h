#pragma once
#include <QPainter>
#include <QWidget>

#include <functional>

namespace glintmend {

// A plain drawing surface: what it shows is drawn by its OnPaint handler,
// which lets no error out (see TPaintErrors).
class TPaintBox : public QWidget {
  Q_OBJECT
 public:
  explicit TPaintBox(QWidget* parent) : QWidget(parent) {}

  std::function<void(QPainter& canvas)> OnPaint;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace glintmend
