#pragma once
// The ZEL-450 / ZEL-200 stepped scan without its window: the set-up checks, the detectors, and
// the timed steps of each scan (the fixed monochromator, the scanning monochromator to its start
// and the shutter, the trigger wait, one averaged board event per point, the end of a scan), the
// repeats and the series of fixed wavelengths, Stop and the end of the run. The monochromators,
// the shutter and the detector sets are behind an interface, the board is the analog input given,
// and the steps run on a timer of an injectable clock. The window answers the signals: it opens
// the plots, shows the labels and the messages, and draws the points the run stores.
//
// start() returns at once; the run is over when ended() has come. From its start until it closes
// the run holds the right to acquire it is handed: no other acquisition starts meanwhile.

#include <QObject>
#include <cstdint>
#include <optional>

#include "core/installed_devices.h"
#include "daq/acquired_block.h"
#include "daq/acquisition_right.h"
#include "data/plot_set.h"
#include "platform/clock.h"
#include "platform/run_life.h"
#include "spectra/spectra_data.h"
#include "spectro/monochromator_motion.h"
#include "spectro/scan_setup.h"

namespace spectro {
class SpectrometerServices;
}

namespace platform {
class AnalogInput;
class Board;
}  // namespace platform

namespace spectra {

// The monochromators, shutter and detector sets of a ZEL-450 or ZEL-200 as a stepped scan
// drives them.
class SteppedInstrument {
 public:
  virtual ~SteppedInstrument() = default;
  // False, after the range message, for a wavelength the monochromator does not allow.
  virtual bool wavelengthAllowed(std::int32_t nm, std::int16_t monochromator,
                                 std::int16_t addOffset, std::int16_t zeroAllowed) = 0;
  // Moves the monochromator; the driver's position record follows. False, after the drive's
  // message, when the drive failed (the position is then unknown).
  virtual bool moveMonochromator(std::int16_t monochromator, float nm) = 0;
  // Where the monochromator stands, as its driver's position record holds it.
  virtual float wavelength(std::int16_t monochromator) = 0;
  // Opens the shutter and waits 250 ms for it, events running.
  virtual void openShutter() = 0;
  virtual void closeShutter() = 0;
  // The sets' signal kind and gain for the spectra window, their automatic HV regulation on or
  // off; with it on, the high voltage is switched on.
  virtual void setDetectors(bool autoHv) = 0;
  virtual void setDetectorGain(std::int16_t code) = 0;
  // One single read of the board's inputs, the one at index (from 0); false when it failed.
  virtual bool readInput(std::int16_t index, double& volts) = 0;
  // The driver's mover of the monochromators (null: none to claim), and the claim the moves are
  // then made under (the run's).
  virtual spectro::MonochromatorMotion* motion() { return nullptr; }
  virtual void moveUnder(const spectro::MotionClaim* claim) { (void)claim; }
  // A run that goes gives up its claim: only its own, another run's is kept.
  virtual void leave(const spectro::MotionClaim* claim) { (void)claim; }
};

// The instrument driven through the acquisition board, as its drivers found it (the emission
// monochromator in use, the detector sets).
class SteppedInstrumentOnBoard final : public SteppedInstrument {
 public:
  SteppedInstrumentOnBoard(spectro::SpectrometerServices& drivers, platform::Board& board)
      : drivers_(drivers), board_(board) {}
  bool wavelengthAllowed(std::int32_t nm, std::int16_t monochromator, std::int16_t addOffset,
                         std::int16_t zeroAllowed) override;
  bool moveMonochromator(std::int16_t monochromator, float nm) override;
  float wavelength(std::int16_t monochromator) override;
  void openShutter() override;
  void closeShutter() override;
  void setDetectors(bool autoHv) override;
  void setDetectorGain(std::int16_t code) override;
  bool readInput(std::int16_t index, double& volts) override;
  spectro::MonochromatorMotion* motion() override;
  void moveUnder(const spectro::MotionClaim* claim) override { claim_ = claim; }
  void leave(const spectro::MotionClaim* claim) override {
    if (claim_ == claim) claim_ = nullptr;
  }

 private:
  spectro::SpectrometerServices& drivers_;
  platform::Board& board_;
  const spectro::MotionClaim* claim_ = nullptr;
};

enum class SteppedScanState {
  Idle,               // no run, or it has ended
  SettingUp,          // checks, detectors, first plot
  MovingFixed,        // next: the fixed monochromator to the current fixed wavelength
  StartingScan,       // next: the scanning monochromator to its start, the shutter opened
  Settling,           // the monochromator settles; next: the scan's wavelengths and bar shown
  WaitingForTrigger,  // the board armed on the trigger line
  StartingPoints,     // next: Stop seen, or the first point chosen
  AcquiringPoints,    // the board armed for the points, one data event each
  EndingScan,         // next: the next repeat, the next fixed wavelength or the end
};

// Why a run was refused before it started (the window shows the matching message).
enum class SteppedScanRefusal {
  WavelengthOutOfRange,  // the driver has shown its range message
  HvWithDisplayAll,      // the HV trace cannot be recorded in Display All
  TooManyRepeats,        // Display All: the free plots do not take the repeats
  BadBaseLine,           // modes 1 and 2: the scan's range is not in the base line
  BadBlank,              // the scan's range is not in the blank
  TooManyForTheSeries,   // the free plots do not take the repeats of every fixed wavelength
};

// What the window knows of the coming run.
struct SteppedScanRequest {
  bool baseLineRun = false;
  bool trigger = false;
  bool displayAll = false;
  bool average = false;            // Display Average: the repeats' running mean
  bool subtractBlank = false;      // Substract is ticked
  core::Installation installed{};  // what is installed: the board's input mode follows it
};

class SteppedScanRun : public QObject {
  Q_OBJECT
 public:
  // The run variables and the plots it fills are the window's own (data, plots); setup is the
  // scanning set-up; right is the program's right to acquire, which outlives the run.
  SteppedScanRun(SpectraData& data, data::PlotSet& plots, spectro::ScanSetup& setup,
                 SteppedInstrument& instrument, daq::AcquisitionRight& right,
                 QObject* parent = nullptr);
  // Stops what the run started (its steps and the board) and gives the right back.
  ~SteppedScanRun() override;

