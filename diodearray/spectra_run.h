#pragma once
// The acquisition side of the diode-array window: its data (the spectra matrix with its axes and
// average, the dark and reference spectra) and the run driven by its timer through the fast-scan
// recorder: polling, reading, converting, re-arming; the dark and reference recordings and the
// monitoring ticks. The run tells the window what to show by its signals; its polls, waits and
// timer run on an injectable clock.
//
// Every wait on the instrument has a deadline, each tick looks at the status word (a lost link
// ends the run with the driver's text), and no more spectra are read than the recording was
// started for.

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "daq/acquisition_right.h"
#include "data/data3d.h"
#include "data/data_set_header.h"
#include "diodearray/orvex_driver.h"
#include "platform/clock.h"
#include "platform/run_life.h"

namespace diodearray {

inline constexpr const char* kWaitingForTrigger = "Waiting for Trigger";
inline constexpr const char* kRunningText = "Running";
inline constexpr const char* kMeasurementInProgress = "Measurement in progress";
inline constexpr const char* kProcessingData = "Processing data";
inline constexpr const char* kNoDarkQuestion =
    "Dark spectrum not available. Do you want to run acquisition ?";
inline constexpr const char* kNoReferenceMessage =
    "Reference spectrum not available. Cannot run acquisition.";
inline constexpr const char* kClearDarkReferenceMessage =
    "Dark and reference spectrum will be cleared";
inline constexpr const char* kLinkErrorMessage = "Diode array link error";
inline constexpr const char* kNoAnswerMessage =
    "The diode array did not complete the measurement in time.";
// Extra time an instrument wait gets beyond what the measurement should take.
inline constexpr std::int64_t kWaitMarginMs = 5000;
// Status-word bit of a failed transfer (sticky until cleared).
inline constexpr std::int32_t kLinkFailedBit = 0x4000;

// Dark or reference spectrum over the whole detector; X and Y 1-based.
struct ReferenceTrace {
  std::vector<double> X = std::vector<double>(1, 0.0);
  std::vector<double> Y = std::vector<double>(1, 0.0);
  std::int32_t N = 0;
  data::DataSetHeader Header;
  std::int16_t Present = 0;
  // Counts of detector pixel p, 0 outside the spectrum.
  double countsAt(std::int32_t pixel) const {
    const auto k = static_cast<std::size_t>(pixel) + 1;
    return pixel >= 0 && k < Y.size() ? Y[k] : 0.0;
  }
};

struct DiodeArraySpectra {
  // Wavelengths, Times, Matrix (Values[pixel * S + spectrum]) and Header3D (Header).
  data::Data3D Spectra;
  // The running average with the axes it was built on.
  data::Data3D Average;
  std::int32_t SpectraCount = 0;
  std::string DataName;
  std::string AverageName;
  std::int16_t SpectraPresent = 0;
  std::int16_t DataSaved = 0;
  std::int16_t NothingAcquired = -1;
  std::int16_t AverageShown = 0;
  std::int16_t AverageCount = 0;
  ReferenceTrace DarkSpectrum;
  ReferenceTrace ReferenceSpectrum;
  // The set the window shows: the average while it is shown.
  const data::Data3D& shown() const { return AverageShown == -1 ? Average : Spectra; }
};

// "Counts", "T(%)", "UA", else empty.
std::string GetDADUnitY(std::int16_t code);
// One recorded value in the unit of mode, after the dark; transmittance clamped to +-500 and
// absorbance to +-5.
double ConvertPixelValue(double raw, const DiodeArraySpectra& s, std::int32_t pixel,
                         std::int16_t mode);
// ConvertPixelValue over whole spectra of the same pixels: what does not change from one
// spectrum to the next (the dark, the reference and its logarithm) is worked out once, so that
// an absorbance costs one logarithm. Gives exactly what ConvertPixelValue gives.
class SpectrumConverter {
 public:
  // Pixels firstPixel .. firstPixel + count - 1 of the set's dark and reference, in mode.
  void prepare(const DiodeArraySpectra& s, std::int32_t firstPixel, std::int32_t count,
               std::int16_t mode);
  // out[i] = ConvertPixelValue(raw[i], s, firstPixel + i, mode) for the count pixels.
  void convert(const float* raw, double* out) const;

