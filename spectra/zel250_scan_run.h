#pragma once
// The ZEL-250 scan run without its window: the set-up checks, the instrument set-up, the loops
// over fixed wavelengths and repeats, and each sweep (trigger wait, board armed, "meas ", the wait
// for its last block, Stop or its deadline, "stop "). The instrument and the board are behind
// interfaces and the waits run on an injectable clock. The window answers the signals: it opens
// and draws the plots, converts each block into its active plot and shows the messages.
//
// start() returns when the run has ended, as the Run button always did; events run meanwhile.
// From its start to its end the run holds the right to acquire it is handed: no other
// acquisition starts meanwhile.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "daq/acquired_block.h"
#include "daq/acquisition_right.h"
#include "daq/mode_instruments.h"
#include "platform/run_life.h"
#include "spectra/spectra_data.h"
#include "spectra/zel250_sweep.h"
#include "spectro/driver_record.h"
#include "spectro/monochromator_motion.h"
#include "spectro/scan_setup.h"
#include "spectro/zel250_driver.h"

namespace platform {
class AnalogInput;
class Clock;
}  // namespace platform

namespace spectra {

// The ZEL-250 commands a scan run sends.
class Zel250Instrument {
 public:
  virtual ~Zel250Instrument() = default;
  // False, after the range message, for a wavelength the monochromator does not allow.
  virtual bool wavelengthAllowed(std::int32_t nm, std::int16_t monochromator,
                                 std::int16_t addOffset, std::int16_t zeroAllowed) = 0;
  // The slit of a monochromator (0 excitation, 1 emission) as the settings have it.
  virtual void setSlit(std::int16_t monochromator) = 0;
  // The monochromator to nm. False when the driver refused the move (it has said why).
  [[nodiscard]] virtual bool moveToStart(std::int16_t monochromator, std::int16_t nm) = 0;
  // The detector adaptor set for the sweep, its automatic HV off.
  virtual void setAdaptor() = 0;
  virtual void setScanSpeed(std::int16_t speed) = 0;
  virtual void setScanMode(std::int16_t fixedMonochromator) = 0;
  // False when the driver's mover refused the move (it has said why).
  [[nodiscard]] virtual bool setFixedWavelength(std::int16_t fixedMonochromator,
                                                std::int16_t nm) = 0;
  virtual void setStartWavelength(std::int16_t fixedMonochromator, std::int16_t nm) = 0;
  virtual void setEndWavelength(std::int16_t fixedMonochromator, std::int16_t nm) = 0;
  // True when the instrument took the measurement command.
  virtual bool startScan() = 0;
  virtual void stopScan() = 0;
  // Stop sent without waiting for its reply: for a run that goes while the instrument sweeps.
  virtual void postStop() = 0;
  // The driver's mover of the monochromators (null: none to claim), and the claim the moves are
  // then made under (the run's).
  virtual spectro::MonochromatorMotion* motion() { return nullptr; }
  virtual void moveUnder(const spectro::MotionClaim* claim) { (void)claim; }
  // The road each exchange of a command then goes by (the run's): a run gone inside one sends
  // nothing more of that command. Null: every exchange goes.
  virtual void sendThrough(const spectro::Zel250Road* road) { (void)road; }
  // A run that goes gives up its road and claim: only those, so that another run made over the
  // same instrument keeps its own.
  virtual void leave(const spectro::Zel250Road* road, const spectro::MotionClaim* claim) {
    (void)road;
    (void)claim;
  }
};

// The instrument on the spectrometer serial port, through the ZEL-250 driver, and the detector
// adaptor of the instruments it is handed.
class SerialZel250 final : public Zel250Instrument {
 public:
  explicit SerialZel250(daq::ModeInstruments& instruments);
  bool wavelengthAllowed(std::int32_t nm, std::int16_t monochromator, std::int16_t addOffset,
                         std::int16_t zeroAllowed) override;
  void setSlit(std::int16_t monochromator) override;
  bool moveToStart(std::int16_t monochromator, std::int16_t nm) override;
  void setAdaptor() override;
  void setScanSpeed(std::int16_t speed) override;
  void setScanMode(std::int16_t fixed) override;
  bool setFixedWavelength(std::int16_t fixed, std::int16_t nm) override;
  void setStartWavelength(std::int16_t fixed, std::int16_t nm) override;
  void setEndWavelength(std::int16_t fixed, std::int16_t nm) override;
  bool startScan() override;
  void stopScan() override;
  void postStop() override;
  spectro::MonochromatorMotion* motion() override;
  void moveUnder(const spectro::MotionClaim* claim) override { claim_ = claim; }
  void sendThrough(const spectro::Zel250Road* road) override { road_ = road; }
  void leave(const spectro::Zel250Road* road, const spectro::MotionClaim* claim) override {
    if (road_ == road) road_ = nullptr;
    if (claim_ == claim) claim_ = nullptr;
  }

