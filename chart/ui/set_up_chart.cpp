/*
 * Runs the modal set-up dialog for chart acquisition. Form_Load seeds the widgets from the saved
 * settings. The handlers then work in cycles: they pull the widgets into form_ or timeBase_, let
 * free functions apply the rules there, and push the result back. The OK handler turns that state
 * into a commit, writes it to the globals and then drives the connected hardware. The references
 * and gain are saved on load, and restored when the dialog is cancelled or destroyed without a
 * commit. The settled_ flag records that one of the two endings has taken place.
 */
#include "chart/ui/set_up_chart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "chart/chart_state.h"
#include "core/app_state.h"
#include "core/dialog_helpers.h"
#include "core/installed_devices.h"
#include "core/settings_access.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/widget_names.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "daq/ui/live_reference_search_controls.h"
#include "daq/ui/setup_dialog_keys.h"
#include "daq/ui/setup_form_widgets.h"
#include "daq/ui/signal_set_widgets.h"
#include "daq/voltmeter.h"
#include "graph/acquisition_window.h"
#include "graph/graph_window.h"
#include "graph/ui/main_window_link.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/screen_fit.h"
#include "platform/units.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"

namespace chart {
namespace {

constexpr const char* kCaption = " Data Acquisition Setup";

using core::Named;

}  // namespace

SetUpChart::SetUpChart(daq::ModeInstruments& instruments, QWidget* parent,
                       graph::GraphWindow* caller)
    : QDialog(parent), instruments_(instruments), caller_(caller) {
  setObjectName(QStringLiteral("SetUpChart"));
  setWindowTitle(platform::FromCp1252(kCaption));
  setModal(true);
  // The order matters: Form_Load fills and reads the widgets that buildControls creates, so it has
  // to come last.
  buildControls();
  // On a small screen the whole window scrolls.
  platform::ScrollContentWithinScreen(this, platform::kTitleBarAndFrame);
  Form_Load();
}

// Covers an ending that went through neither OK nor reject. Both of those set settled_, so
// committed references are not overwritten here and a cancel does not restore twice.
SetUpChart::~SetUpChart() {
  Timer1->stop();
  if (!settled_) restoreGlobals();
}

// ----- Controls ----------------------------------------------------------------------------------

void SetUpChart::buildControls() {
  auto* column = new QVBoxLayout(this);
  auto* sets = new QHBoxLayout;
  // The signal sets are numbered from 1, and the same number indexes SetFrame, RunI0, TextI0 and
  // cRef. buildSet has to run before SetFrame[s] is placed in the layout.
  for (int s = 1; s <= 2; ++s) {
    buildSet(s);
    sets->addWidget(SetFrame[static_cast<std::size_t>(s)], 0, Qt::AlignTop);
  }
  column->addLayout(sets);

  auto* lower = new QHBoxLayout;
  fTimeBase = Named(new QGroupBox(QStringLiteral("Time Base"), this), "fTimeBase");
  auto* tb = new QGridLayout(fTimeBase);
  tb->addWidget(new QLabel(QStringLiteral("Sampling Period"), fTimeBase), 0, 0);
  tb->addWidget(new QLabel(QStringLiteral("Time Window (s)"), fTimeBase), 0, 1);
  tb->addWidget(new QLabel(QStringLiteral("Displayed Points"), fTimeBase), 0, 2);
  ComboPeriod = Named(new QComboBox(fTimeBase), "ComboPeriod");
  TextT1 = Named(new QLineEdit(fTimeBase), "TextT1");
  TextPts = Named(new QLineEdit(fTimeBase), "TextPts");
  TextT1->setMaxLength(7);
  TextPts->setMaxLength(4);
  tb->addWidget(ComboPeriod, 1, 0);
  tb->addWidget(TextT1, 1, 1);
  tb->addWidget(TextPts, 1, 2);
  // The filter sends key presses and focus changes of these two boxes to eventFilter, which
  // applies the typed value on Enter or when focus leaves.
  TextT1->installEventFilter(this);
  TextPts->installEventFilter(this);
  platform::InstallWholeNumberGuard(TextPts);
  lower->addWidget(fTimeBase, 1, Qt::AlignTop);

  Frame3D2 = Named(new QGroupBox(QStringLiteral("Record Time (d-h:m:s)"), this), "Frame3D2");
  auto* rt = new QHBoxLayout(Frame3D2);
  CheckUseRunTime = Named(new QCheckBox(QStringLiteral("&Active"), Frame3D2), "CheckUseRunTime");
  TextRunTime = Named(new QLineEdit(Frame3D2), "TextRunTime");
  // Eleven characters is exactly the length of 00-00:00:00, the longest form the box is sized for.
  TextRunTime->setMaxLength(11);
  platform::WideEnoughFor(*TextRunTime, QStringLiteral("00-00:00:00"));  // a whole duration
  rt->addWidget(CheckUseRunTime);
  rt->addWidget(TextRunTime);
  lower->addWidget(Frame3D2, 0, Qt::AlignTop);

  frameshutter =
      Named(new QGroupBox(QStringLiteral("Shutter Automatic mode"), this), "frameshutter");
  auto* sh = new QVBoxLayout(frameshutter);
  Comboshutter = Named(new QComboBox(frameshutter), "Comboshutter");
  sh->addWidget(Comboshutter);
  // Stays disabled unless Form_Load finds a ZEL-450 installed; only then does the combo get its
  // entries.
  frameshutter->setEnabled(false);
  lower->addWidget(frameshutter, 0, Qt::AlignTop);

  Frame1 = Named(new QGroupBox(QStringLiteral("Advanced settings"), this), "Frame1");
  auto* adv = new QVBoxLayout(Frame1);
  cTrigger = Named(new QCheckBox(QStringLiteral("&Trigger"), Frame1), "cTrigger");
  Checkpmx10 = Named(new QCheckBox(QStringLiteral("PM gain x 10"), Frame1), "Checkpmx10");
  Checkpmx10->hide();
  adv->addWidget(cTrigger);
  adv->addWidget(Checkpmx10);
  lower->addWidget(Frame1, 0, Qt::AlignTop);
  column->addLayout(lower);

  daq::BuildSetupButtons(*this, *column);

  // The clicked signal comes from user action, not from setChecked, so Form_Load has to call this
  // handler itself. The combo's currentIndexChanged also fires on changes made by code, hence the
  // blocker and periodReady_ during loading.
  connect(CheckUseRunTime, &QCheckBox::clicked, this, &SetUpChart::CheckUseRunTime_Click);
  connect(ComboPeriod, &QComboBox::currentIndexChanged, this, &SetUpChart::ComboPeriod_Click);
  // The buttons and the timer are dereferenced here, so they must exist by now; this keeps the
  // statement at the end of the build.
  liveSearch_ = new daq::LiveReferenceSearchControls(*this, *this, form_, *bOK, *bCancel, *Timer1);
}

void SetUpChart::buildSet(int s) {
  daq::BuildSignalSet(*this, s);
}

// ----- Load --------------------------------------------------------------------------------------

void SetUpChart::Form_Load() {
  // The settings to edit and the references and gain that Cancel puts back; the period list with
  // the saved period chosen, its change events quiet meanwhile.
  loading_ = true;
  loaded_ = gChartSettings;
  savedReferences_ = spectro::gChannelReferences;
  savedGainIndex_ = daq::gCdCalibration.GainIndex;
  periodReady_ = false;
  daq::ListControl periods;
  daq::FillComboFromList(periods, ChartPeriodListText(core::gEastAsianLocale != 0), -1,
                         std::monostate{});
  {
    // Adding the first item to an empty combo moves its index from -1 to 0 and emits a change.
    // Unblocked, that would run the period handler before timeBase_ has been filled.
    const QSignalBlocker quiet(ComboPeriod);
    for (const std::string& item : periods.Items) ComboPeriod->addItem(platform::FromCp1252(item));
    ComboPeriod->setCurrentIndex(ChartPeriodIndex(loaded_.Period));
  }
  periodReady_ = true;

  // Signal types, channel captions, reference and trigger boxes.
  form_ = daq::NewAcquisitionSetupForm();
  form_.Caption = kCaption;
  FillModeCombos(form_, loaded_.Mode1, loaded_.Mode2, loaded_.Reference1, loaded_.Reference2,
                 loaded_.Displaymode, loaded_.Displaymode2, loaded_.Trigger,
                 instruments_.installation(), instruments_.spectrometers().detectorSets());
  form_.Checkpmx10.Value = instruments_.spectrometers().pmGainX10() != 0;
  push();

  // The shutter of a ZEL-450.
  if (instruments_.installation().zel450) {
    const QSignalBlocker quiet(Comboshutter);
    Comboshutter->addItem(QStringLiteral("Always open"));
    Comboshutter->addItem(QStringLiteral("Open for measurement"));
    // A saved mode outside 0 to 1 falls back to entry 0; for example, 2 or -1 shows "Always open".
    Comboshutter->setCurrentIndex(
        gChartShutterMode >= 0 && gChartShutterMode <= 1 ? gChartShutterMode : 0);
    frameshutter->setEnabled(true);
  }

  // Has to be cleared before the two calls below, because ComboMode_Click returns at once while it
  // is set. Those calls fit the controls of each set to its loaded signal type.
  loading_ = false;
  ComboMode_Click(2);
  ComboMode_Click(1);

  // Time base and run time.
  timeBase_.PeriodIndex = ComboPeriod->currentIndex();
  // Only the period index and the number of points are seeded. The window text is not loaded from
  // the settings; pushTimeBase shows whatever ChartPeriodChosen leaves in timeBase_.
  timeBase_.Points = std::to_string(loaded_.Points);
  ChartPeriodChosen(timeBase_);
  pushTimeBase();
  CheckUseRunTime->setChecked(loaded_.UseRunTime != 0);
  TextRunTime->setText(platform::FromCp1252(daq::SecondsToDuration(loaded_.RunTime)));
  CheckUseRunTime_Click();

  pull();
  // Bounds the stored count before it goes along with the channel array: -1 becomes 0, and
  // anything above kChartMaxInputs is cut to that limit.
  const std::int16_t count = std::clamp<std::int16_t>(loaded_.ChCount, 0, kChartMaxInputs);
  ShowSelectedChannels(form_, loaded_.Ch, count, instruments_.installation());
  push();

  core::SetWindowTopmost(true, this);
  // As large as what the signal types show, not what they hid.
  platform::SettleLayouts(*this);
  adjustSize();
}

// ----- State of the controls ---------------------------------------------------------------------

void SetUpChart::pull() {
  // Handlers call this before changing form_. Without it, the following push would write old
  // values over what the user has just entered.
  daq::ReadSetupFormState(*this, form_);
}

void SetUpChart::push() {
  daq::ShowSetupFormState(form_, *this);
}

void SetUpChart::pullTimeBase() {
  timeBase_.PeriodIndex = ComboPeriod->currentIndex();
  timeBase_.Points = platform::ToCp1252(TextPts->text());
  timeBase_.Window = platform::ToCp1252(TextT1->text());
}

// Writes back the two texts only. The period combo is input alone, so showing a result cannot
// trigger its change handler again.
void SetUpChart::pushTimeBase() {
  TextPts->setText(platform::FromCp1252(timeBase_.Points));
  TextT1->setText(platform::FromCp1252(timeBase_.Window));
}

std::int16_t SetUpChart::modeOf(int s) const {
  // With no entry selected, the set counts as fluorescence, so callers always get a usable mode.
  return form_.ComboMode[static_cast<std::size_t>(s)].selectedData().value_or(
      daq::kSignalFluorescence);
}

void SetUpChart::restoreGlobals() {
  spectro::gChannelReferences = savedReferences_;
  daq::gCdCalibration.GainIndex = savedGainIndex_;
}

// ----- Signal types, channel and reference boxes -------------------------------------------------

void SetUpChart::ComboMode_Click(int Index) {
  if (loading_ || Index < 1 || Index > 2) return;
  pull();
  ShowSignalTypeControls(static_cast<std::int16_t>(Index), form_, instruments_.installation(),
                         instruments_.spectrometers().detectorSets());
  push();
  // As large as what the signal type shows: no empty band where its controls were.
  platform::SettleLayouts(*this);
  adjustSize();
}

// Entries 1 and 2 go with set 1, entries 3 and 4 with set 2. A change to the first of a pair may
// be copied to the second: with the reference of set 2 ticked, Index 3 gives CN[4] the value of
// CN[3]. A change to entry 2 or 4 copies nothing.
void SetUpChart::CN_Click(int Index) {
  pull();
  const std::int16_t m1 = modeOf(1);
  const std::int16_t m2 = modeOf(2);
  auto copies = [](bool ref, std::int16_t mode) {
    return ref || mode == daq::kSignalCD || mode == daq::kSignalAnisotropy;
  };
  // The J-810's CD reads its first box alone (its second is the fluorescence input).
  const bool cdOnFirstBox = m1 == daq::kSignalCD && instruments_.installation().j810;
  if (Index == 1 && !cdOnFirstBox && copies(form_.cRef[1].Value, m1)) {
    form_.CN[2].Value = form_.CN[1].Value;
  }
  if (Index == 3 && copies(form_.cRef[2].Value, m2)) form_.CN[4].Value = form_.CN[3].Value;
  push();
}

void SetUpChart::cRef_Click(int Index) {
  if (Index < 1 || Index > 2) return;
  pull();
  const auto s = static_cast<std::size_t>(Index);
  // The pair for a set is found as 2s-1 and 2s: set 1 uses entries 1 and 2, set 2 uses entries 3
  // and 4.
  UpdateReferenceControls(form_.cRef[s].Value, form_.ComboMode[s], form_.CN[2 * s - 1],
                          form_.CN[2 * s], form_.I0Frame[s], instruments_.installation());
  push();
}

void SetUpChart::CheckUseRunTime_Click() {
  // Only enables or disables the box. Its text is kept, and bOK_Click passes it on along with the
  // check state even when the option is off.
  TextRunTime->setEnabled(CheckUseRunTime->isChecked());
}

// ----- Time base ---------------------------------------------------------------------------------

void SetUpChart::ComboPeriod_Click() {
  if (!periodReady_) return;
  pullTimeBase();
  ChartPeriodChosen(timeBase_);
  pushTimeBase();
}

void SetUpChart::ApplyDisplayedPoints() {
  pullTimeBase();
  // The namespace qualifier is required: inside the class, the plain name finds the member
  // function, which hides the free one.
  chart::ApplyDisplayedPoints(timeBase_);
  pushTimeBase();
}

// Returns false when the window is refused, which bOK_Click uses to stay open. The boxes are
// refreshed before the message appears, so they already show the resulting state behind it.
bool SetUpChart::ApplyTimeWindow() {
  pullTimeBase();
  const std::optional<std::string> refusal = chart::ApplyTimeWindow(timeBase_);
  pushTimeBase();
  if (refusal)
    platform::MsgBox(*refusal, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     platform::ToCp1252(windowTitle()));
  return !refusal;
}

bool SetUpChart::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (!box) return QDialog::eventFilter(watched, event);
  const bool points = box == TextPts;
  const bool window = box == TextT1;
  const bool reference = box == TextI0[1] || box == TextI0[2];

  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (points || window) {
      if (daq::IsEnterKey(key)) {
        if (points) {
          ApplyDisplayedPoints();
        } else {
          ApplyTimeWindow();
        }
        // Consumes Enter once the value is applied. Passed on, it could reach the dialog and press
        // its default button.
        return true;
      }
      // The result decides whether the key is swallowed: true keeps it from the box, false lets it
      // be typed. The second argument tells the time window box from the points box.
      return daq::RefuseTimeBaseKey(key, window);
    }
    if (reference) return daq::RefuseReferenceKey(key);
  } else if (event->type() == QEvent::FocusOut &&
             daq::FocusLeftBox(static_cast<QFocusEvent*>(event))) {
    // A refusal is ignored here beyond its message, and the event still goes on, because the line
    // edit has to process its own loss of focus.
    if (points) ApplyDisplayedPoints();
    if (window) ApplyTimeWindow();
  }
  return QDialog::eventFilter(watched, event);
}

