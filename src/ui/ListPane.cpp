/*
 * Keeps the list pane's height in the splitter: before LayOut the height asked for is stored and
 * reported as is; afterwards Height reads the splitter's second size.
 */
#include "ui/ListPane.h"

#include <algorithm>

namespace glintmend {

TListPane::TListPane(QWidget* window, QWidget* panel, QSplitter* splitter, std::int32_t height)
    : window_(window), panel_(panel), splitter_(splitter), requested_(height) {
  SetHeight(height);
}

std::int32_t TListPane::Height() const { return laidOut_ ? splitter_->sizes().value(1) : requested_; }

void TListPane::SetHeight(std::int32_t height) {
  requested_ = std::max(0, height);
  // The views get what is left after the panel, the splitter handle and the list, never below 0;
  // e.g. window 600, panel 100, handle 5 and list 200 give views 295.
  const int views = std::max(0, window_->height() - panel_->height() - splitter_->handleWidth() - requested_);
  splitter_->setSizes({views, requested_});
}

bool TListPane::LayOut() {
  if (laidOut_) return false;
  laidOut_ = true;
  SetHeight(requested_);
  return true;
}

}  // namespace glintmend
