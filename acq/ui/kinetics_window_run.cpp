// Run and stop of the kinetics window: starting an acquisition on the board, the J-810 or the
// conductimeter, stopping it, and the return to rest.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "acq/acq_state.h"
#include "acq/daq_board.h"
#include "acq/detector_adaptor.h"
#include "acq/kinetics_blocks.h"
#include "acq/kinetics_run.h"
#include "acq/setup_dialogs.h"
#include "acq/ui/acquisition_lock.h"
#include "acq/ui/kinetics_window.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/ui/dialog_helpers.h"
#include "graph/main_controls.h"
#include "graph/ui/main_window_link.h"
#include "graph/unsaved_data.h"
#include "graph/window_registry.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "titrator/titrator_state.h"
#include "ucn/ui/acquisition_end.h"

namespace acq {

namespace {

constexpr float kBlockTime = 0.5f;           // s of scans per data event
constexpr float kTitrationBlockTime = 1.0f;  // s, titration mode
const QString kWaitingForTrigger = QStringLiteral("Waiting for Trigger");
const QString kRunning = QStringLiteral("Running");

// The board's text for a status, or nothing when no board answers.
void ReportBoardFailure(platform::BoardStatus status, const std::string& context) {
  const std::string text = BoardInUse().deviceTools().errorText(status);
  platform::MsgBox(RunBoardFailureMessage(status, context, text), platform::MsgButtons::Ok,
                   platform::MsgIcon::Critical);
}

std::string MainBoxText(graph::MainPanel box) {
  return platform::ToCp1252(graph::Controls().panelText(box));
}

// The voltmeter shows the acquisition channels again.
void ShowVoltmeterChannels(std::int16_t running) {
  if (running) return;
  graph::CallMainWindow("graph::gMainWindowHooks.activateVoltmeter",
                        graph::gMainWindowHooks.activateVoltmeter);
}

}  // namespace

// ----- Run ---------------------------------------------------------------------------------------

void Graph3::brun_Click() {
  // One acquisition at a time, in any window.
  if (gAcquisitionBusy) return;

  // The run replaces the curves.
  data::PlotSet& set = state_.Plots;
  std::int16_t cancel = core::kFalse;
  graph::ConfirmUnsavedData(cancel, graph::kNewRunAction, set, set.SlotOrder, set.PlotCount,
                            caption(), state_.DataSaved, set.ActiveSlot);
  if (cancel) return;

  // A titration follows its sequence, point by point with the titrator.
  if (Kinetics.ScopeCopy.TitrationMode) {
    if (!titrator::gAutoTitration.Defined) {
      platform::MsgBox("Titration sequence is not defined. Impossible to run !",
                       platform::MsgButtons::Ok, platform::MsgIcon::None, " Error");
      return;
    }
    if (!titrator::gTitratorRunOpen) {
      platform::MsgBox("Titrator must be ready for shots", platform::MsgButtons::Ok,
                       platform::MsgIcon::None, " Error");
      return;
    }
    InitDMA(1);
  }
  ScopeSettings& s = Kinetics.ScopeCopy;
  const bool titration = s.TitrationMode != 0;

  // The main window's voltmeter leaves the board to the run.
  graph::CallMainWindow("graph::gMainWindowHooks.deactivateVoltmeter",
                        graph::gMainWindowHooks.deactivateVoltmeter);

  // A start that fails leaves the window at rest, with nothing of the run to save.
  auto abandon = [&] {
    gAcquisitionBusy = core::kFalse;
    state_.DataSaved = core::kTrue;
    ShowVoltmeterChannels(core::kFalse);
  };

  // The sampling and the source of the data.
  const bool board = core::gBoardPresent != 0;
  if (!core::gConductimeterInstalled) {
    PrepareKineticsRun(Kinetics, set, core::gUseBoard && core::gJ810Installed);
    Kinetics.StopAtEnd = cSingleShot->isChecked() ? core::kTrue : core::kFalse;
    if (board) {
      // The first titration point is measured at once.
      if (titration) s.Trigger = core::kFalse;
      platform::AnalogInput& ai = BoardInUse().analogInput();
      ai.stop();  // an acquisition left running by a board warning
      const platform::BoardStatus status =
          ConfigureAnalogInput(ai, s.Ch, s.ChCount, Kinetics.SamplePeriod, s.Trigger);
      if (status != platform::kBoardOk) {
        ReportBoardFailure(status, "Analog input configuration");
        abandon();
        return;
      }
      std::int64_t total = Kinetics.TotalScans;
      if (!SizeAcquisitionBuffer(ai, Kinetics.SamplePeriod, 1, total, Kinetics.ScansPerEvent,
                                 Kinetics.EventCount, titration ? kTitrationBlockTime : kBlockTime,
                                 0, core::kFalse)) {
        abandon();
        return;
      }
      Kinetics.TotalScans = total;
      Kinetics.LogError = core::kFalse;
      Kinetics.RedrawTime = 0;
      gAcquisitionBusy = core::kTrue;
    } else {
      gJ810Pending.clear();
      if (!(core::gJ810Installed && spectro::gJ810Connected)) {
        platform::MsgBox(kNoAcquisitionSourceMessage, platform::MsgButtons::Ok,
                         platform::MsgIcon::Exclamation, " Error");
        abandon();
        return;
      }
      spectro::Spectrometers().SetJ810AcquisitionParams(
          Kinetics.SamplePeriod, static_cast<std::int32_t>(Kinetics.TotalScans), s.Trigger);
    }
    if (core::gZel250Installed) {
      // The adaptor's kinetics configuration, its high voltage left as it is, no regulation.
      std::int16_t configure = 1, unused = 0, writeHV = 0, unused2 = 0, off = core::kFalse;
      Adaptor().ApplyAdaptorSettings(windowMode(), configure, unused, writeHV, unused2);
      Adaptor().SetAdaptorAutoHV(off);
    }
    if (core::gZel450Installed) {
      // No automatic regulation of the detector sets' high voltage during the run, and the
      // detectors' time constant for the sampling period.
      std::int16_t derive = core::kFalse, set1 = core::kTrue, auto1 = core::kFalse,
                   hv1 = core::kFalse, set2 = core::kTrue, auto2 = core::kFalse, hv2 = core::kFalse;
      spectro::Spectrometers().ApplyDetectorSettings(windowMode(), derive, set1, auto1, hv1, set2,
                                                     auto2, hv2);
      spectro::Spectrometers().ApplyDetectorGain(spectro::GetFilterCode(Kinetics.SamplePeriod));
    }
    const std::string excitation = MainBoxText(graph::MainPanel::TextWave0);
    const std::string emission = MainBoxText(graph::MainPanel::TextWave1);
    for (int i = 1; i <= set.PlotCount; ++i) {
      const int c = set.SlotOrder[static_cast<std::size_t>(i)];
      if (c < 1 || c > kScopeMaxChannels) continue;
      data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(c)].Header;
      h.Comment = KineticsHeaderComment(c, s, h, excitation, emission);
    }
  }

