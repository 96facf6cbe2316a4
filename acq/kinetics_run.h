#pragma once
// A kinetic run: the texts it writes (the description of each channel's header comment, the
// messages of a run that cannot start) and the run itself (KineticsRun).

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "acq/daq_names.h"
#include "acq/kinetics_source.h"
#include "cond/cond_state.h"
#include "cond/protocol_run.h"
#include "core/app_state.h"
#include "daq/acquired_block.h"
#include "daq/acquisition_right.h"
#include "daq/board_listener.h"
#include "daq/kinetics_setup.h"
#include "daq/mode_instruments.h"
#include "daq/scope_settings.h"
#include "data/data_set_header.h"
#include "graph/channel_readouts.h"
#include "graph/graph_window.h"
#include "platform/clock.h"
#include "platform/run_life.h"
#include "spectro/driver_record.h"

namespace acq {

// The comment of channel n (1..4) for a run of set-up s with the `installed` instruments: the
// spectrometer and anisotropy format, the units of the channel's header, the wavelengths (the
// texts of the main window's wavelength boxes), high voltage (PM1's, V, on the run's board) and
// temperatures, the time bases and the reference level or CD range of the channel's set. Lines
// end in CR LF; numbers are in the plain number-to-text form.
std::string KineticsHeaderComment(int n, const ScopeSettings& s, const data::DataSetHeader& header,
                                  const core::Installation& installed,
                                  const spectro::DekSetPresence& detectorSets, double highVoltage,
                                  const std::string& excitationText,
                                  const std::string& emissionText);

// A titration's recording that ended before its last point (Stop Now, a failure).
inline constexpr const char* kTitrationCutText =
    "The kinetics acquisition recording the titration has ended before its last point.";
// Run of a titration whose recording was cut while the titrator had fired lines.
inline constexpr const char* kCutTitrationQuestion =
    "The last titration was cut: the sample has already taken lines of the sequence and is no "
    "longer at line 1. Run the titration from line 1 all the same ?";

// A protocol the library refused to load, or that the program knows it would refuse.
inline constexpr const char* kProtocolNotLoadedText = "Impossible to load protocol";

// Run while the conductimeter's library still waits on a call (one that Stop Now left behind).
inline constexpr const char* kLibraryWaitsMessage =
    "The conductimeter has not answered the last call yet: press Run again once it has.";

// Run (or Get Spectrum) while an impedance spectrum is measured.
inline constexpr const char* kImpedanceSpectrumRunsMessage =
    "An impedance spectrum is being measured: stop it, or wait for its end, before another "
    "acquisition.";
// Get Spectrum while a kinetics acquisition runs.
inline constexpr const char* kAcquisitionRunsMessage =
    "An acquisition is running: stop it before measuring an impedance spectrum.";
// An impedance spectrum stopped before its end: nothing of it is drawn.
inline constexpr const char* kImpedanceSpectrumStoppedText =
    "The impedance spectrum was stopped before its end: its points are not drawn.";
// An impedance spectrum whose channel stopped before its last point.
inline constexpr const char* kImpedanceSpectrumCutText =
    "The impedance spectrum has ended before its last point: only the points received are "
    "drawn.";

// A J-810 measurement that ended without its final status.
inline constexpr const char* kJ810MeasurementFailedText =
    "The J-810 did not complete the measurement.";

// ----- The kinetics run --------------------------------------------------------------------------

// One kinetics acquisition of the Acquire Kinetics window, without widgets: Run with its checks,
// the sampling and its source armed (the board, the J-810 sampling on its own without the
// board, or the conductimeter's Vorlex protocol), the board's data events and the J-810's records
// turned into points, the end of each shot (the average, the autosave, the next shot armed),
// Stop Now and Stop at End, board errors, and the return to rest. The run also polls the
// conductimeter's impedance spectrum, which shares the Vorlex protocol's poll.
//
// The run works on the window's acquisition record, curves and DataSaved flag, and asks its
// instruments what is installed; they outlive it.
// Its state is the only record of what it does: the window asks it. The window asks the user what
// the run needs to know, starts it, shows what its signals report and keeps its own view (the shots
// or the averages). Run takes the instruments' right to acquire before anything else, and only
// then the source they hand it: from then to the end the run hears its source's data and
// failures itself, and no other run may start. The J-810's restart between shots and the
// protocol's poll run on timers of an injectable clock.
class KineticsRun : public QObject {
  Q_OBJECT
 public:
  // Idle at rest; Pending while the run owns the acquisition but no shot is armed or running
  // (the source being started, or a shot that ended before the J-810 is started again after its
  // delay); WaitingForTrigger while armed (the J-810 once told to start); Running while points
  // come; ImpedanceSpectrum while the conductimeter measures an impedance spectrum, which is no
  // kinetics acquisition. The label reads "Waiting for Trigger", "Running", or nothing.
  enum class State { Idle, Pending, WaitingForTrigger, Running, ImpedanceSpectrum };
  // How a message is shown: a plain box (a board error or warning event, a failed measurement),
  // a failed board call (critical), a refusal titled " Error", or the refusal of a run without
  // any source (" Error" with an exclamation mark).
  enum class MessageKind { Notice, BoardFailure, Refusal, NoSource };
  enum class StartResult {
    Busy,          // an acquisition runs (here or in another window), or the conductimeter's
                   // library still waits on a call: nothing happens
    Refused,       // unsaved curves kept, a titration that cannot run, or no source to
                   // acquire from: nothing changed
    SourceFailed,  // the board or the J-810 could not be armed: the window is at rest again
    Started,       // the run started (and may have ended at once, which it reported)
  };
  struct StartRequest {
    // The texts of the main window's wavelength boxes, for the channels' header comments.
    std::string ExcitationText;
    std::string EmissionText;
  };