// ----- Live reference search ---------------------------------------------------------------------

void SetUpChart::RunI0_Click(int Index) {
  liveSearch_->press(Index, daq::LiveReferenceSearch::Kind::V0);
}

void SetUpChart::RunG_Click(int Index) {
  liveSearch_->press(Index, daq::LiveReferenceSearch::Kind::G);
}

void SetUpChart::Timer1_Timer() {
  // The display modes come from loaded_, the settings as they were when the dialog opened, while
  // the installation and detector sets are asked for afresh on each tick.
  liveSearch_->tick(instruments_.board().analogInputPoint(), loaded_.Displaymode,
                    loaded_.Displaymode2, instruments_.installation(),
                    instruments_.spectrometers().detectorSets());
}

// ----- OK, Cancel and closing --------------------------------------------------------------------

void SetUpChart::bOK_Click() {
  // While a box still has focus, as when OK is triggered from the keyboard, no focus loss has
  // applied its text yet. A refused time window stops here with the dialog open.
  if (TextPts->hasFocus()) ApplyDisplayedPoints();
  if (TextT1->hasFocus() && !ApplyTimeWindow()) return;
  pull();
  pullTimeBase();

  ChartSetupInputs in;
  in.TimeBase = timeBase_;
  in.UseRunTime = CheckUseRunTime->isChecked();
  in.RunTime = platform::ToCp1252(TextRunTime->text());
  in.Trigger = cTrigger->isChecked();
  const core::Installation installed = instruments_.installation();
  spectro::SpectrometerServices& detectors = instruments_.spectrometers();
  // Up to this point the handler has written none of the settings globals, so a refusal or a
  // missing commit returns to the dialog with nothing to undo.
  const ChartSetupResult result =
      BuildChartSetup(form_, in, installed, detectors.detectorSets(), spectro::gChannelReferences,
                      daq::gCdCalibration.GainIndex);
  if (result.Refusal) {
    platform::MsgBox(*result.Refusal, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     kCaption);
    return;
  }
  if (!result.Commit) return;  // no channel: already said

  // Everything passed: the set-up, the references and the range take effect together.
  const ChartSetupCommit& c = *result.Commit;
  gChartSettings = c.Settings;
  spectro::gChannelReferences = c.References;
  daq::gCdCalibration.GainIndex = c.GainIndex;
  if (c.ResetEtalonnage) daq::gCdCalibration.Etalonnage = 1.0;
  daq::gOffset10V = core::kFalse;
  if (installed.zel250) daq::gZel250Settings.Offset10VChart = 0;
  // Set as soon as the globals hold the new values; otherwise the destructor would put the old
  // references and gain back over them.
  settled_ = true;
  Timer1->stop();

  // The cast gives null both for no caller and for a graph window of another kind, and the call is
  // then skipped. It comes after the settings are stored, so the new ones are already in place.
  if (auto* window = dynamic_cast<graph::AcquisitionWindow*>(caller_)) window->InitDMA(0);
  if (spectro::gZel250Connected) {
    spectro::UpdateWaveLengths(instruments_.spectrometers());
    daq::ApplyAdaptorSettings(instruments_.detectorAdaptor(), graph::kChartWindow, 1, 0);
  }
  if (installed.zel450) {
    detectors.pmGainX10() = Checkpmx10->isChecked() ? core::kTrue : core::kFalse;
    std::int16_t derive = core::kTrue;
    std::int16_t f2 = 0, f3 = 0, f4 = 0, f5 = 0, f6 = 0, f7 = 0;
    detectors.ApplyDetectorSettings(graph::kChartWindow, derive, f2, f3, f4, f5, f6, f7);
    // An empty selection has index -1 and is stored as 0. Mode 0 opens the shutter now, while mode
    // 1 leaves it closed when the dialog ends.
    gChartShutterMode = static_cast<std::int16_t>(std::max(0, Comboshutter->currentIndex()));
    if (gChartShutterMode == 0) {
      std::int16_t wait = core::kFalse;
      detectors.OpenZel450Shutter(wait);
    } else {
      detectors.CloseZel450Shutter();
    }
  } else {
    // Without a ZEL-450 the stored mode is reset, so an earlier 1 does not persist.
    gChartShutterMode = 0;
  }
  if (daq::gVoltmeterActive) daq::active_VM(instruments_.installation(), graph::kChartWindow);
  accept();
}

