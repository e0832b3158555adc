#pragma once
#include <QSplitter>
#include <QWidget>

#include <cstdint>

namespace glintmend {

// The file list's share of the window, below the views. Until the window is
// first laid out the splitter would hold the list at its minimum: the height
// asked for is kept and applied once the window is up; from then on the
// splitter tells it.
class TListPane {
 public:
  // `splitter` holds the views and, second, the list; `panel` sits above it.
  TListPane(QWidget* window, QWidget* panel, QSplitter* splitter, std::int32_t height);

  // The list's height; 0 while it is closed.
  std::int32_t Height() const;
  void SetHeight(std::int32_t height);

  // At the window's first show: applies the height asked for. True only the
  // first time.
  bool LayOut();

 private:
  QWidget* window_;
  QWidget* panel_;
  QSplitter* splitter_;
  std::int32_t requested_;
  bool laidOut_ = false;  // the splitter shows its real sizes
};

}  // namespace glintmend