 private:
  std::int16_t mode_ = 0;
  bool dark_ = false;
  std::vector<double> darkCounts_, reference_, logReference_;
};

// Time of each recorded spectrum (the end of its accumulation) for the three time bases.
std::vector<double> RunTimes(std::int32_t total, const std::array<float, 4>& measure,
                             const std::array<std::int16_t, 4>& average, float intTimeMs);
// Ticks of 100 ms between two spectra of a delayed series (at least 1).
std::int32_t DelayTicks(std::int16_t delayTenths, std::int16_t average1, float intTimeMs);
// "Measurement in progress  -  m mn s s " (or without the remaining time when r <= 0).
std::string RemainingTimeText(std::int32_t seconds);

// Busy: another acquisition holds the right to acquire; nothing was started or changed.
// Gone: the run was deleted while it waited (its window closed); nothing of it is touched
// again.
enum class WaitResult { Done, Stopped, Failed, TimedOut, Busy, Gone };

class SpectraRun : public QObject {
  Q_OBJECT
 public:
  // The label of the run: empty, "Waiting for Trigger" or "Running".
  enum class State { Idle, WaitingForTrigger, Running };

  // Over the instruments' driver of the diode array it records from; the run and the recordings
  // hold the instruments' right to acquire, and a run tells the controller's shot texts.
  explicit SpectraRun(DiodeArrayInstruments& instruments, QObject* parent = nullptr);
  ~SpectraRun() override;

  OrvexDriver& driver() const { return driver_; }
  // The clock of the polls, deadlines and waits, and of the timer. Null: the steady clock.
  void setClock(platform::Clock* clock);
  // Timersp: 100 ms ticks while a run polls, 1000 ms while monitoring.
  platform::ClockTimer& timer() { return timer_; }

  // Run asks whether to drop an unsaved data set (the action of the question). Unset: true.
  std::function<bool(int action)> confirmDiscardUnsaved;
  // "Auto Add": each data set goes into the average at the end of its run.
  void setAutoAdd(bool on) { autoAdd_ = on; }

  DiodeArraySpectra data;

  State state() const { return state_; }
  // A run (or a recording) owns the acquisition.
  bool runActive() const { return runActive_; }
  // Stop now was asked for and not yet acted on.
  bool stopRequested() const { return stopNow_; }
  bool monitoring() const { return monitoring_; }
  // The run is a series of spectra spaced by a delay; the next one waits for it.
  bool delayedSeries() const { return delayedSeries_; }
  bool waitingForDelay() const { return waitingForDelay_; }

  // The Run button. False when refused (nothing started), also while another acquisition runs.
  // A run that would be refused (transmittance or absorbance without a reference) is refused
  // before any question. Without a dark spectrum the user is asked whether to go on only where
  // the window offers to record one (darkRecordable), and never in ADC counts: raw counts need
  // no dark.
  bool run(bool darkRecordable = true);
  // The Stop now button.
  void stopNow() { stopNow_ = true; }
  // A tick of Timersp: the monitoring tick (monitoringDue) while monitoring, else the run's.
  void timerTick();
  // One tick of a run; a tick asked for while one runs is skipped.
  void tick();
  // The tick's work, once it holds the tick.
  void step();
  bool IsAcqReady() const { return state_ == State::WaitingForTrigger && runActive_; }
  // End of an acquisition (no-op unless a run or recording is active). False when the run went
  // in the handlers of its end: the caller goes no further.
  bool EndDiodeArrayAcquisition();