  KineticsRun(KineticsInstruments& instruments, KineticsAcquisition& acquisition,
              graph::GraphWindowState& window, QObject* parent = nullptr);
  ~KineticsRun() override;

  // Null: the steady clock.
  void setClock(platform::Clock* clock);

  // The options of the window's check boxes: Single Shot (taken at Run) and Auto Add.
  void setSingleShot(bool on) { singleShot_ = on; }
  void setAutoAdd(bool on) { autoAdd_ = on; }
  bool singleShot() const { return singleShot_; }
  // What a data event needs of the display.
  void setLogY(bool on) { logY_ = on; }

  // True: the curves may go (none unsaved, or the user let them go). Unset: true.
  std::function<bool()> confirmDiscardUnsaved;
  // A titration whose recording was cut: true when the user runs it again all the same on a
  // sample that is no longer at line 1 (kCutTitrationQuestion). Unset: true.
  std::function<bool()> confirmRunAfterCut;
  // Sets the detectors up for the run's sampling period (s). Unset: no detector to set up.
  std::function<void(double samplePeriod)> prepareDetectors;

  State state() const { return state_; }
  // A kinetics acquisition is in progress.
  bool active() const { return state_ != State::Idle && state_ != State::ImpedanceSpectrum; }
  // The run measures (a kinetics acquisition or an impedance spectrum): the window stays open.
  bool measuring() const { return state_ != State::Idle; }
  // Armed and waiting for the trigger of the next shot (the autorun asks before each shot).
  bool IsAcqReady() const { return state_ == State::WaitingForTrigger; }
  // The window's set-up as the user confirmed it. A titration or a conductimeter run switches
  // the trigger of its copy while it runs, and a titration has its own time base; those are the
  // run's, never the user's set-up.
  ScopeSettings setUp() const;
  // Stop once the current shot is complete (Single Shot at Run, or Stop at End).
  bool stopsAtEnd() const { return acquisition_.StopAtEnd != 0; }
  // The run hears its source.
  bool hearsBoard() const;

  StartResult start(const StartRequest& request);
  // Stop Now: the source stopped (errors ignored) and the acquisition ended at once.
  void stopNow();
  // Stop at End: the current shot completes, then the acquisition ends.
  void stopAtEnd() { acquisition_.StopAtEnd = core::kTrue; }
  // A board error or warning (its message shown): the acquisition ends.
  void boardError() { (void)end(); }
  // EndKineticsAcquisition: back to rest, when an acquisition is in progress. False when the run
  // went in a handler of its end.
  bool end();

  // A data event of the board (the run hears the board's own while it acquires).
  void acquireddata(const AcquiredBlock& block);
  // A piece of J-810 measurement text of the run without the board.
  void acquireddata_J810(const std::string& recep);
  // Starts a J-810 measurement whose records come to this run (Run, and the restart between
  // shots).
  void startJ810Measurement();
  platform::ClockTimer& j810Restart() { return j810Restart_; }

