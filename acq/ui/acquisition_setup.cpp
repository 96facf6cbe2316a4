/*
 * Runs the modal acquisition set-up dialog on a working copy of the settings. Form_Load fills
 * work_, rows_ and form_ from the current set-up; after that the handlers for signal types,
 * channels and time-base rows pull the controls into that state, let a shared function or rule
 * change it and push the result back. bOK_Click checks everything before it writes the globals and
 * sets up the calling window and the instruments. Cancelling, or destroying the dialog unsettled,
 * puts back the channel references and the gain index saved at load.
 */
#include "acq/ui/acquisition_setup.h"

#include <QApplication>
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
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "acq/daq_names.h"
#include "acq/kinetics_source.h"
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
#include "titrator/titrator_state.h"

namespace acq {
namespace {

constexpr const char* kCaption = " Data Acquisition Setup";
// Below the scrolling content: the button row, the margins, the frame and the title bar.
constexpr int kButtonsAndFrameHeight = 110;

using core::Named;

QString latin(const char* text) {
  return platform::FromCp1252(text);
}

}  // namespace

SetUp3::SetUp3(KineticsInstruments& instruments, QWidget* parent, graph::GraphWindow* caller)
    : QDialog(parent), instruments_(instruments), caller_(caller) {
  setObjectName(QStringLiteral("SetUp3"));
  setWindowTitle(latin(kCaption));
  setModal(true);
  buildControls();
  Form_Load();
}

SetUp3::~SetUp3() {
  Timer1->stop();
  // A dialog that goes away without OK or Cancel (its parent closing) leaves nothing changed
  // either.
  if (!settled_) restoreGlobals();
}

// ----- Controls ----------------------------------------------------------------------------------

void SetUp3::buildControls() {
  // The sets and the time base scroll when the screen is too small for them (a large font); the
  // buttons stay in view under them.
  auto* outer = new QVBoxLayout(this);
  auto* content = new QWidget(this);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  auto* sets = new QHBoxLayout;
  for (int s = 1; s <= 2; ++s) {
    buildSet(s);
    sets->addWidget(SetFrame[s], 0, Qt::AlignTop);
  }
  column->addLayout(sets);

  auto* lower = new QHBoxLayout;
  adsettings = Named(new QGroupBox(QStringLiteral("Advanced settings"), this), "adsettings");
  auto* advanced = new QVBoxLayout(adsettings);
  Checktitmode =
      Named(new QCheckBox(QStringLiteral("Titration automatic mode"), adsettings), "Checktitmode");
  Checkpmx10 = Named(new QCheckBox(QStringLiteral("PM gain x 10"), adsettings), "Checkpmx10");
  cTrigger = Named(new QCheckBox(QStringLiteral("&Trigger"), adsettings), "cTrigger");
  Checkpmx10->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{Checktitmode, Checkpmx10, cTrigger}) {
    advanced->addWidget(w);
  }
  advanced->addStretch(1);
  buildTimeBase();
  lower->addWidget(FrameTimeBase, 1, Qt::AlignTop);
  lower->addWidget(adsettings, 0, Qt::AlignTop);
  column->addLayout(lower);
  column->addStretch(1);

  scroll_ = platform::ScrollWithinScreen(content, kButtonsAndFrameHeight);
  outer->addWidget(scroll_);
  acq::BuildSetupButtons(*this, *outer);

  // clicked comes from the user, not from setChecked. Form_Load can therefore tick these boxes
  // without running the handlers, but has to apply their effect itself, such as disabling the
  // time-base frame.
  connect(cTrigger, &QCheckBox::clicked, this, &SetUp3::cTrigger_Click);
  connect(Checktitmode, &QCheckBox::clicked, this, &SetUp3::Checktitmode_Click);
  // The live search takes references to the buttons and the timer, so it is created after
  // BuildSetupButtons.
  liveSearch_ = new LiveReferenceSearchControls(*this, *this, form_, *bOK, *bCancel, *Timer1);
}