  // Waits for the spectrum a single start asked for: until taken, Stop now, a link failure or
  // its deadline; then finishes the recording (also after a stop).
  WaitResult HandleFastScan(std::int64_t deadlineMs);
  // Reads the recorded spectra (the last one stays) into X, Y(1..nbread), minus the dark when
  // present. False on a link failure.
  bool ReadSingleFastScan(std::vector<double>& X, std::vector<double>& Y, std::int32_t indexStart,
                          std::int32_t nbread);

  // Dark (true) or reference recording. Headers use the window's unit texts.
  WaitResult recordReference(bool dark, const std::string& xUnit, const std::string& yUnit);
  void clearReference(bool dark);

  // Monitoring: start (after the window's checks; false, nothing started, while another
  // acquisition runs) and the tick's work; a tick shows slot 1 in X, Y (1..pixelsRead). Stop
  // ends it at once, also inside a reading: the reading's recording is ended on the instrument,
  // the right given back, and the reading's tick touches nothing more.
  bool startMonitoring();
  void stopMonitoring();
  // Gone: the run was deleted during the reading; nothing of it is touched again.
  enum class MonitorTick { Shown, Ended, Failed, Gone };
  MonitorTick monitoringTick(std::vector<double>& X, std::vector<double>& Y);
  // The reading of a monitoring tick, once it holds the tick.
  MonitorTick monitoringReading(std::vector<double>& X, std::vector<double>& Y);

  // Once the recording has started: the matrix its read will fill, when the data set's own
  // cannot hold it, made ready on a thread of its own while the spectrometer records (fresh
  // memory can keep the system busy for hundreds of milliseconds, which the window must not
  // wait for). The read waits for it where it is not ready yet.
  void prepareMatrix();
  // Reads the finished recording into the matrix (at most TotalSpectra spectra); false on a
  // link failure, the spectra read so far kept; empty when the run went while events ran.
  std::optional<bool> readRecording();

  // Message of the last failure (empty when none); the window has shown it already.
  const std::string& lastError() const { return lastError_; }

  // Add: the data set goes into the average; false, with nothing changed, for a data set of
  // another shape. With the "Average " autosave on, a Save + of the average once per new count.
  bool addToAverage();
  // The average emptied: no data set in it, and the next autosave starts a new series.
  void clearAverage();
  // The average's count at its last autosave.
  std::int32_t averageAutosaved() const { return averageAutosaved_; }

 signals:
  // The label of the run changed (the pointer is the hourglass while it reads "Running").
  void stateChanged(diodearray::SpectraRun::State state,
                    const platform::RunLife<SpectraRun>::Emit&);
  // Run: the 3-D view is to be emptied and the window locked, before anything is sent.
  void started(const platform::RunLife<SpectraRun>::Emit&);
  // The average is shown: the window goes back to the last data set first.
  void leaveAverageView(const platform::RunLife<SpectraRun>::Emit&);
  // The trigger came: average and save commands off; the average view dropped (not redrawn).
  void triggered(const platform::RunLife<SpectraRun>::Emit&);
  // The end of the acquisition: controls back, lock released.
  void ended(const platform::RunLife<SpectraRun>::Emit&);
  void averageControlsEnabled(bool enabled, bool addEnabled,
                              const platform::RunLife<SpectraRun>::Emit&);
  void saveCommandsEnabled(bool enabled, const platform::RunLife<SpectraRun>::Emit&);
  // A data set is in `data` (end of a run or of a series): its surface and axes are drawn; the
  // average and the autosave follow, then dataSetShown.
  void spectraProcessed(const platform::RunLife<SpectraRun>::Emit&);
  // After the end-of-run processing: the active name (3-D view) or the slice (2-D view).
  void dataSetShown(const platform::RunLife<SpectraRun>::Emit&);
  // The average holds `count` data sets now (Add, or Auto Add at the end of a run).
  void averageAdded(std::int16_t count, const platform::RunLife<SpectraRun>::Emit&);
  // Add refused a data set of another shape.
  void averageRefused(const platform::RunLife<SpectraRun>::Emit&);
  // Save + of the average (or of the data set) is due, with the overwrite question off while
  // this is emitted.
  void autoSaveDue(bool average, const platform::RunLife<SpectraRun>::Emit&);
  // A delayed series took the spectrum of this column (the first of the series: first); the
  // 2-D view shows it as the live trace.
  void liveColumn(std::int32_t column, bool first, const platform::RunLife<SpectraRun>::Emit&);
  // The recording of a run is over: the syringe controller may stop.
  void recordingOver(const platform::RunLife<SpectraRun>::Emit&);
  // A monitoring tick is due (the window reads and draws it through monitoringTick).
  void monitoringDue(const platform::RunLife<SpectraRun>::Emit&);

