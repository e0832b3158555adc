// The file list: drops, selection, removal by key, opening and clearing.
#include "ui/UnitMain.h"

namespace glintmend {

void TFormMain::WMDropFiles(QDropEvent&) {}

void TFormMain::ListBoxFilesClick() {}

void TFormMain::ListBoxFilesKeyDown(QKeyEvent&) {}

void TFormMain::ButtonOpenClick() {}

void TFormMain::ButtonClearClick() {}

}  // namespace glintmend
