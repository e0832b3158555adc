/*
 * Reads the conversion and settings parameters out of the panel's controls, wiring the spin
 * parameters and the save-type combo box into the objects the conversions and the settings code
 * use.
 */
#include "ui/ParameterWidgets.h"

#include <string>
#include <vector>

#include "settings/CommandLineOptions.h"

namespace glintmend {

TSpinConversionParameters TParameterWidgets::Conversion() const {
  // The lambda keeps the combo box pointer, so the save type is read whenever it is asked for, not
  // when this object is built.
  return TSpinConversionParameters(UpDownX->Parameter(), UpDownY->Parameter(), UpDownW->Parameter(),
                                   UpDownQ->Parameter(), [box = ComboBoxFileType] { return box->currentIndex(); });
}

TParameterControls TParameterWidgets::Settings() const {
  QComboBox* box = ComboBoxFileType;
  return {UpDownX->Parameter(),
          UpDownY->Parameter(),
          UpDownW->Parameter(),
          UpDownQ->Parameter(),
          [box] { return box->currentIndex(); },
          [box](int index) { box->setCurrentIndex(index == 0 || index == 1 ? index : -1); }};
}

void TParameterWidgets::ApplyCommandLineOptions(const QStringList& arguments) const {
  std::vector<std::string> args;
  // Each argument is passed on as UTF-8 bytes through toStdString.
  for (const QString& argument : arguments) args.push_back(argument.toStdString());
  TParameterControls controls = Settings();
  glintmend::ApplyCommandLineOptions(args, controls);
}

void TParameterWidgets::SetEnabled(bool enabled) const {
  for (QWidget* control : std::initializer_list<QWidget*>{LabelEditX, UpDownX, LabelEditY, UpDownY, LabelEditW, UpDownW,
                                                          LabelEditJpgComp, UpDownQ, ComboBoxFileType, CheckBoxLossless})
    control->setEnabled(enabled);
}

}  // namespace glintmend
