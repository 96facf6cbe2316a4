#pragma once
// One scan-kinetic run, without widgets: the checks of Run, the board armed for each shot, the
// monochromator stepped to each wavelength, every shot asked of the syringe controller, the
// board's data events averaged into the traces and the rows of the scan,
// the hand-over to the controller poll when the controller is not ready, and every way back to
// rest. It also records the reference spectrum, each averaging window on its clock.
//
// The window asks the user what the run needs to know, starts it, maps its state to its
// controls, draws the points it reports and saves the traces when it says so. What is installed,
// the board and the syringe controller come from the instruments the run is handed; the
// monochromators and the detectors are behind ScanKineticInstruments. From Run to its end the
// run hears the board's data, error and warning events and the controller poll's call for the
// next shot itself. The run holds the instruments' right to acquire from Run or the start of a
// reference recording to its end.

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "daq/acquisition_right.h"
#include "daq/board_listener.h"
#include "daq/mode_instruments.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/run_life.h"
#include "scankin/global_mode_settings.h"
#include "scankin/reference_spectrum.h"
#include "scankin/scan_run.h"
#include "spectro/monochromator_motion.h"
#include "spectro/scope_settings.h"

namespace scankin {

// What a run asks of the spectrometer.
class ScanKineticInstruments {
 public:
  virtual ~ScanKineticInstruments() = default;
  // Moves monochromator 0 (excitation) or 1 (emission); false when a stepped monochromator in use
  // did not arrive (its driver has said why).
  virtual bool moveMonochromator(std::int16_t monochromator, float nm) = 0;
  // The detectors for a run at this sampling period: automatic high voltage of both sets off,
  // the gain filter of the period.
  virtual void setUpDetectors(double samplePeriod) = 0;
  // The reference recording: the excitation monochromator (false when the board failed) and the
  // detector time constant of the averaging windows.
  virtual bool moveForReference(float nm) = 0;
  virtual void setReferenceGain() = 0;
  // The driver's mover of the monochromators (null: none to claim), and the claim the moves are
  // then made under (the run's).
  virtual spectro::MonochromatorMotion* motion() { return nullptr; }
  virtual void moveUnder(const spectro::MotionClaim* claim) { (void)claim; }
  // A run that goes gives up its claim: only its own, another run's is kept.
  virtual void leave(const spectro::MotionClaim* claim) { (void)claim; }
};

// The spectrometer drivers of the instruments handed and the ZEL-450 drive, as the installation
// of the moment has them.
class InstalledSpectrometer final : public ScanKineticInstruments {
 public:
  explicit InstalledSpectrometer(daq::ModeInstruments& instruments) : instruments_(instruments) {}
  bool moveMonochromator(std::int16_t monochromator, float nm) override;
  void setUpDetectors(double samplePeriod) override;
  bool moveForReference(float nm) override;
  void setReferenceGain() override;
  spectro::MonochromatorMotion* motion() override;
  void moveUnder(const spectro::MotionClaim* claim) override { claim_ = claim; }
  void leave(const spectro::MotionClaim* claim) override {
    if (claim_ == claim) claim_ = nullptr;
  }

 private:
  daq::ModeInstruments& instruments_;
  const spectro::MotionClaim* claim_ = nullptr;
};

class ScanKineticRun : public QObject {
  Q_OBJECT
 public:
  // RecordingReference: recordReference sweeps the excitation monochromator (no shot, no data
  // event); the others are those of a scan.
  enum class State { Idle, WaitingForShot, AcquiringShot, RecordingReference };
  // How a run ended.
  enum class End { Completed, Stopped, BoardError, LogAxisError, MonochromatorFailed };
  // A refusal of Run (plain, OK only), a board failure (critical), or a board error or warning
  // event (plain, after which the run ends).
  enum class MessageKind { Refusal, BoardError, BoardEvent };
  enum class StartResult { Busy, Refused, BoardRefused, Started };

  struct StartRequest {
    spectro::ScopeSettings Setup;
    GlobalModeSettings Scan;
    bool ReferenceAvailable = false;
    ReferenceSpectrum Reference;
  };

  // The run fills the window's run record and traces; they outlive it, as do the instruments.
  ScanKineticRun(daq::ModeInstruments& instruments, ScanKineticInstruments& spectrometer,
                 ScanRun& run, data::PlotSet& plots, QObject* parent = nullptr);
  ~ScanKineticRun() override;

  // The clock of the reference's averaging windows; null: the steady clock.
  void setClock(platform::Clock* clock);
  // What a data event needs of the display.
  void setLogY(bool on) { logY_ = on; }

  State state() const { return state_; }
  // A scan or a reference recording holds the board and the monochromators.
  bool active() const { return state_ != State::Idle; }
  // A scan runs (its shots, not a reference recording).
  bool scanning() const {
    return state_ == State::WaitingForShot || state_ == State::AcquiringShot;
  }
  // The run hears the board's events.
  bool hearsBoard() const { return boardEvents_.listening(); }

  // True: the scan the window holds may go (none unsaved, or the user let it go). Asked once
  // the checks of Run have passed. Unset: true.
  std::function<bool()> confirmDiscardUnsaved;