void SetUp3::buildSet(int s) {
  acq::BuildSignalSet(*this, s);
}

// The count options take the first grid line and the headings the next, so time base i sits on
// line i + 1. Index 0 of the control arrays stays unused.
void SetUp3::buildTimeBase() {
  FrameTimeBase = Named(new QGroupBox(QStringLiteral("Time Base"), this), "FrameTimeBase");
  auto* grid = new QGridLayout(FrameTimeBase);
  auto* counts = new QHBoxLayout;
  for (int n = 1; n <= kScopeMaxTimeBases; ++n) {
    auto* option = Named(new QRadioButton(QString::number(n), FrameTimeBase),
                         SetupWidgetIndexed("SamplingPeriodOpt", n));
    SamplingPeriodOpt[static_cast<std::size_t>(n)] = option;
    counts->addWidget(option);
    connect(option, &QRadioButton::clicked, this, [this, n] { SamplingPeriodOpt_Click(n); });
  }
  counts->addStretch(1);
  grid->addLayout(counts, 0, 0, 1, 4);
  LabelFirst = Named(new QLabel(QStringLiteral("Sampling Period"), FrameTimeBase), "LabelFirst");
  Label2 = Named(new QLabel(QStringLiteral("Start time (s)"), FrameTimeBase), "Label2");
  Label3 = Named(new QLabel(QStringLiteral("End Time (s)"), FrameTimeBase), "Label3");
  Label4 = Named(new QLabel(QStringLiteral("Number of Points"), FrameTimeBase), "Label4");
  grid->addWidget(LabelFirst, 1, 0);
  grid->addWidget(Label2, 1, 1);
  grid->addWidget(Label3, 1, 2);
  grid->addWidget(Label4, 1, 3);
  for (int i = 1; i <= kScopeMaxTimeBases; ++i) {
    const auto k = static_cast<std::size_t>(i);
    ComboPeriod[k] = Named(new QComboBox(FrameTimeBase), SetupWidgetIndexed("ComboPeriod", i));
    LabelT0[k] = Named(new QLabel(FrameTimeBase), SetupWidgetIndexed("LabelT0", i));
    TextT1[k] = Named(new QLineEdit(FrameTimeBase), SetupWidgetIndexed("TextT1", i));
    TextPts[k] = Named(new QLineEdit(FrameTimeBase), SetupWidgetIndexed("TextPts", i));
    grid->addWidget(ComboPeriod[k], i + 1, 0);
    grid->addWidget(LabelT0[k], i + 1, 1);
    grid->addWidget(TextT1[k], i + 1, 2);
    grid->addWidget(TextPts[k], i + 1, 3);
    TextT1[k]->installEventFilter(this);
    TextPts[k]->installEventFilter(this);
    platform::InstallWholeNumberGuard(TextPts[k]);
    // Unlike clicked, currentIndexChanged also fires when code changes the index. Code that fills
    // or selects in these lists has to block signals first, as Form_Load and pushRows do.
    connect(ComboPeriod[k], &QComboBox::currentIndexChanged, this,
            [this, i] { ComboPeriod_Click(i); });
  }
}

// ----- Load --------------------------------------------------------------------------------------