 private:
  const spectro::Zel250Road& road() const;
  daq::ModeInstruments& instruments_;
  const spectro::MotionClaim* claim_ = nullptr;
  const spectro::Zel250Road* road_ = nullptr;
};

enum class Zel250RunState {
  Idle,               // no run, or it has ended
  SettingUp,          // checks, instrument set-up, first plot
  WaitingForTrigger,  // the board armed on the trigger line
  Sweeping,           // the instrument sweeps, the board delivers blocks
};

enum class Zel250RunEnd {
  Refused,  // a check failed or the first plot could not be opened (nothing was sent), or the
            // driver's mover refused the move to the start (nothing swept)
  Ran,      // every sweep done, or Stop
  NoSweep,  // the first sweep reached no wavelength without Stop: no spectrum
  Gone,     // the run was deleted during one of its waits (its window closed): nothing of it
            // is touched again
};

// What the window knows of the coming run.
struct Zel250RunRequest {
  bool baseLineRun = false;
  bool trigger = false;
  bool displayAll = false;
  int plotCount = 0;           // plots already on the graph
  bool baseLineFound = false;  // the scan's range lies in the base line
  bool blankFound = false;
  bool subtractBlank = false;
  core::Installation installed{};  // what is installed: the board's input mode follows it
};

// Messages of a refused or empty run (the stepped scan refuses with the first three too).
inline constexpr const char* kTooManyRepeatsText =
    "Too many plots on graph. You must free plots or reduce the number of scan repeat.";
inline constexpr const char* kBadBaseLineText =
    "Incorrect base line values. Can not run acquisition.";
inline constexpr const char* kBadBlankText = "Incorrect blank values. Can not substract blank.";
inline constexpr const char* kSweepNotStartedText =
    "The ZEL-250 scan did not start (no wavelength pulse came): no spectrum was recorded.";
inline constexpr const char* kLaterSweepNotStartedText =
    "The ZEL-250 scan did not start (no wavelength pulse came): the run ends with the spectra "
    "recorded before.";

// Arms the board on the trigger line for one short event (both kinds of scan wait for their
// trigger so): channel list 1, 2 in data, ScanDone cleared. The inputs are read as `installed`
// asks.
void ArmScanTrigger(platform::AnalogInput& board, SpectraData& data,
                    const core::Installation& installed);

// Seconds per grating pulse at a speed index, and the board samples per data event.
double Zel250SecondsPerPulse(std::int16_t speed);
std::int32_t Zel250BlockSize(std::int16_t speed);

// Where a sweep's points go: the active plot's values (1-based, PointCount points), converted as
// Conversion says; with RawPulses the pulse input sample by sample instead.
struct Zel250SweepTarget {
  std::vector<double>* Y = nullptr;
  std::int32_t PointCount = 0;
  PointConversion Conversion;
  bool Reference = false;
  bool RawPulses = false;
};

class Zel250ScanRun : public QObject {
  Q_OBJECT
 public:
  // The run variables it reads and writes are the window's own (data, sweep); setup is the
  // scanning set-up the instrument driver also reads; right is the program's right to acquire,
  // which outlives the run.
  Zel250ScanRun(SpectraData& data, SweepState& sweep, spectro::ScanSetup& setup,
                Zel250Instrument& instrument, daq::AcquisitionRight& right,
                QObject* parent = nullptr);
  // Stops the board the run started and the instrument's sweep (without waiting for its reply),
  // and gives the right back.
  ~Zel250ScanRun() override;

  // Null: the steady clock.
  void setClock(platform::Clock* clock);
  Zel250RunState state() const { return state_; }
  bool active() const { return state_ != Zel250RunState::Idle; }
  bool stopRequested() const { return stop_; }
  // The longest a sweep may take beyond its planned length before it is ended.
  double deadlineSeconds = 30;

  // Runs the whole scan on the board's analog input; returns at its end.
  Zel250RunEnd start(const Zel250RunRequest& request, platform::AnalogInput& board);
  // Stop: the current wait ends, no other sweep starts; during the instrument's set-up, nothing
  // more of it is sent once the exchange on the line has answered, and the run ends as stopped.
  void stop();
  // A board error or warning: as Stop.
  void boardFailed();
  // The first plot could not be opened (answer to planReady): the run is refused.
  void refuse();
  // A data event of the board; false when the run waits for none (the caller drops it). True when
  // the run took it, also when it went in the handlers of its progress and points: the caller
  // then touches nothing of it.
  bool onData(const daq::AcquiredBlock& block);
  // The plot the coming blocks fill (answer to sweepStarting).
  void setSweepTarget(const Zel250SweepTarget& target) { target_ = target; }
  // One block of the sweep into the target's points. False when the run's turn ended in the
  // handler of its points: the caller goes no further.
  [[nodiscard]] bool processBlock(const daq::AcquiredBlock& block);
  // A data event of a sweep: counted (progress), converted, and the board stopped at the last
  // block or once the sweep is over (stopRequested) without converting it. The window's own
  // sweep outside a run takes its late blocks here too. False as processBlock, or when the turn
  // ended in the handler of the progress (the block is then not converted).
  [[nodiscard]] bool takeSweepBlock(const daq::AcquiredBlock& block, bool stopRequested,
                                    platform::AnalogInput& board);

