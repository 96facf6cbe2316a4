// The kinetics window's side of its run (KineticsRun): Run and Stop, the run's state and its
// points on the controls, its messages, and the set-up.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "acq/daq_names.h"
#include "acq/setup_dialogs.h"
#include "acq/ui/kinetics_window.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/ui/dialog_helpers.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/ui/acquisition_lock.h"
#include "graph/main_controls.h"
#include "graph/ui/channel_readouts.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/slot_plots.h"
#include "graph/unsaved_data.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectrometer_services.h"
#include "ucn/ui/acquisition_end.h"

namespace acq {

namespace {

const QString kWaitingForTrigger = QStringLiteral("Waiting for Trigger");
const QString kRunning = QStringLiteral("Running");

std::string MainBoxText(graph::MainPanel box) {
  return platform::ToCp1252(graph::Controls().panelText(box));
}

void ActivateVoltmeter() {
  graph::CallMainWindow("graph::gMainWindowHooks.activateVoltmeter",
                        graph::gMainWindowHooks.activateVoltmeter);
}

}  // namespace

// ----- Wiring ------------------------------------------------------------------------------------

void Graph3::connectRun() {
  KineticsRun* run = Acquisition;
  connect(brun, &QPushButton::clicked, this, &Graph3::brun_Click);
  connect(bstopnow, &QPushButton::clicked, this, &Graph3::bstopnow_Click);
  connect(bstopend, &QPushButton::clicked, this, &Graph3::bstopend_Click);
  connect(cSingleShot, &QCheckBox::toggled, run, &KineticsRun::setSingleShot);
  connect(Checkautoavg, &QCheckBox::toggled, run, &KineticsRun::setAutoAdd);

  run->confirmDiscardUnsaved = [this] {
    data::PlotSet& set = state_.Plots;
    std::int16_t cancel = core::kFalse;
    confirmUnsavedCurves(cancel, graph::kNewRunAction, set.SlotOrder, set.PlotCount,
                         state_.DataSaved, set.ActiveSlot);
    return !cancel;
  };
  run->confirmRunAfterCut = [this] {
    return platform::MsgBox(kCutTitrationQuestion, platform::MsgButtons::YesNo,
                            platform::MsgIcon::Exclamation,
                            caption()) == platform::MsgResult::Yes;
  };
  connect(run, &KineticsRun::setUpAgain, this, [this] { InitDMA(1); });
  // The main window's voltmeter leaves the board to the run.
  connect(run, &KineticsRun::starting, this, &Graph3::showRunStarting);
  connect(run, &KineticsRun::started, this, &Graph3::showRunStarted);
  connect(run, &KineticsRun::stateChanged, this, &Graph3::showRunState);
  connect(run, &KineticsRun::ended, this, &Graph3::showRunEnded);
  connect(run, &KineticsRun::interrupted, this, [this] { EnableAverageControls(true, false); });
  connect(run, &KineticsRun::message, this, &Graph3::showRunMessage);
  connect(run, &KineticsRun::controllerStopDue, this, [this] {
    ucn::StopUcnAfterAcquisition(instruments_.shotController(), core::gAutorunOn);
  });

  // The points.
  connect(run, &KineticsRun::dataEvent, this,
          [this] { Acquisition->setLogY(CWGraph1->axisLog(graph::GraphWidget::kYAxis)); });
  connect(run, &KineticsRun::channelsRenamed, this, &Graph3::ShowChannelNames);
  connect(run, &KineticsRun::shotInProgress, this, &Graph3::showShotInProgress);
  connect(run, &KineticsRun::pointsReady, this, &Graph3::PlotAcquiredPoints);
  connect(run, &KineticsRun::readouts, this,
          [](const graph::ChannelReadoutTexts& texts) { graph::ShowChannelReadouts(texts); });

  // The end of a shot: the average controls, the averages and the autosaves.
  connect(run, &KineticsRun::shotEnded, this, [this](bool kept) {
    if (kept) EnableAverageControls(true, true);
  });
  connect(run, &KineticsRun::averageAdded, this, &Graph3::showAverageAdded);
  connect(run, &KineticsRun::autoSaveDue, this, [this](bool averages) {
    // The run has switched the overwrite question off meanwhile.
    if (averages) {
      SavePlusKinetics(true, false);
    } else {
      SavePlusKinetics(false, true);
    }
  });
}

// ----- Run ---------------------------------------------------------------------------------------

void Graph3::brun_Click() {
  // The run's comments store the wavelengths the main window's boxes show: a Run clicked while a
  // monochromator moves starts once the moves have ended, the boxes then on where it stands.
  // Not inside one of the window's questions about its work (a close, a new set-up, a save):
  // asked again once it is over, if the window stays.
  spectro::WhenMonochromatorsStill(
      instruments_.spectrometers().findings().motion(), questionHold(), [this] {
        if (!brun->isEnabled()) return;  // a run started meanwhile, by an earlier click
        KineticsRun::StartRequest request;
        request.ExcitationText = MainBoxText(graph::MainPanel::TextWave0);
        request.EmissionText = MainBoxText(graph::MainPanel::TextWave1);
        // A start that fails ends the run (ended): the window is back at rest, the voltmeter
        // with it.
        (void)Acquisition->start(request);
      });
}

void Graph3::showRunStarting() {
  // The start may wait on its instrument: Stop Now ends it, and a second Run is not offered.
  graph::CallMainWindow("graph::gMainWindowHooks.deactivateVoltmeter",
                        graph::gMainWindowHooks.deactivateVoltmeter);
  brun->setEnabled(false);
  bstopnow->setEnabled(true);
  bstopend->setEnabled(false);
}

void Graph3::showRunStarted() {
  SetKineticsRunState(core::kTrue);
  brun->setEnabled(false);
  bstopnow->setEnabled(true);
  bstopend->setEnabled(!Acquisition->singleShot());
  EnableAverageControls(false, false);
  if (averagesShown()) core::RunClickHandler(ShowHideAverage);
}

void Graph3::showRunState(KineticsRun::State state) {
  switch (state) {
    case KineticsRun::State::WaitingForTrigger:
      AcqState->setText(kWaitingForTrigger);
      break;
    case KineticsRun::State::Running:
      AcqState->setText(kRunning);
      break;
    case KineticsRun::State::Idle:
    case KineticsRun::State::Pending:
    case KineticsRun::State::ImpedanceSpectrum:
      AcqState->clear();
      break;
  }
}

void Graph3::showShotInProgress() {
  EnableAverageControls(false, false);
  EnableKineticsSaveMenus(false);
  if (averagesShown()) core::RunClickHandler(ShowHideAverage);
}

void Graph3::showRunMessage(const std::string& text, KineticsRun::MessageKind kind) {
  switch (kind) {
    case KineticsRun::MessageKind::Notice:
      platform::MsgBox(text, platform::MsgButtons::Ok);
      break;
    case KineticsRun::MessageKind::BoardFailure:
      platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Critical);
      break;
    case KineticsRun::MessageKind::Refusal:
      platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::None, " Error");
      break;
    case KineticsRun::MessageKind::NoSource:
      platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, " Error");
      break;
  }
}