  // Null: the steady clock.
  void setClock(platform::Clock* clock) { timer_.setClock(clock); }
  // The instrument of the next run. Idle only.
  void setInstrument(SteppedInstrument& instrument) {
    if (active()) return;
    if (claim_) instrument_->leave(&*claim_);
    instrument_ = &instrument;
    claimMonochromators();
  }
  SteppedScanState state() const { return state_; }
  bool active() const { return state_ != SteppedScanState::Idle; }
  bool stopRequested() const { return stop_; }
  // The timer of the steps.
  platform::ClockTimer& timer() { return timer_; }

  // Checks the set-up, sets the detectors, asks for the first plot (planReady) and starts the
  // steps on the board's analog input; false when it was refused (it has then ended).
  bool start(const SteppedScanRequest& request, platform::AnalogInput& board);
  // Stop: seen at the next point, before the points of a scan and at the end of a scan; a
  // trigger wait ends at once. A failed monochromator move stops the run too. A Stop during
  // start() is not kept: the start clears it before the first point, as the instrument's
  // sequence does.
  void stop();
  // A board error or warning: as Stop, and a scan waiting for its points ends without them.
  void boardFailed();
  // The first plot could not be opened (answer to planReady): the run is refused.
  void refuse() { refused_ = true; }
  // A data event of the board; false when the run waits for none (the caller drops it).
  bool onData(const daq::AcquiredBlock& block);
  // The step due (the timer calls it; tests call it directly).
  void tick();

 signals:
  void stateChanged(spectra::SteppedScanState state,
                    const platform::RunLife<SteppedScanRun>::Emit&);
  void refused(spectra::SteppedScanRefusal why, const platform::RunLife<SteppedScanRun>::Emit&);
  // Checks passed and the detectors set: the window opens or rebuilds the first plot.
  void planReady(const platform::RunLife<SteppedScanRun>::Emit&);
  // A scan starts: number of this scan and of all at this fixed wavelength.
  void scanStarting(int scan, int total, const platform::RunLife<SteppedScanRun>::Emit&);
  // The monochromators stand at the scan's start: the window shows the wavelengths and prepares
  // its progress bar for the points.
  void scanReady(std::int32_t points, const platform::RunLife<SteppedScanRun>::Emit&);
  // Point `index` of the active plot (and of the HV plot after it) was stored; `shown` is the
  // last value stored. movedMonochromator: the one moved to the next point, or -1.
  void pointStored(std::int32_t index, double shown, int movedMonochromator,
                   const platform::RunLife<SteppedScanRun>::Emit&);
  // A point's data event was taken (stored or not).
  void pointTaken(const platform::RunLife<SteppedScanRun>::Emit&);
  // A scan is complete (or stopped): the window saves it when auto-save is on.
  void scanEnded(const platform::RunLife<SteppedScanRun>::Emit&);
  // The next scan gets a new plot (Display All).
  void plotWanted(const platform::RunLife<SteppedScanRun>::Emit&);
  // The last scan has ended; tailFilled: after a stop the points not acquired repeat the last
  // one stored.
  void lastScanEnded(bool tailFilled, const platform::RunLife<SteppedScanRun>::Emit&);
  // The run closes: the board is stopped and, with report, the detectors' regulation is off and
  // the window shows the end-of-run messages. The shutter is still open.
  void closing(bool report, const platform::RunLife<SteppedScanRun>::Emit&);
  // The run is over.
  void ended(const platform::RunLife<SteppedScanRun>::Emit&);

 private:
  bool check();
  void startScan();
  void showScan();
  void armTrigger();
  void startPoints();
  void armBoard();
  void storePoint(const daq::AcquiredBlock& block);
  void endScan();
  void finish(bool report);
  // Moves a monochromator; a failed move stops the run (the drive has said why).
  // Nothing: the run was deleted during the move.
  std::optional<bool> move(std::int16_t monochromator, float nm);
  // False when the run's turn ended in the handler of its state (the run went, or it ended and
  // a new one started): the caller goes no further.
  [[nodiscard]] bool setState(SteppedScanState s);
  // The state, then the step due in ms, unless the turn ended in the state's handler.
  void next(SteppedScanState s, int ms);
  std::int16_t scanned() const { return setup_.ScannigMonochromator == 1 ? 1 : 0; }
  std::int16_t fixed() const { return setup_.FixedMonochromator == 1 ? 1 : 0; }
  std::int32_t activePoints() const;
  // While the run holds the right, the instrument's monochromators move for it alone.
  void claimMonochromators();

  SpectraData& data_;
  data::PlotSet& plots_;
  spectro::ScanSetup& setup_;
  SteppedInstrument* instrument_;
  daq::AcquisitionRight& right_;
  // Every call that lets events run goes through it: the run may be deleted there.
  platform::RunLife<SteppedScanRun> life_;
  daq::AcquisitionHold hold_;
  std::optional<spectro::MotionClaim> claim_;
  platform::ClockTimer timer_;
  platform::AnalogInput* board_ = nullptr;
  SteppedScanRequest request_;
  SteppedScanState state_ = SteppedScanState::Idle;
  bool stop_ = false;
  bool refused_ = false;
};

}  // namespace spectra