  // Run: the controller, reference and shot checks, the question about an unsaved scan, then
  // the sampling, the board sized for one shot, the detectors, the headers, the fixed
  // monochromator and the first shot; the board is then started and waits for the shot's
  // trigger. Busy and Refused change nothing (a program without a syringe controller is refused
  // as one whose controller is not ready); BoardRefused (the board would not take the set-up)
  // starts nothing but leaves the traces prepared.
  StartResult start(const StartRequest& request);
  // The next shot is due (the controller poll, once the controller is ready): the scanned
  // monochromator moves to the current wavelength and one shot is asked for.
  // False when the run was deleted during the monochromator's move (nothing of it is touched
  // again).
  bool shotDue();
  // A data event of the board (the run hears the board's own while it runs).
  void acquireddata(const platform::VoltBlock& block);
  // Stop, and a board error or warning (the board has said it).
  void stop();
  void boardError();

  // Record_scan: one point per nanometre from begin to end on board input `signalInput`; the
  // spectrum replaces `ref` only when every point was recorded. With `emissionWave`, the
  // emission monochromator goes there first, where the shots of the scan will have it (false,
  // nothing recorded, when it does not arrive).
  // A failure gives its reason in `why`. While another acquisition holds the board (this run's or
  // another window's) nothing is recorded: false, `why` untouched.
  bool recordReference(ReferenceSpectrum& ref, std::int16_t begin, std::int16_t end,
                       std::int16_t signalInput, std::optional<float> emissionWave = std::nullopt,
                       std::string* why = nullptr);

 signals:
  // Every signal is sent inside the run's life (its last parameter): a handler may let events
  // run, stop the run, start it again or delete it, and the run asks after each one whether its
  // turn is still on before it goes further.
  //
  // Idle -> WaitingForShot at Run (before the first shot), AcquiringShot at a shot's first
  // event, WaitingForShot again after each shot, Idle at the end (the board stopped, the
  // pending shot dropped, the right to acquire given back). Idle -> RecordingReference -> Idle
  // around a reference recording. `previous` is the state left.
  void stateChanged(scankin::ScanKineticRun::State state, scankin::ScanKineticRun::State previous,
                    const platform::RunLife<ScanKineticRun>::Emit&);
  // The checks passed: the traces are about to be prepared for the run.
  void starting(const platform::RunLife<ScanKineticRun>::Emit&);
  // A shot is about to be asked for at this wavelength (the monochromator is there).
  void progress(float wavelength, float averageIndex, std::int32_t shotNumber,
                const platform::RunLife<ScanKineticRun>::Emit&);
  // Points 1 .. drawEnd - 1 of the acquired slots are to be redrawn.
  void pointsReady(std::int32_t drawEnd, const platform::RunLife<ScanKineticRun>::Emit&);
  // The averages of a wavelength are complete and the traces are to be saved (Save + without
  // overwrite questions, which are off while this is emitted).
  void autoSaveDue(const platform::RunLife<ScanKineticRun>::Emit&);
  // A data event came while the run acquires; its points follow.
  void dataEvent(const platform::RunLife<ScanKineticRun>::Emit&);
  // A shot ended and another follows.
  void shotComplete(const platform::RunLife<ScanKineticRun>::Emit&);
  void message(const std::string& text, scankin::ScanKineticRun::MessageKind kind,
               const platform::RunLife<ScanKineticRun>::Emit&);
  void ended(scankin::ScanKineticRun::End how, const platform::RunLife<ScanKineticRun>::Emit&);
  // Reference recording: the monochromator went to nm; the first k points are recorded.
  void referenceWavelength(std::int16_t nm, const platform::RunLife<ScanKineticRun>::Emit&);
  void referencePoint(const scankin::ReferenceSpectrum& partial, std::int32_t k,
                      const platform::RunLife<ScanKineticRun>::Emit&);

 private:
  // Says the new state: false when the run went in its handler, or Stop (and Run) there ended
  // its turn, so that what follows goes no further.
  [[nodiscard]] bool setState(State s);
  void startBoard();
  // Back at rest; false when the run went, or Run began another, in a handler of the end.
  [[nodiscard]] bool finish(End how);
  void copyShotTexts();
  void boardEvent(const std::string& text);
  // Shows a message (its box lets events run): false when the run went in it, or Stop (and Run)
  // there ended its turn, so that what follows goes no further.
  [[nodiscard]] bool told(const std::string& text, MessageKind kind);
  // Empty when the run went during the sweep.
  std::optional<bool> sweepReference(ReferenceSpectrum& ref, std::int16_t begin, std::int16_t end,
                                     std::int16_t signalInput, std::optional<float> emissionWave,
                                     std::string* why);

  platform::Board& board() { return instruments_.board(); }

  // Every call that lets events run goes through it: the run may be deleted there, or stopped
  // and started anew. Each start, each shot after the first and each end is a turn.
  platform::RunLife<ScanKineticRun> life_;
  daq::ModeInstruments& instruments_;
  daq::AcquisitionHold hold_;
  ScanKineticInstruments& spectrometer_;
  // While the run holds the right, the monochromators move for it alone.
  spectro::MotionClaim claim_;
  ScanRun& run_;
  data::PlotSet& plots_;
  platform::ClockTimer window_;
  platform::Clock* clock_ = nullptr;  // of window_; null: the steady clock
  spectro::ScopeSettings setup_;
  ReferenceSpectrum reference_;
  State state_ = State::Idle;
  bool logY_ = false;
  daq::BoardListener boardEvents_{*this};
  QMetaObject::Connection shotDue_;
};

}  // namespace scankin
