#include "ui/FileListBox.h"

#include "ui/ErrorDisplay.h"

namespace glintmend {

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSortingEnabled(false);
  connect(this, &QListWidget::itemSelectionChanged, this, [this] {
    if (OnClick) Guard(OnClick);
  });
}

void TFileListBox::keyPressEvent(QKeyEvent* event) {
  if (OnKeyDown) Guard([&] { OnKeyDown(*event); });
  QListWidget::keyPressEvent(event);
}

}  // namespace glintmend
