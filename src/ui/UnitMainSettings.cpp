// The settings file and the command-line options, bound to the controls.
#include "ui/UnitMain.h"

namespace glintmend {

void TFormMain::ReadSettings() {}

void TFormMain::WriteSettings() {}

void TFormMain::ApplyCommandLineOptions(const QStringList&) {}

}  // namespace glintmend