 signals:
  void stateChanged(spectra::Zel250RunState state, const platform::RunLife<Zel250ScanRun>::Emit&);
  // A message for the user.
  void message(const QString& text, const platform::RunLife<Zel250ScanRun>::Emit&);
  // Checks passed and the instrument set up: the window opens or rebuilds the plot.
  void planReady(const platform::RunLife<Zel250ScanRun>::Emit&);
  // Before the sweeps at one fixed wavelength (the instrument's position holds it).
  void fixedWavelengthStarting(const platform::RunLife<Zel250ScanRun>::Emit&);
  // The board's blocks of the coming sweep (the window sets its progress bar).
  void sweepPrepared(std::int32_t blocks, const platform::RunLife<Zel250ScanRun>::Emit&);
  // The sweep starts: number of this sweep and of all; the window sizes the sweep buffers.
  void sweepStarting(int scan, int total, const platform::RunLife<Zel250ScanRun>::Emit&);
  // The sweep's progress in blocks.
  void progress(std::int32_t block, const platform::RunLife<Zel250ScanRun>::Emit&);
  // A block converted: points first..last are new, the first `drawn` points are to be drawn
  // (raw pulses: first..last are the samples written).
  void points(std::int32_t first, std::int32_t last, std::int32_t drawn,
              const platform::RunLife<Zel250ScanRun>::Emit&);
  // A sweep ended; stopped before its last block; another sweep follows at this fixed wavelength.
  void sweepEnded(bool stopped, bool anotherFollows, const platform::RunLife<Zel250ScanRun>::Emit&);
  // A sweep reached no wavelength (also when stopped before its first pulse), or a Stop came
  // between the opening of its plot and its start (in the plot's handler, the trigger's wait, the
  // save or the move before it): its empty plot goes, and nothing of it is saved.
  void sweepAbandoned(const platform::RunLife<Zel250ScanRun>::Emit&);
  // The sweeps at one fixed wavelength are done; another fixed wavelength follows.
  void fixedWavelengthEnded(bool anotherFollows, const platform::RunLife<Zel250ScanRun>::Emit&);
  void ended(spectra::Zel250RunEnd how, bool stopped,
             const platform::RunLife<Zel250ScanRun>::Emit&);

 private:
  // The instrument sends by this run's road and moves under its claim.
  void useInstrument();
  bool check(const Zel250RunRequest& request);
  // How an instrument set-up, or one call of it, ended: Refused when the driver's mover refused a
  // move (it has said why), Stopped when a Stop ended it (nothing more of it went out).
  enum class SetUp { Done, Refused, Stopped, Gone };
  SetUp setUpInstrument();
  // One call of a set-up, made while the run's turn lasts; a Stop inside it ends the command on
  // the line after its exchange.
  SetUp setUpStep(const std::function<bool()>& call);
  // "stop " to the instrument, which is then no longer sweeping for the run.
  void stopSweep();
  // False when the run was deleted during the sweep's waits.
  bool runSweep();
  bool waitForTrigger();
  void armBoard();
  // The end of the sweeps: a plot opened for a sweep that a Stop kept from starting goes again.
  Zel250RunEnd endSweeps(Zel250RunEnd how);
  Zel250RunEnd finish(Zel250RunEnd how);
  // False when the run went in the handler of its state.
  [[nodiscard]] bool setState(Zel250RunState s);

  SpectraData& data_;
  SweepState& sweep_;
  spectro::ScanSetup& setup_;
  // Every call that lets events run goes through it: the run may be deleted there. Each start
  // is a turn. A Stop is the run's own to honour (it stops the sweep and ends with its spectra):
  // it ends no turn, and a set-up goes on only while no Stop came.
  platform::RunLife<Zel250ScanRun> life_;
  bool settingUp_ = false;  // a set-up call is under way
  // Each exchange of an instrument command goes through life_ on its own: a run deleted inside
  // one exchange sends nothing more of that command, nor a set-up stopped inside one.
  const spectro::Zel250Road road_;
  Zel250Instrument& instrument_;
  daq::AcquisitionRight& right_;
  daq::AcquisitionHold hold_;
  // While the run holds the right, the monochromators move for it alone.
  spectro::MotionClaim claim_;
  platform::Clock* clock_ = nullptr;
  platform::AnalogInput* board_ = nullptr;
  Zel250SweepTarget target_;
  Zel250RunState state_ = Zel250RunState::Idle;
  bool stop_ = false;
  bool sweepCommanded_ = false;  // "meas " sent and no "stop " since
  bool refused_ = false;
  bool triggerCame_ = false;
  bool noSweep_ = false;
  // The window has opened (or kept) the plot of the next sweep, which has not started yet.
  bool plotAwaitsSweep_ = false;
  int sweepsRecorded_ = 0;  // sweeps of this run that ended with points
  bool trigger_ = false;
  core::Installation installed_;  // of the run's request
  std::int16_t repeats_ = 1;
  std::int32_t blockSize_ = 0;
  double sweepSeconds_ = 0;
};

}  // namespace spectra