  // The window owns the acquisition.
  state_.Running = core::kTrue;
  graph::gAcquisitionForm = this;
  gAcquisitionBusy = core::kTrue;
  CopyShotTextsToHeaders();
  SetKineticsRunState(core::kTrue);
  brun->setEnabled(false);
  bstopnow->setEnabled(true);
  bstopend->setEnabled(!cSingleShot->isChecked());
  EnableAverageControls(false, false);
  if (averagesShown()) core::RunClickHandler(ShowHideAverage);

  // Start, once everything of the shot is ready for its first data event.
  if (core::gConductimeterInstalled) {
    s.Trigger = core::kTrue;
    Kinetics.StopAtEnd = cSingleShot->isChecked() ? core::kTrue : core::kFalse;
    Kinetics.RunHasData = false;
    if (Runvorlex() == 0) {
      EndKineticsAcquisition();
      return;
    }
  } else if (board) {
    platform::AnalogInput& ai = BoardInUse().analogInput();
    platform::BoardStatus status = ai.configure();
    const char* context = "Analog input configuration";
    if (status == platform::kBoardOk) {
      status = ai.start();
      context = "Analog input start";
    }
    if (status != platform::kBoardOk) {
      ReportBoardFailure(status, context);
      EndKineticsAcquisition();
      return;
    }
  } else {
    // The J-810's start holds until its measurement has ended: the state is shown before it.
    AcqState->setText(s.Trigger ? kWaitingForTrigger : kRunning);
    startJ810Measurement();
    return;
  }
  // The state read-out: waiting for the trigger, or running.
  AcqState->setText(s.Trigger ? kWaitingForTrigger : kRunning);
}

