#pragma once
// The controls that hold the conversion's parameters, and what is read
// from them. The window makes them on its panel (their places and tab order
// are the window's) and hands them over; they own no state of their own:
// each parameter lives in its control and is read at the moment of use.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStringList>

#include "conversion/ConversionParameters.h"
#include "settings/ParameterControls.h"
#include "ui/SpinEdit.h"

namespace glintmend {

struct TParameterWidgets {
  TLabeledEdit* LabelEditX = nullptr;
  TUpDown* UpDownX = nullptr;
  TLabeledEdit* LabelEditY = nullptr;
  TUpDown* UpDownY = nullptr;
  TLabeledEdit* LabelEditW = nullptr;
  TUpDown* UpDownW = nullptr;
  TLabeledEdit* LabelEditJpgComp = nullptr;
  TUpDown* UpDownQ = nullptr;
  QComboBox* ComboBoxFileType = nullptr;  // the save type: its item index
  QLabel* Label1 = nullptr;               // the save type's caption
  // 無劣化: JPEG sources are repaired in their DCT data, written as JPEG
  // whatever the save type.
  QCheckBox* CheckBoxLossless = nullptr;

  // The parameters as the conversions read them.
  TSpinConversionParameters Conversion() const;
  bool Lossless() const { return CheckBoxLossless->isChecked(); }
  // The parameters as the settings file and the command-line options see
  // them.
  TParameterControls Settings() const;
  // The options among the window's command-line arguments.
  void ApplyCommandLineOptions(const QStringList& arguments) const;
  // Every control that sets a parameter, in the order of the panel.
  void SetEnabled(bool enabled) const;
};

}  // namespace glintmend
