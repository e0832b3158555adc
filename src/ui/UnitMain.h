#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "conversion/ConversionParameters.h"
#include "core/pixels/Raster.h"
#include "settings/ParameterControls.h"
#include "ui/FileListBox.h"
#include "ui/ImageView.h"
#include "ui/Magnifier.h"
#include "ui/OpenPictureDialog.h"
#include "ui/PaintBox.h"
#include "ui/ScrollBox.h"
#include "ui/SpinEdit.h"
#include "ui/WindowBatch.h"
#include "ui/ZoomController.h"

namespace glintmend {

// The main window: a tool panel on top, the source and the result view side
// by side below it, the file list at the bottom. It owns every control and
// the two rasters; the parameters X, Y, W, Q and the save type live in their
// controls and are read from there when needed. Its handlers read the
// controls and hand plain values to the conversions and the settings.
class TFormMain : public QWidget {
  Q_OBJECT
 public:
  // Builds the controls, then runs FormCreate with the given command-line
  // arguments (the program's own path excluded). The settings are kept in
  // the file at settingsPath.
  TFormMain(const QStringList& arguments, std::string settingsPath);
  // Runs FormDestroy.
  ~TFormMain() override;

  // Controls, which the user (and a test, through real events) works with.
  // Qt parents own them.
  QFrame* Panel1;
  QPushButton* ButtonExec;
  TImageView* ImageA;
  QSplitter* Splitter1;  // holds ScrollBoxA and ScrollBoxB
  TImageView* ImageB;
  TLabeledEdit* LabelEditX;
  TLabeledEdit* LabelEditY;
  TUpDown* UpDownX;
  TUpDown* UpDownY;
  TPaintBox* PaintBoxA;
  QPushButton* ButtonClear;
  QPushButton* ButtonOpen;
  std::unique_ptr<TOpenPictureDialog> OpenPicDlg;
  TPaintBox* PaintBoxB;
  TScrollBox* ScrollBoxA;
  TScrollBox* ScrollBoxB;
  TFileListBox* ListBoxFiles;
  TLabeledEdit* LabelEditW;
  TUpDown* UpDownW;
  QPushButton* ButtonExecAll;
  QSplitter* Splitter2;  // holds Splitter1 and ListBoxFiles
  QComboBox* ComboBoxFileType;
  QLabel* Label1;
  TLabeledEdit* LabelEditJpgComp;
  TUpDown* UpDownQ;
  QPushButton* ButtonExecView;
  // 無劣化: JPEG sources are repaired in their DCT data, written as JPEG
  // whatever the save type.
  QCheckBox* CheckBoxLossless;

  // Shows a source image as the list and the open dialog do: OpenImage,
  // then the path becomes FFileName, also when no file is there (the view
  // then stays as it was). A load that fails leaves FFileName as it was.
  void ShowSource(const QString& path);
  // The source image last chosen; empty for none.
  const QString& FileName() const noexcept { return FFileName; }

  // The height of the file list; 0 while it is closed.
  std::int32_t ListHeight() const;
  void SetListHeight(std::int32_t height);

  // 全て変換 runs: everything that could change the batch or race it is
  // disabled.
  bool BatchRunning() const noexcept { return FBatch != nullptr; }
  TWindowBatch* Batch() const noexcept { return FBatch.get(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  class TWindowSettings;

  void CreateControls();
  void CreateShortcuts();
  // Asks both magnifiers to repaint; requests merge until the next paint.
  void RepaintMagnifiers();

  // Start-up, shutdown, layout.
  void FormCreate(const QStringList& arguments);
  void FormDestroy();
  void FormResize();
  void AlignPanes();

  // Conversion.
  void ButtonExecClick(QObject* sender);
  void ButtonExecAllClick();
  void EnableBatchControls(bool enabled);
  void BatchFinished(const TWindowBatch::TOutcome& outcome);
  void OpenImage(const QString& path);
  // The parameters as the conversions read them, from the controls.
  TSpinConversionParameters ConversionParameters();

  // Settings file and command-line options.
  void ReadSettings();
  void WriteSettings();
  void ApplyCommandLineOptions(const QStringList& arguments);
  // The parameters as the settings and the options see them.
  TParameterControls ParameterControls();

  // File list.
  void WMDropFiles(QDropEvent& event);
  // Lists the files named among the arguments as a drop would; the first
  // of them is shown once the window has appeared (ShowFirstListedFile).
  void AddCommandLineFiles(const QStringList& arguments);
  void ShowFirstListedFile();
  void ListBoxFilesClick();
  void ListBoxFilesKeyDown(QKeyEvent& event);
  void ButtonOpenClick();
  void ButtonClearClick();

  // Magnifiers and picking.
  void PaintBoxAPaint(QPainter& canvas);
  void PaintBoxBPaint(QPainter& canvas);
  void PaintMagnifier(QPainter& canvas, TBitmap* raster, TMagnifierImage image, QSize box);
  void ImageAClick();
  void LabelEditXChange();
  // The spot marked over the source picture.
  void ImageAPaintOver(QPainter& canvas);

  // Both views zoom together; owned by ScrollBoxA.
  TZoomController* Zoom = nullptr;

  // State.
  QString FExeDir;  // the executable's folder, ending in "/"
  QString FFileName;  // the source image last chosen; empty for none
  std::unique_ptr<TBitmap> FPreviewBitmap;  // the part of the picture PaintBoxA shows
  std::unique_ptr<TBitmap> FWorkBitmap;     // PaintBoxB's repaired part; the single conversion's raster
  std::unique_ptr<TWindowBatch> FBatch;     // the batch running, if one is

  std::string settingsPath_;
  bool laidOut_ = false;  // the splitters show their real sizes
  bool showFirstListed_ = false;  // files came with the command line
  int requestedListHeight_;
};

}  // namespace glintmend
