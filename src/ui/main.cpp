#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include <QApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include "language/Catalogue.h"
#include "settings/SettingsPath.h"
#include "ui/UnitMain.h"

namespace {

// SIGTERM (a logout, a service manager) only writes a byte here; the event
// loop reads it and closes the window.
int terminateSocket[2] = {-1, -1};

void OnTerminate(int) {
  const char byte = 1;
  if (::write(terminateSocket[0], &byte, 1) < 0) {
  }
}

// Closes the window as its close box does (a running batch is cancelled,
// the settings are written), once no message box is up: each box is closed
// as its one button would, since the window waits for it.
void CloseWhenFree(QWidget& window) {
  if (QWidget* box = QApplication::activeModalWidget()) {
    box->close();
    QTimer::singleShot(10, &window, [&window] { CloseWhenFree(window); });
    return;
  }
  window.close();
}

}  // namespace

int main(int argc, char* argv[]) {
  // The options are the arguments as delivered, before Qt looks at them.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  QApplication application(argc, argv);
  const auto catalogue = glintmend::InstallProcessCatalogue();
  QApplication::setApplicationName(QStringLiteral("glintmend"));
  QApplication::setApplicationDisplayName(QStringLiteral("Glintmend"));
  QFont font = QApplication::font();
  font.setPointSize(8);
  QApplication::setFont(font);

  glintmend::TFormMain window(arguments, glintmend::SettingsPathFor(glintmend::CurrentExecutablePath()));
  QApplication::setWindowIcon(window.windowIcon());  // message boxes too
  window.show();

  std::unique_ptr<QSocketNotifier> terminate;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminateSocket) == 0) {
    terminate = std::make_unique<QSocketNotifier>(terminateSocket[1], QSocketNotifier::Read);
    QObject::connect(terminate.get(), &QSocketNotifier::activated, &window, [&window] {
      char byte;
      if (::read(terminateSocket[1], &byte, 1) == 1) CloseWhenFree(window);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
  }
  QApplication::exec();
  return 0;
}