  // The averages: Add (also Auto Add at the end of a shot, and the Vorlex series), and clearavg's
  // emptying (the window returns to the shots view first).
  // False when the run went in a handler (the autosave of the averages).
  bool addToAverage();
  void clearAverage();

  // The conductimeter's protocols. The impedance spectrum is a run of its own, outside any
  // kinetics acquisition: it holds the right to acquire from its start to its end, and is
  // refused with a message while another acquisition holds it, or while its protocol could not
  // be loaded (ProtocolChannel::loadRefused). It replaces the curves when it ends: once its
  // checks passed, unsaved curves are asked about (confirmDiscardUnsaved). The Vorlex series is
  // the run of the conductimeter source.
  bool startImpedanceSpectrum();
  // StopProtocol: the channel and the poll stopped; what was received is not shown (a spectrum
  // stopped says so). During the protocol's start, the start ends stopped once the instrument
  // has answered. False when the run went meanwhile.
  bool stopProtocol();
  // A tick of the protocol's poll (Timer1, every 100 ms while a protocol runs).
  void protocolTick();
  platform::ClockTimer& protocolTimer() { return protocolTimer_; }
  cond::ProtocolRun& protocol() { return protocol_; }

 signals:
  // The state changed (the label follows it).
  void stateChanged(acq::KineticsRun::State state, const platform::RunLife<KineticsRun>::Emit&);
  // Run checked the set-up: a titration takes the set-up again (the window's InitDMA with
  // Shift 1) before its run.
  void setUpAgain(const platform::RunLife<KineticsRun>::Emit&);
  // The checks passed and the start begins: the voltmeter leaves the board to the run, and the
  // window shows the run as starting (Stop Now is honoured from here on). A start that fails or
  // is stopped before started() ends with ended().
  void starting(const platform::RunLife<KineticsRun>::Emit&);
  // The run owns the acquisition: the window locks its controls and shows the last shots.
  void started(const platform::RunLife<KineticsRun>::Emit&);
  // Back at rest (EndKineticsAcquisition): buttons, locks, save menus and Exit back.
  void ended(const platform::RunLife<KineticsRun>::Emit&);
  // The acquisition was stopped before its end (Stop Now, a lost instrument): the average
  // controls are enabled without Add.
  void interrupted(const platform::RunLife<KineticsRun>::Emit&);
  // A data event of the board came; its points are about to be made (the display tells what
  // they need of it: setLogY).
  void dataEvent(const platform::RunLife<KineticsRun>::Emit&);
  // The channel curves are named "Channel<n>" again and unsaved (at each data event).
  void channelsRenamed(const platform::RunLife<KineticsRun>::Emit&);
  // Points of a triggered shot come: the averages and the saving wait for its end, and the
  // shots are shown.
  void shotInProgress(const platform::RunLife<KineticsRun>::Emit&);
  // Points first .. end - 1 of every shown channel are to be drawn.
  void pointsReady(std::int32_t first, std::int32_t end,
                   const platform::RunLife<KineticsRun>::Emit&);
  // The main window's read-outs of the newest point.
  void readouts(const graph::ChannelReadoutTexts& texts,
                const platform::RunLife<KineticsRun>::Emit&);
  // A shot ended; kept (Stop at End, or a triggered shot): the average controls are enabled
  // with Add, before Auto Add and the autosave.
  void shotEnded(bool kept, const platform::RunLife<KineticsRun>::Emit&);
  // The averages hold `count` shots now (Add): the window shows them.
  void averageAdded(std::int16_t count, const platform::RunLife<KineticsRun>::Emit&);
  // Save + of the averages (or of the last shots) is due, with the overwrite question off
  // while this is emitted.
  void autoSaveDue(bool averages, const platform::RunLife<KineticsRun>::Emit&);
  // The syringe controller's Stop is due (unless repeated shots run).
  void controllerStopDue(const platform::RunLife<KineticsRun>::Emit&);
  void message(const std::string& text, acq::KineticsRun::MessageKind kind,
               const platform::RunLife<KineticsRun>::Emit&);
  // The protocol's channel stopped: the impedance spectrum, or a Vorlex run, is to be kept and
  // drawn (the window returns to the shots view first).
  void impedanceSpectrumDone(const platform::RunLife<KineticsRun>::Emit&);
  void vorlexRunDone(const platform::RunLife<KineticsRun>::Emit&);
  // A Vorlex run was drawn (which put the window at rest) and the series goes on: the window is
  // locked again.
  void seriesContinues(const platform::RunLife<KineticsRun>::Emit&);