// ----- Stop --------------------------------------------------------------------------------------

void Graph3::bstopnow_Click() {
  Acquisition->stopNow();
}

void Graph3::bstopend_Click() {
  Acquisition->stopAtEnd();
}

bool Graph3::IsAcqReady() {
  return Acquisition->IsAcqReady();
}

void Graph3::showRunEnded() {
  // The buttons back at rest.
  brun->setEnabled(true);
  bstopnow->setEnabled(false);
  bstopend->setEnabled(false);
  for (QPushButton* b : {brun, bstopnow, bstopend}) b->setDown(false);
  FalseText->setFocus();

  // Run state, save menus and Exit back.
  SetKineticsRunState(core::kFalse);
  EnableKineticsSaveMenus(true);
  Menus.mExit->setEnabled(true);

  // Averages of triggered shots can be shown and cleared again.
  if (Kinetics.AverageCount > 0 && Kinetics.ScopeCopy.Trigger) {
    AverageFrame->setEnabled(true);
    ShowHideAverage->setEnabled(true);
    ClearAverage->setEnabled(true);
  }
}

void Graph3::SetKineticsRunState(std::int16_t running) {
  const bool rest = running == 0;
  // The run keeps its own state (and the acquisition's busy flag): only the controls follow.
  LockAcquisitionControls(!rest, *this, instruments_.installation());
  graph::Controls().enableScaleButtons(rest, true, rest);
  cSingleShot->setEnabled(rest);
  // The voltmeter shows the acquisition channels again.
  if (rest) ActivateVoltmeter();
  graph::Controls().setButtonEnabled(graph::MainButton::SavePlus, rest);
}

// ----- Points ------------------------------------------------------------------------------------

void Graph3::PlotAcquiredPoints(std::int32_t first, std::int32_t last) {
  const data::PlotSet& set = state_.Plots;
  const ScopeSettings& s = Kinetics.ScopeCopy;
  for (int i = 1; i <= std::clamp<int>(s.ChannelCount, 0, kScopeMaxChannels); ++i) {
    const int c = s.Channels[static_cast<std::size_t>(i)];
    if (c < 1 || c > kScopeMaxChannels) continue;
    const data::DataSet& d = set.Slot[static_cast<std::size_t>(c)];
    const std::int32_t end = std::min<std::int32_t>(last - 1, d.PointCount);
    if (first < 1 || end < first) continue;
    graph::DrawSlotPlotRange(*CWGraph1, set, c, d.X, d.Y, first, end);
  }
}

// ----- Set-up ------------------------------------------------------------------------------------

void Graph3::bSetup() {
  // A Run put off behind a move waits for the dialog: its OK takes a new set-up, refused under a
  // run, and the Run then starts on what the user gave.
  QuestionAboutWork asking(*this);
  if (KineticsSourceKind(instruments_.installation()) == KineticsSource::Kind::Conductimeter) {
    gScopeSettings = Kinetics.ScopeCopy;
    platform::CallSeam("acq::gSetupDialogs.showCondSpectrum", gSetupDialogs.showCondSpectrum,
                       *this);
    Kinetics.ScopeCopy = gScopeSettings;
    return;
  }
  std::int16_t busy = instruments_.acquisitionRight().held() ? core::kTrue : core::kFalse;
  std::int16_t other = 0;
  if (!IsBoardFree(busy, other)) return;
  gScopeSettings = Acquisition->setUp();
  platform::CallSeam("acq::gSetupDialogs.showSetUp3", gSetupDialogs.showSetUp3, *this,
                     instruments_);
}

}  // namespace acq