void SetUp3::Form_Load() {
  // While this is set ComboMode_Click returns at once, so filling the mode lists cannot pull
  // half-filled controls into form_.
  loading_ = true;
  work_ = gScopeSettings;
  // These two globals are kept so that restoreGlobals can put them back. gScopeSettings needs no
  // such copy: the dialog edits work_ and stores it only on OK.
  savedReferences_ = spectro::gChannelReferences;
  savedGainIndex_ = gCdCalibration.GainIndex;

  // The period lists, the rows and the count option.
  ListControl periods;
  FillComboFromList(periods, SamplingPeriodListText(core::gEastAsianLocale != 0), -1,
                    std::monostate{});
  for (int i = 1; i <= kScopeMaxTimeBases; ++i) {
    QComboBox* combo = ComboPeriod[static_cast<std::size_t>(i)];
    // The first item added to an empty list becomes current, which would otherwise signal a change
    // of period.
    const QSignalBlocker quiet(combo);
    for (const std::string& item : periods.Items) combo->addItem(platform::FromCp1252(item));
  }
  // The rows come after the lists because pushRows selects a period by its index, which an empty
  // list would not take.
  LoadTimeBaseRows(rows_, work_);
  pushRows();

  form_ = NewAcquisitionSetupForm();
  form_.Caption = kCaption;
  FillModeCombos(form_, work_.Mode1, work_.Mode2, work_.Reference1, work_.Reference2,
                 work_.Displaymode, work_.Displaymode2, work_.Trigger, instruments_.installation(),
                 instruments_.spectrometers().detectorSets());
  form_.Checkpmx10.Value = instruments_.spectrometers().pmGainX10() != 0;
  push();

  // The J-810 on its serial link samples at one period.
  if (instruments_.installation().j810Serial()) {
    for (int n = 1; n <= kScopeMaxTimeBases; ++n) {
      SamplingPeriodOpt[static_cast<std::size_t>(n)]->setEnabled(false);
    }
  }
  if (!titrator::gTitratorMode) {
    Checktitmode->setEnabled(false);
  } else if (work_.TitrationMode) {
    Checktitmode->setChecked(true);
    FrameTimeBase->setEnabled(false);
  }

  // The signal-type controls of set 2, then set 1.
  loading_ = false;
  // Each call pulls and pushes form_, so it needs the controls filled by the push above and
  // loading_ cleared.
  ComboMode_Click(2);
  ComboMode_Click(1);

  pull();
  // Comes after both signal types have been handled, so the channels taken from work_ are not
  // changed again by them.
  ShowSelectedChannels(form_, work_.Ch, work_.ChCount, instruments_.installation());
  push();

  core::SetWindowTopmost(true, this);
  fitHeight();
}

// ----- State of the controls ---------------------------------------------------------------------

void SetUp3::pull() {
  // form_ goes stale as soon as the user touches a control. A handler has to pull before it
  // changes form_, or its push would overwrite the newer entries.
  ReadSetupFormState(*this, form_);
}

void SetUp3::push() {
  ShowSetupFormState(form_, *this);
}

void SetUp3::pullRows() {
  for (int i = 1; i <= kScopeMaxTimeBases; ++i) {
    const auto k = static_cast<std::size_t>(i);
    TimeBaseRow& row = rows_.Row[k];
    // The start time is only a label and the row count changes through SamplingPeriodOpt_Click, so
    // just the period, end and points are read back.
    row.PeriodIndex = ComboPeriod[k]->currentIndex();
    row.End = platform::ToCp1252(TextT1[k]->text());
    row.Points = platform::ToCp1252(TextPts[k]->text());
  }
}

void SetUp3::pushRows() {
  for (int i = 1; i <= kScopeMaxTimeBases; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const TimeBaseRow& row = rows_.Row[k];
    {
      // Without the block, setting the index would run ComboPeriod_Click in the middle of the
      // update and pull half-written rows back.
      const QSignalBlocker quiet(ComboPeriod[k]);
      ComboPeriod[k]->setCurrentIndex(row.PeriodIndex);
    }
    LabelT0[k]->setText(platform::FromCp1252(row.Start));
    TextT1[k]->setText(platform::FromCp1252(row.End));
    TextPts[k]->setText(platform::FromCp1252(row.Points));
    for (QWidget* w :
         std::initializer_list<QWidget*>{ComboPeriod[k], LabelT0[k], TextT1[k], TextPts[k]}) {
      w->setHidden(!row.Visible);
    }
  }
  QRadioButton* option = SamplingPeriodOpt[static_cast<std::size_t>(rows_.Count)];
  const QSignalBlocker quiet(option);
  option->setChecked(true);
}

void SetUp3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  fitHeight();
}

