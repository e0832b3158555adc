// The settings file and the command-line options, bound to the controls.
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>

#include <climits>
#include <string>
#include <vector>

#include "settings/CommandLineOptions.h"
#include "settings/SettingsFile.h"
#include "ui/UnitMain.h"

namespace glintmend {

// The window as the settings file sees it. Bounds are the window's client
// geometry as Qt sets and reports it, so that what is stored at exit puts
// the window back where it was at the next start whatever frame the window
// manager adds. Given bounds are kept on the screen: a file from another
// display, or edited by hand, cannot put the window out of reach or make
// it larger than the screen.
class TFormMain::TWindowSettings final : public TSettingsTarget {
 public:
  explicit TWindowSettings(TFormMain& form) : form_(form), parameters_(form.ParameterControls()) {}

  void SetBounds(const TWindowBounds& given) override {
    const QRect current = form_.geometry();
    const QPoint at(given.Left.value_or(current.x()), given.Top.value_or(current.y()));
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(current.topLeft(), QSize(INT_MAX / 2, INT_MAX / 2));
    const QSize minimum = form_.minimumSizeHint().expandedTo(form_.minimumSize());
    const TScreenRect r = PlaceWithin(given, {current.x(), current.y(), current.width(), current.height()},
                                      {area.x(), area.y(), area.width(), area.height()}, minimum.width(),
                                      minimum.height());
    // Only a given position is set: the window system places the window
    // where the file says nothing.
    if (given.AnyPosition()) form_.setGeometry(r.Left, r.Top, r.Width, r.Height);
    else form_.resize(r.Width, r.Height);
  }
  bool Maximized() override { return form_.windowState() & Qt::WindowMaximized; }
  void SetMaximized() override { form_.setWindowState(form_.windowState() | Qt::WindowMaximized); }
  TWindowRect NormalRect() override {
    const QRect normal = form_.normalGeometry().isValid() ? form_.normalGeometry() : form_.geometry();
    return {normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
  }
  std::int32_t ListHeight() override { return form_.ListHeight(); }
  void SetListHeight(std::int32_t value) override { form_.SetListHeight(value); }
  TParameterControls& Parameters() override { return parameters_; }
  bool Lossless() override { return form_.CheckBoxLossless->isChecked(); }
  void SetLossless(bool value) override { form_.CheckBoxLossless->setChecked(value); }

 private:
  TFormMain& form_;
  TParameterControls parameters_;
};

TParameterControls TFormMain::ParameterControls() {
  return {UpDownX->Parameter(),
          UpDownY->Parameter(),
          UpDownW->Parameter(),
          UpDownQ->Parameter(),
          [this] { return ComboBoxFileType->currentIndex(); },
          [this](int index) { ComboBoxFileType->setCurrentIndex(index == 0 || index == 1 ? index : -1); }};
}

std::int32_t TFormMain::ListHeight() const {
  return laidOut_ ? Splitter2->sizes().value(1) : requestedListHeight_;
}

void TFormMain::SetListHeight(std::int32_t height) {
  requestedListHeight_ = std::max(0, height);
  // Before the first show the splitter would hold the list at its minimum;
  // the height is applied again once the window is laid out.
  const int views = std::max(0, this->height() - Panel1->height() - Splitter2->handleWidth() - requestedListHeight_);
  Splitter2->setSizes({views, requestedListHeight_});
}

void TFormMain::ReadSettings() {
  TWindowSettings target(*this);
  glintmend::ReadSettings(settingsPath_, target);
}

void TFormMain::WriteSettings() {
  TWindowSettings target(*this);
  glintmend::WriteSettings(settingsPath_, target);
}

void TFormMain::ApplyCommandLineOptions(const QStringList& arguments) {
  std::vector<std::string> args;
  for (const QString& argument : arguments) args.push_back(argument.toStdString());
  TParameterControls controls = ParameterControls();
  glintmend::ApplyCommandLineOptions(args, controls);
}

}  // namespace glintmend
