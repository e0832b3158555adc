// The window's life: its creation and destruction, its events, and what
// is enabled.
#include "ui/UnitMain.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMimeData>
#include <QTimer>

#include <algorithm>

#include "ui/ErrorDisplay.h"
#include "ui/SpotMarker.h"

// Outside any namespace, as Qt's resource initialiser must be called.
static void InitResources() { Q_INIT_RESOURCE(glintmend); }

namespace glintmend {

namespace {

// The spot list panel's width when it first appears.
constexpr int kSpotPanelWidth = 300;

}  // namespace

TFormMain::TFormMain(const QStringList& arguments, std::string settingsPath)
    : spotPanelWidth_(kSpotPanelWidth), settingsPath_(std::move(settingsPath)) {
  InitResources();
  CreateControls(*this);

  // Events to handlers.
  connect(ButtonExec, &QPushButton::clicked, this, [this] { Guard([this] { ButtonExecClick(ButtonExec); }); });
  connect(ButtonExecView, &QPushButton::clicked, this,
          [this] { Guard([this] { ButtonExecClick(ButtonExecView); }); });
  connect(ButtonExecAll, &QPushButton::clicked, this, [this] { Guard([this] { ButtonExecAllClick(); }); });
  connect(ButtonOpen, &QPushButton::clicked, this, [this] { Guard([this] { ButtonOpenClick(); }); });
  connect(ButtonClear, &QPushButton::clicked, this, [this] { Guard([this] { ButtonClearClick(); }); });
  for (TLabeledEdit* edit : {LabelEditX, LabelEditY, LabelEditW}) edit->OnChange = [this] { LabelEditXChange(); };
  PaintBoxA->OnPaint = [this](QPainter& canvas) { PaintBoxAPaint(canvas); };
  PaintBoxB->OnPaint = [this](QPainter& canvas) { PaintBoxBPaint(canvas); };
  ImageA->OnClick = [this] { ImageAClick(); };
  ListBoxFiles->OnClick = [this] { ListBoxFilesClick(); };
  ListBoxFiles->OnKeyDown = [this](QKeyEvent& event) { ListBoxFilesKeyDown(event); };
  // Every listed spot and the current one marked over the source picture.
  ImageA->OnPaintOver = [this](QPainter& canvas) {
    if (!ImageA->Graphic()) return;
    const TSpot current{UpDownX->Position(), UpDownY->Position(), UpDownW->Position()};
    PaintSpotMarkers(canvas, *ImageA, SpotsOf(SpotPanel->Spots()), current);
  };
  ScrollBoxA->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ScrollBoxA, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { Guard([&] { ImageAContextMenu(at); }); });
  // The after-magnifier shows what the conversions will write.
  connect(Parameters.CheckBoxLossless, &QCheckBox::toggled, this, [this] { RepaintMagnifiers(); });
  SpotPanel->OnChange = [this] { SpotListChanged(); };
  SpotPanel->OnSelect = [this](const TSpot& spot) { SpotSelected(spot); };
  SpotPanel->OnGoTo = [this](const TSpot& spot) { GoToSpot(spot); };
  SpotPanel->OnFind = [this] { FindSpots(); };

  Guard([&] { FormCreate(arguments); });
}

TFormMain::~TFormMain() {
  FBatch.reset();  // cancelled, and waited for
  FDetection.reset();
  hide();
  Guard([&] { FormDestroy(); });
}

void TFormMain::FormCreate(const QStringList& arguments) {
  FExeDir = QCoreApplication::applicationDirPath() + u'/';
  FPreviewBitmap = std::make_unique<TBitmap>();
  FWorkBitmap = std::make_unique<TBitmap>();
  FAfterBitmap = std::make_unique<TBitmap>();
  FFileName.clear();
  ReadSettings();
  setAcceptDrops(true);
  if (!arguments.isEmpty()) {
    Parameters.ApplyCommandLineOptions(arguments);
    // The first of them is shown once the window has appeared.
    ListBoxFiles->AppendCommandLineFiles(arguments);
  }
}

void TFormMain::FormDestroy() {
  WriteSettings();
  FAfterBitmap.reset();
  FWorkBitmap.reset();
  FPreviewBitmap.reset();
}

void TFormMain::FormResize() { AlignPanes(); }

void TFormMain::AlignPanes() {
  const int clientWidth = width();
  const int left = clientWidth / 2;
  Splitter1->setSizes({left, std::max(0, clientWidth - left - Splitter1->handleWidth())});
}

void TFormMain::UpdateActions() {
  // 全て変換 and 修正箇所を検出 each wait for the other.
  const bool idle = !FBatch && !FDetection;
  // In the order of the panel, so that the focus leaves a disabled control
  // for the one it always went to.
  Parameters.SetEnabled(idle);
  for (QPushButton* button : {ButtonOpen, ButtonClear, ButtonExec, ButtonExecView, ButtonExecAll})
    button->setEnabled(idle);
  // X and Y stay as the batch read them; the list keeps its entries (mouse
  // picking still shows a source); drops wait.
  ImageA->SetClickEnabled(idle);
  ListBoxFiles->SetKeysEnabled(idle);
  setAcceptDrops(idle);
  // The spot list stays as the batch or the detection read it.
  SpotPanel->SetLocked(!idle);
}

bool TFormMain::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize: {
      const bool handled = QWidget::event(event);
      Guard([this] { FormResize(); });
      return handled;
    }
    case QEvent::Show: {
      const bool handled = QWidget::event(event);
      if (!ListPane->LayOut()) return handled;
      Guard([this] { AlignPanes(); });
      // The spot list's width, asked for before the splitter had its size.
      SetSpotPanelWidth(spotPanelWidth_);
      // Before the first show only the command line lists files. Its first
      // is shown once the window is up, so that a load error is the usual
      // box over it.
      if (ListBoxFiles->count() > 0)
        QTimer::singleShot(0, this, [this] {
          Guard([this] {
            if (ListBoxFiles->count() == 0) return;
            ListBoxFiles->setCurrentRow(0);  // selected, as a click would leave it
            ListBoxFilesClick();
          });
        });
      return handled;
    }
    case QEvent::Close:
      // The batch is cancelled first; what it has written stays.
      if (FBatch) FBatch->CancelAndWait();
      if (FDetection) FDetection->CancelAndWait();
      return QWidget::event(event);
    case QEvent::DragEnter: {
      auto* drag = static_cast<QDragEnterEvent*>(event);
      if (drag->mimeData()->hasUrls()) drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop:
      Guard([&] { WMDropFiles(*static_cast<QDropEvent*>(event)); });
      return true;
    default:
      return QWidget::event(event);
  }
}

}  // namespace glintmend