// The time-base frame grows with its rows, and the dialog with it.
void SetUp3::fitHeight() {
  // Three rows give 3 * 360 + 1140 = 2220 twips, or 148 pixels at 96 dpi.
  FrameTimeBase->setMinimumHeight(platform::TwipsToPixels(rows_.Count * 360 + 1140));
  // The scrolling content changed its size: the layouts take the controls just shown or hidden
  // at once, the sets' own first, and the dialog's layout asks the content again.
  platform::SettleLayouts(*this);
  if (scroll_) scroll_->updateGeometry();
  // Its own size, within the screen (the scroll area sees to that): adjustSize would also cap it
  // at two thirds of the screen and keep a height the rows no longer need, an empty band.
  layout()->activate();
  resize(sizeHint());
}

std::int16_t SetUp3::modeOf(int s) const {
  // Reads form_, not the combo box, so callers pull first. With nothing selected the set counts as
  // fluorescence.
  return form_.ComboMode[static_cast<std::size_t>(s)].selectedData().value_or(kSignalFluorescence);
}

std::string SetUp3::caption() const {
  return kCaption;
}

// Called by reject and by the destructor. settled_ keeps the destructor from running it after OK,
// where it would undo the committed values.
void SetUp3::restoreGlobals() {
  spectro::gChannelReferences = savedReferences_;
  gCdCalibration.GainIndex = savedGainIndex_;
}

// ----- Signal types, channel and reference boxes -------------------------------------------------

void SetUp3::ComboMode_Click(int Index) {
  if (loading_ || Index < 1 || Index > 2) return;
  pull();
  ShowSignalTypeControls(static_cast<std::int16_t>(Index), form_, instruments_.installation(),
                         instruments_.spectrometers().detectorSets());
  push();
  fitHeight();
}

// Boxes 1 and 2 belong to set 1, boxes 3 and 4 to set 2. Clicking the first box of a set copies
// its state, ticked or not, to the second when the set has a reference or one of the signal types
// tested below. A click on box 2 or 4 is not copied to another box.
void SetUp3::CN_Click(int Index) {
  pull();
  const std::int16_t m1 = modeOf(1);
  const std::int16_t m2 = modeOf(2);
  // The J-810's CD reads its first box alone (its second is the fluorescence input).
  const bool cdOnFirstBox = m1 == kSignalCD && instruments_.installation().j810;
  if (Index == 1 && !cdOnFirstBox &&
      (form_.cRef[1].Value || m1 == kSignalCD || m1 == kSignalLD || m1 == kSignalAnisotropy)) {
    form_.CN[2].Value = form_.CN[1].Value;
  }
  if (Index == 3 && (form_.cRef[2].Value || m2 == kSignalCD || m2 == kSignalAnisotropy)) {
    form_.CN[4].Value = form_.CN[3].Value;
  }
  push();
}

void SetUp3::cRef_Click(int Index) {
  if (Index < 1 || Index > 2) return;
  pull();
  const auto s = static_cast<std::size_t>(Index);
  // Set s owns boxes 2 * s - 1 and 2 * s: for set 2 these are CN[3] and CN[4].
  UpdateReferenceControls(form_.cRef[s].Value, form_.ComboMode[s], form_.CN[2 * s - 1],
                          form_.CN[2 * s], form_.I0Frame[s], instruments_.installation());
  push();
}

void SetUp3::cTrigger_Click() {
  work_.Trigger = cTrigger->isChecked() ? core::kTrue : core::kFalse;
}

void SetUp3::Checktitmode_Click() {
  FrameTimeBase->setEnabled(!Checktitmode->isChecked());
}

// ----- Time-base rows ----------------------------------------------------------------------------

void SetUp3::ComboPeriod_Click(int Index) {
  // A change of index before the rows are ready is not a choice by the user, and pulling then
  // would read unfilled boxes.
  if (!rows_.RowsReady) return;
  pullRows();
  PeriodClick(rows_, work_, Index);
  pushRows();
}

void SetUp3::SamplingPeriodOpt_Click(int Index) {
  pullRows();
  CountOptionClick(rows_, work_, static_cast<std::int16_t>(Index));
  pushRows();
  fitHeight();
}

