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
#include "acq/ui/graph3.h"
#include "app/app_state.h"
#include "app/installed_devices.h"
#include "app/ui/dialog_helpers.h"
#include "app/ui/start_mdi.h"
#include "graph/ui/main_window_link.h"
#include "graph/unsaved_data.h"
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

std::string MainBoxText(const char* name) {
  return platform::ToCp1252(graph::MainPanelText(name));
}

// The voltmeter shows the acquisition channels again.
void ShowVoltmeterChannels(std::int16_t running) {
  if (running) return;
  if (app::startMDI* main = app::startMDI::instance()) main->active_VM();
}

}  // namespace

// ----- Run ---------------------------------------------------------------------------------------

void Graph3::brun_Click() {
  // 1. One acquisition at a time, in any window.
  if (gAcquisitionBusy) return;

  // 2. The run replaces the curves.
  graph::PlotSet& set = state_.Plots;
  std::int16_t cancel = app::kFalse;
  graph::ConfirmUnsavedData(cancel, graph::kNewRunAction, set, set.SlotOrder, set.PlotCount,
                            caption(), state_.DataSaved, set.ActiveSlot);
  if (cancel) return;

  // 3. A titration follows its sequence, point by point with the titrator.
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

  // 4.
  app::startMDI* main = app::startMDI::instance();
  if (main) main->inactive_VM();

  // A start that fails leaves the window at rest, with nothing of the run to save.
  auto abandon = [&] {
    gAcquisitionBusy = app::kFalse;
    state_.DataSaved = app::kTrue;
    ShowVoltmeterChannels(app::kFalse);
  };

  // 5. The sampling and the source of the data.
  const bool board = app::gBoardPresent != 0;
  if (!app::gConductimeterInstalled) {
    PrepareKineticsRun(Kinetics, set, app::gUseBoard && app::gJ810Installed);
    Kinetics.StopAtEnd = cSingleShot->isChecked() ? app::kTrue : app::kFalse;
    if (board) {
      // The first titration point is measured at once.
      if (titration) s.Trigger = app::kFalse;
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
                                 0, app::kFalse)) {
        abandon();
        return;
      }
      Kinetics.TotalScans = total;
      Kinetics.LogError = app::kFalse;
      Kinetics.RedrawTime = 0;
      gAcquisitionBusy = app::kTrue;
    } else {
      gJ810Pending.clear();
      if (!(app::gJ810Installed && spectro::gJ810Connected)) {
        platform::MsgBox(kNoAcquisitionSourceMessage, platform::MsgButtons::Ok,
                         platform::MsgIcon::Exclamation, " Error");
        abandon();
        return;
      }
      spectro::Spectrometers().SetJ810AcquisitionParams(
          Kinetics.SamplePeriod, static_cast<std::int32_t>(Kinetics.TotalScans), s.Trigger);
    }
    if (app::gZel250Installed) {
      // The adaptor's kinetics configuration, its high voltage left as it is, no regulation.
      std::int16_t configure = 1, unused = 0, writeHV = 0, unused2 = 0, off = app::kFalse;
      Adaptor().ApplyAdaptorSettings(configure, unused, writeHV, unused2);
      Adaptor().SetAdaptorAutoHV(off);
    }
    if (app::gZel450Installed) {
      // No automatic regulation of the detector sets' high voltage during the run, and the
      // detectors' time constant for the sampling period.
      std::int16_t derive = app::kFalse, set1 = app::kTrue, auto1 = app::kFalse, hv1 = app::kFalse,
                   set2 = app::kTrue, auto2 = app::kFalse, hv2 = app::kFalse;
      spectro::Spectrometers().ApplyDetectorSettings(derive, set1, auto1, hv1, set2, auto2, hv2);
      spectro::Spectrometers().ApplyDetectorGain(spectro::GetFilterCode(Kinetics.SamplePeriod));
    }
    const std::string excitation = MainBoxText("TextWave_0");
    const std::string emission = MainBoxText("TextWave_1");
    for (int i = 1; i <= set.PlotCount; ++i) {
      const int c = set.SlotOrder[static_cast<std::size_t>(i)];
      if (c < 1 || c > kScopeMaxChannels) continue;
      data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(c)].Header;
      h.Comment = KineticsHeaderComment(c, s, h, excitation, emission);
    }
  }

  // 6. The window owns the acquisition.
  state_.Running = app::kTrue;
  app::gAcquisitionForm = this;
  gAcquisitionBusy = app::kTrue;
  CopyShotTextsToHeaders();
  SetKineticsRunState(app::kTrue);
  brun->setEnabled(false);
  bstopnow->setEnabled(true);
  bstopend->setEnabled(!cSingleShot->isChecked());
  EnableAverageControls(false, false);
  if (averagesShown()) app::RunClickHandler(ShowHideAverage);

  // 7. Start, once everything of the shot is ready for its first data event.
  if (app::gConductimeterInstalled) {
    s.Trigger = app::kTrue;
    Kinetics.StopAtEnd = cSingleShot->isChecked() ? app::kTrue : app::kFalse;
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
    spectro::Spectrometers().StartJ810Measurement();
  }
  // 8.
  AcqState->setText(s.Trigger ? kWaitingForTrigger : kRunning);
}

