// The settings file and the command-line options, bound to the controls.
#include <QSplitter>

#include <string>
#include <vector>

#include "settings/CommandLineOptions.h"
#include "settings/SettingsFile.h"
#include "ui/UnitMain.h"

namespace glintmend {

// The window as the settings file sees it. Bounds are the window's client
// geometry as Qt sets and reports it, so that what is stored at exit puts
// the window back where it was at the next start whatever frame the window
// manager adds.
class TFormMain::TWindowSettings final : public TSettingsTarget {
 public:
  explicit TWindowSettings(TFormMain& form) : form_(form), parameters_(form.ParameterControls()) {}

  std::int32_t Left() override { return form_.geometry().x(); }
  std::int32_t Top() override { return form_.geometry().y(); }
  std::int32_t Width() override { return form_.geometry().width(); }
  std::int32_t Height() override { return form_.geometry().height(); }
  void SetLeft(std::int32_t value) override { SetBounds(value, Top(), Width(), Height()); }
  void SetTop(std::int32_t value) override { SetBounds(Left(), value, Width(), Height()); }
  void SetWidth(std::int32_t value) override { SetBounds(Left(), Top(), value, Height()); }
  void SetHeight(std::int32_t value) override { SetBounds(Left(), Top(), Width(), value); }
  bool Maximized() override { return form_.windowState() & Qt::WindowMaximized; }
  void SetMaximized() override { form_.setWindowState(form_.windowState() | Qt::WindowMaximized); }
  TWindowRect NormalRect() override {
    const QRect normal = form_.normalGeometry().isValid() ? form_.normalGeometry() : form_.geometry();
    return {normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
  }
  std::int32_t ListHeight() override { return form_.ListHeight(); }
  void SetListHeight(std::int32_t value) override { form_.SetListHeight(value); }
  TParameterControls& Parameters() override { return parameters_; }

 private:
  void SetBounds(int left, int top, int width, int height) { form_.setGeometry(left, top, width, height); }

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
