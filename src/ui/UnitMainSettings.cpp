// The settings file, bound to the controls.
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>

#include <climits>
#include <string>

#include "settings/SettingsFile.h"
#include "ui/UnitMain.h"

namespace glintmend {

namespace {

// The window as the settings file sees it. Bounds are the window's client
// geometry as Qt sets and reports it, so that what is stored at exit puts
// the window back where it was at the next start whatever frame the window
// manager adds. Given bounds are kept on the screen: a file from another
// display, or edited by hand, cannot put the window out of reach or make
// it larger than the screen.
class TWindowSettings final : public TSettingsTarget {
 public:
  explicit TWindowSettings(TFormMain& form) : form_(form), parameters_(form.Parameters.Settings()) {}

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
  std::int32_t ListHeight() override { return form_.ListPane->Height(); }
  void SetListHeight(std::int32_t value) override { form_.ListPane->SetHeight(value); }
  TParameterControls& Parameters() override { return parameters_; }
  bool Lossless() override { return form_.Parameters.Lossless(); }
  void SetLossless(bool value) override { form_.Parameters.CheckBoxLossless->setChecked(value); }
  std::optional<TStoredSpots> StoredSpots() override {
    return TStoredSpots{SpotsOf(form_.SpotPanel->Spots()), form_.SpotPanelWidth()};
  }
  void SetStoredSpots(TStoredSpots value) override {
    form_.SetSpotPanelWidth(value.width);
    form_.SpotPanel->SetSpots(ListedSpots(value.spots));
  }

 private:
  TFormMain& form_;
  TParameterControls parameters_;
};

}  // namespace

void TFormMain::ReadSettings() {
  TWindowSettings target(*this);
  glintmend::ReadSettings(settingsPath_, target);
}

void TFormMain::WriteSettings() {
  TWindowSettings target(*this);
  glintmend::WriteSettings(settingsPath_, target);
}

}  // namespace glintmend
