// The spot list in the window: its panel, adding by hand, finding spots,
// going to them.
#include <QMenu>

#include <algorithm>

#include "conversion/BatchConversion.h"
#include "ui/ErrorDisplay.h"
#include "ui/UnitMain.h"

namespace glintmend {

namespace {

// Going to a spot shows it at least this large.
constexpr double kGoToZoom = 4.0;

}  // namespace

TSpinConversionParameters TFormMain::ConversionParameters() const {
  TSpinConversionParameters parameters = Parameters.Conversion();
  parameters.SetSpots(SpotsOf(SpotPanel->Spots()));
  return parameters;
}

void TFormMain::SpotListChanged() {
  const bool shown = !SpotPanel->Spots().empty();
  if (shown != SpotPanel->isVisible()) {
    if (!shown) spotPanelWidth_ = SpotPanelWidth();
    SpotPanel->setVisible(shown);
    if (shown) SetSpotPanelWidth(spotPanelWidth_);
  }
  ImageA->update();  // the markers
  RepaintMagnifiers();
}

std::int32_t TFormMain::SpotPanelWidth() const {
  return SpotPanel->isVisible() ? SplitterFiles->sizes().value(1) : spotPanelWidth_;
}

void TFormMain::SetSpotPanelWidth(std::int32_t width) {
  spotPanelWidth_ = std::max(0, width);
  if (!SpotPanel->isVisible()) return;
  const int total = std::max(SplitterFiles->width(), width);
  SplitterFiles->setSizes({std::max(0, total - SplitterFiles->handleWidth() - spotPanelWidth_), spotPanelWidth_});
}

void TFormMain::SpotSelected(const TSpot& spot) {
  if (FBatch || FDetection) return;  // X, Y and W stay as the run read them
  UpDownX->SetPosition(spot.X);
  UpDownY->SetPosition(spot.Y);
  UpDownW->SetPosition(spot.W);
}

void TFormMain::GoToSpot(const TSpot& spot) {
  SpotSelected(spot);
  Zoom->CentreOn({spot.X, spot.Y}, std::max(Zoom->Zoom(), kGoToZoom));
}

void TFormMain::GoToCurrentSpot() {
  Zoom->CentreOn({UpDownX->Position(), UpDownY->Position()}, std::max(Zoom->Zoom(), kGoToZoom));
}

void TFormMain::AddCurrentSpot() {
  if (FBatch || FDetection) return;
  SpotPanel->Add({{UpDownX->Position(), UpDownY->Position(), UpDownW->Position()}});
}

void TFormMain::FindSpots() {
  if (FBatch || FDetection) return;
  std::vector<std::string> files = ListBoxFiles->Entries();
  if (const QString needs = DetectionNeedsPhotos(files.size()); !needs.isEmpty()) {
    ShowMessageBox({windowTitle(), needs});
    return;
  }
  FDetection = std::make_unique<TWindowDetection>(
      this, std::move(files), AvailableCpus(),
      [this](const TWindowDetection::TOutcome& outcome) { DetectionFinished(outcome); });
  // Its end comes through the event loop, so always after this.
  UpdateActions();
}

void TFormMain::DetectionFinished(const TWindowDetection::TOutcome& outcome) {
  // Called by the detection itself: it goes once it has returned.
  FDetection.release()->deleteLater();
  UpdateActions();
  if (outcome.error) Guard([&] { std::rethrow_exception(outcome.error); });
  SpotPanel->AddFound(outcome.found);
  if (const QString report = DetectionReport(outcome); !report.isEmpty()) ShowMessageBox({windowTitle(), report});
}

void TFormMain::ImageAContextMenu(QPoint at) {
  const bool idle = !FBatch && !FDetection;
  const QPoint onPicture = ImageA->mapFrom(ScrollBoxA->viewport(), at);
  QMenu menu(this);
  QAction* add = menu.addAction(tr("ここを修正箇所に追加"), [this, onPicture] {
    // X and Y as a click there picks them.
    const QPoint pixel = ImageA->PicturePoint(onPicture);
    UpDownX->SetPosition(pixel.x());
    UpDownY->SetPosition(pixel.y());
    AddCurrentSpot();
  });
  add->setEnabled(idle && ImageA->Graphic() && ImageA->rect().contains(onPicture));
  menu.addAction(tr("修正箇所ファイルを開く…"), [this] { Guard([this] { SpotPanel->Load(); }); })->setEnabled(idle);
  menu.addAction(tr("修正箇所を検出"), [this] { Guard([this] { FindSpots(); }); })->setEnabled(idle);
  menu.exec(ScrollBoxA->viewport()->mapToGlobal(at));
}

}  // namespace glintmend