void SetUp3::CheckPointsEntry(int Index) {
  pullRows();
  // The acq:: prefix is needed: inside the class the plain name finds this method, which hides the
  // free function.
  acq::CheckPointsEntry(rows_, work_, Index);
  pushRows();
}

bool SetUp3::EndTimeToPoints(int Index) {
  pullRows();
  const std::optional<std::string> refusal = acq::EndTimeToPoints(rows_, work_, Index);
  // The rows go back to the controls before the message, so the boxes are up to date while the
  // user reads it. The false result keeps bOK_Click from closing the dialog.
  pushRows();
  if (refusal)
    platform::MsgBox(*refusal, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     platform::ToCp1252(windowTitle()));
  return !refusal;
}

bool SetUp3::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (!box) return QDialog::eventFilter(watched, event);
  int pointsRow = 0;
  int endRow = 0;
  for (int i = 1; i <= kScopeMaxTimeBases; ++i) {
    if (box == TextPts[static_cast<std::size_t>(i)]) pointsRow = i;
    if (box == TextT1[static_cast<std::size_t>(i)]) endRow = i;
  }
  const bool referenceBox = box == TextI0[1] || box == TextI0[2];

  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (pointsRow || endRow) {
      if (IsEnterKey(key)) {
        if (pointsRow) {
          CheckPointsEntry(pointsRow);
        } else {
          EndTimeToPoints(endRow);
        }
        // Enter is used up here; passed on, it could reach QDialog and press the default button.
        return true;
      }
      return RefuseTimeBaseKey(key, endRow != 0);
    }
    if (referenceBox) return RefuseReferenceKey(key);
  } else if (event->type() == QEvent::FocusOut && FocusLeftBox(static_cast<QFocusEvent*>(event))) {
    // The event still goes on to the base class, so the box handles its own loss of focus. The
    // result of EndTimeToPoints is ignored because a refusal has already been shown.
    if (pointsRow) CheckPointsEntry(pointsRow);
    if (endRow) EndTimeToPoints(endRow);
  }
  return QDialog::eventFilter(watched, event);
}

// ----- Live reference search ---------------------------------------------------------------------

void SetUp3::RunI0_Click(int Index) {
  // RunI0_Click, RunG_Click and the timer all work on the one liveSearch_; the kind passed here
  // tells the two buttons apart.
  liveSearch_->press(Index, LiveReferenceSearch::Kind::V0);
}

void SetUp3::RunG_Click(int Index) {
  liveSearch_->press(Index, LiveReferenceSearch::Kind::G);
}

void SetUp3::Timer1_Timer() {
  liveSearch_->tick(instruments_.board().analogInputPoint(), work_.Displaymode,
                    work_.Displaymode2, instruments_.installation(),
                    instruments_.spectrometers().detectorSets());
}

// ----- OK, Cancel and closing --------------------------------------------------------------------