// ----- Stop --------------------------------------------------------------------------------------

void Graph3::bstopnow_Click() {
  if (app::gBoardPresent) {
    BoardInUse().analogInput().stop();
  } else if (app::gJ810Installed) {
    spectro::Spectrometers().StopJ810Measurement();
  }
  if (app::gConductimeterInstalled) StopProtocol();
  EndKineticsAcquisition();
  EnableAverageControls(true, false);
}

void Graph3::bstopend_Click() {
  Kinetics.StopAtEnd = app::kTrue;
}

void Graph3::DAQError() {
  EndKineticsAcquisition();
}

bool Graph3::IsAcqReady() {
  return state_.Running && AcqState->text() == kWaitingForTrigger;
}

void Graph3::EndKineticsAcquisition() {
  // 1.
  if (!bstopnow->isEnabled()) return;
  // An input left armed or running would refuse the next run.
  if (app::gBoardPresent) BoardInUse().analogInput().stop();

  // 2.
  platform::Beep();
  brun->setEnabled(true);
  bstopnow->setEnabled(false);
  bstopend->setEnabled(false);
  for (QPushButton* b : {brun, bstopnow, bstopend}) b->setDown(false);
  FalseText->setFocus();

  // 3.
  SetKineticsRunState(app::kFalse);
  AcqState->clear();
  EnableKineticsSaveMenus(true);
  mExit->setEnabled(true);

  // 4.
  if (Kinetics.AverageCount > 0 && Kinetics.ScopeCopy.Trigger) {
    AverageFrame->setEnabled(true);
    ShowHideAverage->setEnabled(true);
    ClearAverage->setEnabled(true);
  }

  // 5.
  CopyShotTextsToHeaders();
  ucn::StopUcnAfterAcquisition(app::gAutorunOn);

  // 6. A run stopped before its first point leaves only empty curves: nothing to save.
  state_.DataSaved = Kinetics.RunHasData ? app::kFalse : app::kTrue;
  gAcquisitionBusy = app::kFalse;
  state_.Running = app::kFalse;
  if (app::gAcquisitionForm == this) app::gAcquisitionForm = nullptr;
}

void Graph3::SetKineticsRunState(std::int16_t running) {
  const bool rest = running == 0;
  SetAcquisitionLock(running, *this, state_.Running, gAcquisitionBusy);
  graph::EnableScaleButtons(rest, true, rest);
  cSingleShot->setEnabled(rest);
  ShowVoltmeterChannels(running);
  graph::SetMainButtonEnabled("bSavePlus", rest);
}

// ----- Set-up ------------------------------------------------------------------------------------

void Graph3::bSetup() {
  if (app::gConductimeterInstalled) {
    app::gCallerForm = this;
    gScopeSettings = Kinetics.ScopeCopy;
    if (gSetupDialogs.showCondSpectrum) gSetupDialogs.showCondSpectrum();
    Kinetics.ScopeCopy = gScopeSettings;
    return;
  }
  std::int16_t busy = gAcquisitionBusy;
  std::int16_t other = 0;
  if (!IsBoardFree(busy, other)) return;
  gScopeSettings = Kinetics.ScopeCopy;
  app::gCallerForm = this;
  if (gSetupDialogs.showSetUp3) gSetupDialogs.showSetUp3();
}

void Graph3::connectRunButtons() {
  connect(brun, &QPushButton::clicked, this, &Graph3::brun_Click);
  connect(bstopnow, &QPushButton::clicked, this, &Graph3::bstopnow_Click);
  connect(bstopend, &QPushButton::clicked, this, &Graph3::bstopend_Click);
}

}  // namespace acq