 private:
  using Emit = platform::RunLife<KineticsRun>::Emit;
  // The state, and its news: false when the caller's turn ended in a handler of it.
  [[nodiscard]] bool setState(State s);
  void startPoll();
  void stopPoll();
  // The source prepared for the run and the headers written: false when the source refused
  // (it said why), nothing when the run went meanwhile.
  std::optional<bool> startSource(const StartRequest& request);
  bool startBoard();
  void hear(KineticsSource& source);
  void stopHearing();
  // The refusals of Run once the right is taken, each said before any question: true after the
  // message or a No; empty when the run went in a question or a message.
  std::optional<bool> refusesStart();
  // The protocol of the stored technique file `storedFile` could not be loaded whatever the
  // instrument says: said (kProtocolNotLoadedText). True after the message; empty when the run
  // went in it.
  std::optional<bool> refusesProtocol(const std::string& storedFile);
  // The run's message; false when the run went in its box.
  [[nodiscard]] bool say(const std::string& text, MessageKind kind);
  ProtocolChannel* protocolChannel();
  void sourceFailed(const std::string& text, KineticsSource::Failure kind);
  [[nodiscard]] bool restartInput();
  // A shot has ended: it is kept at Stop at End and when triggered, and Stop at End ends the run.
  // True when the run goes on (the curves unsaved, re-armed for a trigger) to the next shot;
  // empty when the run went in a handler of the shot's end (an autosave).
  [[nodiscard]] std::optional<bool> nextShotFollows();
  [[nodiscard]] bool keepEndedShot();
  void copyShotTextsToHeaders();
  // False when the caller's turn ended in a handler of the news.
  [[nodiscard]] bool resetChannelFileNames();
  // The next Vorlex run of the series: true when it measures; false when refused (its message
  // shown) or stopped during its start; empty when the run went meanwhile.
  [[nodiscard]] std::optional<bool> runVorlex();
  // Loads a protocol and starts the channel as one start that a Stop ends (then the channel
  // stopped and the run ended as stopped); as runVorlex answers.
  [[nodiscard]] std::optional<bool> startProtocol(std::uint8_t protocol,
                                                  const std::string& storedFile,
                                                  const cond::ParamEntry* table, int count,
                                                  std::int32_t expected);
  // A Stop came during a start: what started stops, and the run ends as stopped.
  [[nodiscard]] bool endStoppedStart(bool channelStarted);
  // The impedance spectrum is over: the right given back and the run at rest; why, when given,
  // is shown. False when the caller's turn ended in a handler (the window's close, another
  // spectrum started).
  [[nodiscard]] bool endImpedanceSpectrum(const char* why);
  // The points of the shot in progress beyond the last one received hold no data (Stop Now or
  // an error in the middle of a shot, after an earlier shot filled them); the curves are drawn
  // again up to that point. False when the caller's turn ended in a handler of the drawing.
  [[nodiscard]] bool clearPointsNotReached();
  [[nodiscard]] std::optional<bool> loadAndStartProtocol(const std::string& storedFile,
                                                         const cond::ParamEntry* table, int count);
  std::int64_t nowMs();

  KineticsInstruments& instruments_;
  // The source of the run in progress, or of the last one; heard only while the right is held.
  KineticsSource* source_ = nullptr;
  // Every call that lets events run goes through it: the run may be deleted there, or stopped
  // and started anew. Each start and each end is a turn.
  platform::RunLife<KineticsRun> life_;
  daq::AcquisitionHold hold_;
  KineticsAcquisition& acquisition_;
  graph::GraphWindowState& window_;
  platform::Clock* clock_ = nullptr;
  platform::ClockTimer j810Restart_;
  platform::ClockTimer protocolTimer_;
  cond::ProtocolRun protocol_;
  State state_ = State::Idle;
  bool singleShot_ = false;
  std::int16_t setUpTrigger_ = 0;  // the set-up's trigger, restored when the run ends
  bool autoAdd_ = false;
  bool logY_ = false;
  bool pollOn_ = false;  // the protocol's poll is to keep ticking
  // A start (the source prepared, a protocol loaded and started) lets events run: a Stop
  // meanwhile is kept for its end.
  bool starting_ = false;
  bool stopWhileStarting_ = false;
  bool titrationComplete_ = false;  // the titration's last point came
};

}  // namespace acq
