// One QApplication for every test of the window, on the offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Glintmend"));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