void SetUp3::bOK_Click() {
  // What the box holding the focus was given counts, as when the focus leaves it.
  for (int i = 1; i <= kScopeMaxTimeBases; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // A button can be pressed without taking the focus, by a shortcut for instance, so no FocusOut
    // may have checked the box yet. A refused end time keeps the dialog open.
    if (TextPts[k]->hasFocus()) CheckPointsEntry(i);
    if (TextT1[k]->hasFocus() && !EndTimeToPoints(i)) return;
  }
  pullRows();
  // A row whose points were never checked (typed, then OK) is brought into range as leaving the
  // box would.
  for (int i = 1; i <= rows_.Count; ++i) {
    // Only rows up to Count are checked, and values equal to kMinRowPoints or kMaxRowPoints pass.
    // The corrected rows are pushed back so that the boxes show what will be used.
    const std::int32_t n = RowPointsValue(rows_.Row[static_cast<std::size_t>(i)].Points);
    if (n < kMinRowPoints || n > kMaxRowPoints) {
      acq::CheckPointsEntry(rows_, work_, i);
      pushRows();
    }
  }
  pull();

  spectro::SpectrometerServices& detectors = instruments_.spectrometers();
  // The answer is a refusal, a commit, or neither. This method has assigned no global up to here,
  // so the two returns below leave the dialog open with the stored set-up as it was.
  const SetupOkResult result =
      BuildSetupFromForm(form_, rows_, work_, Checktitmode->isChecked(),
                         instruments_.installation(), detectors.detectorSets());
  if (result.Refusal) {
    const SetupRefusal& r = *result.Refusal;
    platform::MsgBox(r.Text, platform::MsgButtons::Ok,
                     r.Warning ? platform::MsgIcon::Exclamation : platform::MsgIcon::None,
                     r.Warning ? caption() : std::string());
    return;
  }
  if (!result.Commit) return;  // no channel: already said

  // Everything passed: the set-up, the references and the range take effect together.
  const SetupCommit& c = *result.Commit;
  work_ = c.Settings;
  // Stored before InitDMA is called, so that whatever the calling window reads from it while
  // preparing is already new.
  gScopeSettings = work_;
  spectro::gChannelReferences = c.References;
  gCdCalibration.GainIndex = c.GainIndex;
  gOffset10V = 0;
  // Set before the window and the instruments are called, so the destructor does not restore the
  // old values over the committed ones.
  settled_ = true;

  // The calling window prepares its acquisition again.
  if (auto* window = dynamic_cast<graph::AcquisitionWindow*>(caller_)) window->InitDMA(0);
  if (spectro::gZel250Connected) {
    spectro::UpdateWaveLengths(instruments_.spectrometers());
    // The adaptor's kinetics configuration, its high voltage left as it is.
    std::int16_t configure = 1, unused = 0, writeHV = 0, unused2 = 0;
    instruments_.detectorAdaptor().ApplyAdaptorSettings(graph::kKineticsWindow, configure, unused,
                                                        writeHV, unused2);
  }
  if (instruments_.installation().zel450) {
    // The gain choice is stored first, so the two Apply calls below find the new value.
    detectors.pmGainX10() = Checkpmx10->isChecked() ? core::kTrue : core::kFalse;
    std::int16_t derive = core::kTrue;
    std::int16_t f2 = 0, f3 = 0, f4 = 0, f5 = 0, f6 = 0, f7 = 0;
    detectors.ApplyDetectorSettings(graph::kKineticsWindow, derive, f2, f3, f4, f5, f6, f7);
    // The filter code follows the first row's period alone, however many rows are in use.
    detectors.ApplyDetectorGain(spectro::GetFilterCode(work_.Period[1]));
  }
  if (gVoltmeterActive) active_VM(instruments_.installation(), graph::kKineticsWindow);
  Timer1->stop();
  accept();
}

void SetUp3::bCancel_Click() {
  reject();
}

bool SetUp3::Form_QueryUnload() {
  for (int s = 1; s <= 2; ++s) {
    // The button's text is the test for a running search, so a change to how that text is set must
    // keep this comparison working.
    if (RunI0[static_cast<std::size_t>(s)]->text() == QLatin1String(kLiveSearchStop)) {
      platform::MsgBox("You must stop acquisition before closing window", platform::MsgButtons::Ok,
                       platform::MsgIcon::Exclamation, caption());
      return false;
    }
  }
  return true;
}

void SetUp3::reject() {
  // Qt also brings Escape and the title bar's close button here. Returning without calling the
  // base class keeps the dialog open.
  if (!Form_QueryUnload()) return;
  Timer1->stop();
  restoreGlobals();
  // Keeps the destructor from restoring the globals a second time.
  settled_ = true;
  QDialog::reject();
}

void ShowSetUp3(graph::GraphWindow& caller, KineticsInstruments& instruments) {
  QWidget* parent = graph::MainWindow();
  // exec returns once the dialog has closed, and the destructor runs as this function ends. The
  // caller is kept as a plain pointer, so it has to outlive the dialog.
  SetUp3 dialog(instruments, parent, &caller);
  dialog.exec();
}

}  // namespace acq
