// The kinetics window's side of a J-810 run without the board: the records the J-810 driver
// hands over become points of the curves, and the end of each shot is handled as the board's.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "acq/acq_state.h"
#include "acq/j810_records.h"
#include "acq/ui/kinetics_window.h"
#include "core/app_state.h"
#include "data/data_state.h"
#include "platform/msgbox.h"
#include "spectro/spectrometer_services.h"

namespace acq {

namespace {

constexpr int kRestartDelayMs = 100;
constexpr const char* kMeasurementFailedText = "The J-810 did not complete the measurement.";

}  // namespace

void Graph3::startJ810Measurement() {
  // A restart due after the end of the acquisition starts nothing.
  if (!state_.Running) return;
  // Another exchange (a reading of the meters between two shots) holds the port: the start
  // follows it.
  if (core::gSerialBusy) {
    J810Restart.start(kRestartDelayMs);
    return;
  }
  const QPointer<Graph3> window(this);
  const std::int16_t status =
      spectro::Spectrometers().StartJ810Measurement([window](const std::string& records) {
        if (window) window->acquireddata_J810(records);
      });
  // The start holds the port until the measurement has ended. One that ended without its final
  // status (no answer, a stream that stopped) ends the acquisition, unless Stop, an error
  // record or the end of the shot already did.
  if (!window || status == core::kSerialAccepted || !state_.Running) return;
  platform::MsgBox(kMeasurementFailedText, platform::MsgButtons::Ok);
  EndKineticsAcquisition();
}

void Graph3::acquireddata_J810(const std::string& recep) {
  // After the end of the acquisition nothing may change the curves or start the J-810 again.
  if (!state_.Running) return;
  const ScopeSettings& s = Kinetics.ScopeCopy;

  const std::int32_t before = Kinetics.NextPoint;
  const J810Reception r = ConsumeJ810Records(gJ810Pending, recep, Kinetics, state_.Plots);
  if (r.TriggerSeen) core::gSerialStatus = core::kSerialAccepted;
  if (r.PointStored) {
    Kinetics.RunHasData = true;
    AcqState->setText(QStringLiteral("Running"));
  }
  const bool newPoints = Kinetics.NextPoint != before;
  // The curves are named as unsaved before the end of the shot may autosave them.
  if (newPoints) ResetChannelFileNames();

  if (r.End == J810ShotEnd::Error) {
    platform::MsgBox("Measurement error.", platform::MsgButtons::Ok);
    EndKineticsAcquisition();
  } else if (r.End == J810ShotEnd::Normal) {
    AcqState->clear();
    if (Kinetics.StopAtEnd || s.Trigger) KeepEndedShot();
    if (Kinetics.StopAtEnd) {
      EndKineticsAcquisition();
    } else {
      state_.DataSaved = core::kFalse;
      if (s.Trigger) AcqState->setText(QStringLiteral("Waiting for Trigger"));
      J810Restart.start(kRestartDelayMs);
    }
  }
  const bool shotEnded = r.End != J810ShotEnd::None;
  if (shotEnded) core::gSerialStatus = core::kSerialAccepted;

  if (!newPoints) return;
  if (s.Trigger && !shotEnded) {
    EnableAverageControls(false, false);
    EnableKineticsSaveMenus(false);
    if (averagesShown()) ShowHideAverage_Click();
  }
  PlotAcquiredPoints(1, Kinetics.NextPoint + 1);
}

}  // namespace acq
