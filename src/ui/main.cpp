#include <QApplication>
#include <QStringList>

#include "settings/SettingsPath.h"
#include "ui/UnitMain.h"

int main(int argc, char* argv[]) {
  // The options are the arguments as delivered, before Qt looks at them.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("glintmend"));
  QApplication::setApplicationDisplayName(QStringLiteral("Glintmend"));
  QFont font = QApplication::font();
  font.setPointSize(8);
  QApplication::setFont(font);

  glintmend::TFormMain window(arguments, glintmend::SettingsPathFor(glintmend::CurrentExecutablePath()));
  QApplication::setWindowIcon(window.windowIcon());  // message boxes too
  window.show();
  QApplication::exec();
  return 0;
}