 private:
  // False when the run's turn ended in the handler of its state: the caller goes no further.
  [[nodiscard]] bool setState(State s);
  // False as setState, in the handlers of the average's controls.
  [[nodiscard]] bool enableAverageControls(bool enabled, bool addEnabled);
  void setTimer(int intervalMs, bool enabled);
  std::int64_t nowMs();
  // Lets pending events run; false when the run went meanwhile.
  bool serveEvents();
  // Moves the shutter and waits for it to settle; false when the run went meanwhile.
  bool moveShutter(std::int16_t open, std::int16_t waitMs);
  void normalStep(std::int32_t spectraDone);
  void delayedStep(std::int32_t spectraDone);
  bool poll(std::int16_t mode, std::int32_t& spectraDone);
  bool linkOk(std::int16_t result) const;
  // The message of a failure; false when the run went (or its turn ended) while it was shown.
  bool fail(const std::string& text);
  void failRun(const std::string& text);
  void endStopped();
  // Monitoring leaves the instrument: the shutter closed for its mode, the right given back (once).
  void leaveMonitoredInstrument();
  // Monitoring over: the timer off and the instrument left.
  void endMonitoring();
  bool readSpectrum(std::int32_t index);
  // False: the run's turn ended in one of its handlers or its autosave (it went, or a new run
  // started).
  bool processSpectra();
  void rearmOrEnd();
  std::int64_t elapsedMs() { return nowMs() - runStartMs_; }

  DiodeArrayInstruments& instruments_;
  OrvexDriver& driver_;
  // Every call that lets events run goes through it: the run may be deleted there. Each start (a
  // Run, each recording of a triggered run, a dark or reference recording, monitoring) and each
  // end of monitoring is a turn: a reading back from its wait goes no further once monitoring was
  // stopped meanwhile, even when a new start followed, and what an ended run still had to do
  // after a handler in which a new one started is not done.
  platform::RunLife<SpectraRun> life_;
  daq::AcquisitionHold hold_;
  platform::Clock* clock_ = nullptr;
  platform::ClockTimer timer_;
  bool timerOn_ = false;
  bool autoAdd_ = false;
  std::int32_t averageAutosaved_ = 0;
  State state_ = State::Idle;
  bool runActive_ = false;
  bool stopNow_ = false;
  bool monitoring_ = false;
  bool delayedSeries_ = false;
  bool waitingForDelay_ = false;
  std::int32_t delayTicksLeft_ = 0;
  std::int16_t statusTickCount_ = 0;
  bool inTick_ = false;
  bool recordingOverDue_ = false;  // a recording runs whose end the controller is to hear of
  bool recording_ = false;
  std::int64_t runStartMs_ = 0;
  std::int64_t spectrumStartMs_ = 0;
  std::vector<float> values_;  // one recorded spectrum, sized from the request
  // Converted spectra not yet in the matrix: they go in together, a row of the matrix (one
  // pixel, consecutive spectra) at a time.
  std::vector<double> pending_;
  // See prepareMatrix(): not valid when none is asked for.
  std::future<data::Matrix> readyMatrix_;
  std::size_t readySize_ = 0;  // the values it holds
  SpectrumConverter converter_;
  std::int32_t spectraRead_ = 0;
  std::string lastError_;
};

}  // namespace diodearray