void SetUpChart::bCancel_Click() {
  // Goes through the override below, as Escape and the window's close button do in a QDialog, so
  // each of these gets the same check and restore.
  reject();
}

bool SetUpChart::Form_QueryUnload() {
  for (int s = 1; s <= 2; ++s) {
    // A running search is recognised by the button's caption rather than by a flag, so the caption
    // must match kLiveSearchStop exactly for the close to be held back.
    if (RunI0[static_cast<std::size_t>(s)]->text() == QLatin1String(daq::kLiveSearchStop)) {
      platform::MsgBox("You must stop V0 acquisition before closing window",
                       platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, kCaption);
      return false;
    }
  }
  return true;
}

void SetUpChart::reject() {
  // Returning without calling QDialog::reject is what keeps the dialog open. Otherwise the timer
  // is stopped first, so that no tick follows the restore.
  if (!Form_QueryUnload()) return;
  Timer1->stop();
  restoreGlobals();
  settled_ = true;
  QDialog::reject();
}

void ShowSetUpChart(graph::GraphWindow& caller, daq::ModeInstruments& instruments) {
  // The dialog lives on the stack and exec blocks until it closes. The result code is not needed,
  // since OK has already stored the settings itself.
  SetUpChart dialog(instruments, graph::MainWindow(), &caller);
  dialog.exec();
}

}  // namespace chart
