// The reference for the start-up timing: the least a Qt Widgets program
// does to show a window of the same size, and to end when it is closed.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(786, 446);
  window.show();
  return QApplication::exec();
}