// ----- Stop --------------------------------------------------------------------------------------

void Graph3::bstopnow_Click() {
  if (core::gBoardPresent) {
    BoardInUse().analogInput().stop();
  } else if (core::gJ810Installed) {
    spectro::Spectrometers().StopJ810Measurement();
  }
  if (core::gConductimeterInstalled) StopProtocol();
  EndKineticsAcquisition();
  EnableAverageControls(true, false);
}

void Graph3::bstopend_Click() {
  Kinetics.StopAtEnd = core::kTrue;
}

void Graph3::DAQError() {
  EndKineticsAcquisition();
}

bool Graph3::IsAcqReady() {
  return state_.Running && AcqState->text() == kWaitingForTrigger;
}

void Graph3::EndKineticsAcquisition() {
  // Only a running acquisition ends: bstopnow is enabled only while one runs.
  if (!bstopnow->isEnabled()) return;
  // An input left armed or running would refuse the next run.
  if (core::gBoardPresent) BoardInUse().analogInput().stop();

  // The buttons back at rest.
  platform::Beep();
  brun->setEnabled(true);
  bstopnow->setEnabled(false);
  bstopend->setEnabled(false);
  for (QPushButton* b : {brun, bstopnow, bstopend}) b->setDown(false);
  FalseText->setFocus();

  // Run state, save menus and Exit back.
  SetKineticsRunState(core::kFalse);
  AcqState->clear();
  EnableKineticsSaveMenus(true);
  Menus.mExit->setEnabled(true);

  // Averages of triggered shots can be shown and cleared again.
  if (Kinetics.AverageCount > 0 && Kinetics.ScopeCopy.Trigger) {
    AverageFrame->setEnabled(true);
    ShowHideAverage->setEnabled(true);
    ClearAverage->setEnabled(true);
  }

  // The shot texts go into the headers; the controller stops unless repeated shots run.
  CopyShotTextsToHeaders();
  ucn::StopUcnAfterAcquisition(core::gAutorunOn);

  // A run stopped before its first point leaves only empty curves: nothing to save.
  state_.DataSaved = Kinetics.RunHasData ? core::kFalse : core::kTrue;
  gAcquisitionBusy = core::kFalse;
  state_.Running = core::kFalse;
  if (graph::gAcquisitionForm == this) graph::gAcquisitionForm = nullptr;
}

void Graph3::SetKineticsRunState(std::int16_t running) {
  const bool rest = running == 0;
  SetAcquisitionLock(running, *this, state_.Running, gAcquisitionBusy);
  graph::Controls().enableScaleButtons(rest, true, rest);
  cSingleShot->setEnabled(rest);
  ShowVoltmeterChannels(running);
  graph::Controls().setButtonEnabled(graph::MainButton::SavePlus, rest);
}

// ----- Set-up ------------------------------------------------------------------------------------

void Graph3::bSetup() {
  if (core::gConductimeterInstalled) {
    gScopeSettings = Kinetics.ScopeCopy;
    if (gSetupDialogs.showCondSpectrum) gSetupDialogs.showCondSpectrum(*this);
    Kinetics.ScopeCopy = gScopeSettings;
    return;
  }
  std::int16_t busy = gAcquisitionBusy;
  std::int16_t other = 0;
  if (!IsBoardFree(busy, other)) return;
  gScopeSettings = Kinetics.ScopeCopy;
  if (gSetupDialogs.showSetUp3) gSetupDialogs.showSetUp3(*this);
}

void Graph3::connectRunButtons() {
  connect(brun, &QPushButton::clicked, this, &Graph3::brun_Click);
  connect(bstopnow, &QPushButton::clicked, this, &Graph3::bstopnow_Click);
  connect(bstopend, &QPushButton::clicked, this, &Graph3::bstopend_Click);
  connect(&J810Restart, &platform::ClockTimer::timeout, this, &Graph3::startJ810Measurement);
}

}  // namespace acq
