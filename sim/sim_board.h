#pragma once
// The simulated acquisition board: eight analog inputs "0" to "7" (+-10 V), two analog outputs
// "0" and "1", one digital port of eight lines, two counters with a pulse generator.
//
// A buffered acquisition delivers blocks of volts at its scan rate once it runs: at once, or
// after an edge on its trigger line "PFI1" (trigger(), the simulated syringe controller's
// synchro line, or the automatic trigger a set delay after arming). Inputs follow their
// SimSignal plus Gaussian noise and are clipped to their limits, so a saturated input reads
// exactly +10 or -10 V. Data that the program does not take in time overflow the buffer: the
// acquisition then ends with the overrun error.
//
// Time: with a running Qt event loop the board follows the real clock through its timers;
// with the manual clock (chosen by setManualClock, or while no QCoreApplication exists) time
// passes only through advance(), and deliverBlock() hands out the next block at once, so tests
// never sleep.
//
// Every digital and analog write, and every configuration call, is recorded in the log.
//
// Environment: FLUXORA_SIMBOARD_AUTOTRIGGER_MS=n triggers an armed acquisition n ms after it
// was armed; FLUXORA_SIMBOARD_ABSENT=1 makes the board not answer its detection.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/board.h"
#include "platform/board_in_use.h"
#include "sim/sim_signal.h"

namespace sim {

class SimBoard;

inline constexpr int kSimInputCount = 8;
inline constexpr int kSimOutputCount = 2;
inline constexpr int kSimLineCount = 8;
inline constexpr int kSimCounterCount = 2;
inline constexpr double kSimMaxAggregateRate = 1.25e6;  // samples per second, all inputs
inline constexpr const char* kSimBoardType = "SIM-16E";

// One line write on a digital port.
struct LineWrite {
  int port = 0;
  int line = 0;
  int value = 0;
  bool operator==(const LineWrite&) const = default;
};

// One value written on an analog output.
struct AnalogWrite {
  int channel = 0;
  double volts = 0;
  bool operator==(const AnalogWrite&) const = default;
};

class SimAnalogInput : public platform::AnalogInput {
  Q_OBJECT
 public:
  explicit SimAnalogInput(SimBoard& board);
  platform::BoardStatus reset() override;
  platform::BoardStatus configure() override;
  platform::BoardStatus start() override;
  platform::BoardStatus stop() override;
  State state() const override { return state_; }
  int configuredInputCount() const override { return static_cast<int>(inputs_.size()); }

 private:
  friend class SimBoard;
  struct Input {
    int channel;
    double lower;
    double upper;
  };
  void halt();

  SimBoard& board_;
  State state_ = State::Idle;
  bool configured_ = false;
  std::vector<Input> inputs_;  // the configured list
  double rate_ = 0;
  std::int32_t scansPerEvent_ = 0;
  std::int32_t bufferSize_ = 0;
  bool triggered_ = false;
  bool continuous_ = false;
  double armedAt_ = 0;   // clock time of start() while armed
  double runStart_ = 0;  // clock time of the first scan
  std::int64_t scansDelivered_ = 0;
  std::uint64_t run_ = 0;  // changes at every start, stop and reset
};

class SimBoard : public QObject, public platform::Board {
  Q_OBJECT
 public:
  explicit SimBoard(QObject* parent = nullptr);
  ~SimBoard() override;
  // Back to the state of a new board: idle, default signals and lines, no injected failure, an
  // empty log. Objects connected to its buffered input stay connected.
  void restart();

  platform::AnalogInput& analogInput() override { return *ai_; }
  platform::AnalogInputPoint& analogInputPoint() override;
  platform::AnalogOutputPoint& analogOutputPoint() override;
  platform::DigitalIO& digitalIO() override;
  platform::Counter& counter() override;
  platform::PulseGenerator& pulseGenerator() override;
  platform::DeviceTools& deviceTools() override;
  SimAnalogInput& simAnalogInput() { return *ai_; }

  // --- Set-up of the simulation -----------------------------------------------------------
  void setPresent(bool present) { present_ = present; }
  bool present() const { return present_; }
  // The signal of analog input channel 0..7.
  void setSignal(int channel, const SimSignal& signal);
  const SimSignal& signal(int channel) const { return signals_.at(channel); }
  // Every input noiseless (noise 0) or not: tests of exact values turn the noise off.
  void setNoiseEnabled(bool on) { noiseOn_ = on; }
  void setSeed(std::uint64_t seed) { rng_.seed(seed); }
  // Automatic trigger n ms after arming; a negative delay turns it off.
  void setAutoTriggerDelayMs(int ms);
  int autoTriggerDelayMs() const { return autoTriggerMs_; }
  // Manual clock: time passes only through advance().
  void setManualClock(bool manual);
  bool manualClock() const { return manual_; }
  // Level read on an input line of the digital port.
  void setInputLine(int port, int line, int value);
  // The two monochromator steppers of a ZEL-450/200: steps on lines 4 (m = 0) and 6 (m = 1)
  // count in the direction the pulse generator sets on counter 1 - m (mode 1 down, 2 up); the
  // reference switch on line 5 or 7 reads 1 at and below its position once one is set.
  void setStepperPosition(int m, int steps) { stepper_.at(m) = steps; }
  int stepperPosition(int m) const { return stepper_.at(m); }
  void setReferenceSwitch(int m, int steps) {
    referenceAt_.at(m) = steps;
    hasReference_.at(m) = true;
  }
  void removeReferenceSwitch(int m) { hasReference_.at(m) = false; }
  // Count that the counter reads for a given source setting (setting 5).
  void setCounterSourceCount(std::int32_t source, std::int32_t count);
  void clearCounterSourceCounts() { sourceCounts_.clear(); }
  // The next `times` calls of an operation fail with the status (times < 0: every call).
  // Operations: "tools.query", "tools.reset", "aipoint.add", "aipoint.read", "ao.configure",
  // "ao.write", "dio.reset", "dio.port", "dio.lines", "dio.write", "dio.read",
  // "ai.configure", "ai.start", "counter.configure", "counter.start", "counter.read",
  // "pulse.configure", "pulse.start".
  void failOn(const std::string& operation, platform::BoardStatus status, int times = 1);
  void clearFailures() { failures_.clear(); }

  // --- Driving it -------------------------------------------------------------------------
 public slots:
  // An edge on the trigger line: starts an acquisition armed on "PFI1". True when it did.
  bool trigger();
  // Processes what is due at the current time: the automatic trigger, blocks, an overrun.
  // The board's timers call it; tests with the manual clock call advance().
  void tick();

 public:
  // Manual clock: lets the time pass, then tick().
  void advance(double seconds);
  // Hands out the next block of a running acquisition at once, whatever the clock says.
  // False when nothing runs.
  bool deliverBlock();
  // Ends a running acquisition with an error, or reports a warning without ending it.
  void injectError(platform::BoardStatus status, const std::string& context);
  void injectWarning(platform::BoardStatus status, const std::string& context);
  // Seconds on the board's clock.
  double now() const;
  // Seconds since the current shot began (the time its signals are at now), and whether that
  // shot began with a trigger edge rather than with an untriggered start.
  double sinceShot() const { return now() - shotTime(); }
  bool shotTriggered() const { return shotTriggered_; }

  // --- What happened ----------------------------------------------------------------------
  // Every call, in order, as text: "dio.write 0.2=1", "ao.write 0=5", "ai.start" ... Each
  // record keeps its latest kLogLimit entries (beyond, the older half goes): a board that runs
  // for hours (the bench) must neither grow without end nor stop for a long copy now and then.
  static constexpr std::size_t kLogLimit = std::size_t{1} << 20;
  const std::vector<std::string>& log() const { return log_; }
  const std::vector<LineWrite>& lineWrites() const { return lineWrites_; }
  const std::vector<AnalogWrite>& analogWrites() const { return analogWrites_; }
  void clearLog();
  // Current state of the outputs.
  int lineLevel(int port, int line) const;
  std::uint8_t lineDirections(int port) const;
  double outputVoltage(int channel) const { return outputs_.at(channel); }
  int pulseMode(int counter) const { return pulseModes_.at(counter); }

 signals:
  // An edge on the trigger line "PFI1" (the syringe controller's synchro), armed or not: the
  // instruments wired to the same line see it too.
  void triggerLineEdge();

 private:
  friend class SimAnalogInput;
  class PointInput;
  class PointOutput;
  class Dio;
  class CounterImpl;
  class Pulse;
  class Tools;

  void record(std::string entry) { keep(log_, std::move(entry)); }
  template <typename T>
  static void keep(std::vector<T>& record, T entry) {
    if (record.size() >= kLogLimit) {
      record.erase(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(kLogLimit / 2));
    }
    record.push_back(std::move(entry));
  }
  // 0 or the status of an injected failure of the operation.
  platform::BoardStatus failure(const std::string& operation);
  double sample(int channel, double t, double lower, double upper);
  void process(double now);
  bool emitBlock();
  void scheduleTimers();
  // A board created before the application follows the real clock once the application exists.
  void followApplicationClock();
  // Time of the current shot's t = 0, for single-point reads.
  double shotTime() const;

  std::unique_ptr<SimAnalogInput> ai_;
  std::unique_ptr<PointInput> pointInput_;
  std::unique_ptr<PointOutput> pointOutput_;
  std::unique_ptr<Dio> dio_;
  std::unique_ptr<CounterImpl> counter_;
  std::unique_ptr<Pulse> pulse_;
  std::unique_ptr<Tools> tools_;

  bool present_ = true;
  bool manual_ = true;
  bool clockChosen_ = false;  // setManualClock was called: no automatic choice any more
  bool noiseOn_ = true;
  int autoTriggerMs_ = -1;
  double manualNow_ = 0;
  double lastShot_ = -1;  // clock time of the last trigger or untriggered start
  bool shotTriggered_ = false;
  QElapsedTimer clock_;
  // Children, so that they move with the board to another thread.
  QTimer blockTimer_{this};
  QTimer autoTriggerTimer_{this};
  std::mt19937_64 rng_{20240611};
  std::normal_distribution<double> gauss_{0.0, 1.0};
  std::array<SimSignal, kSimInputCount> signals_;
  std::array<double, kSimOutputCount> outputs_{};
  std::array<std::uint8_t, 1> directions_{};
  std::array<std::array<int, kSimLineCount>, 1> latches_{};
  std::array<std::array<int, kSimLineCount>, 1> inputLevels_{};
  std::array<int, kSimCounterCount> pulseModes_{};
  std::array<int, 2> stepper_{};
  std::array<int, 2> referenceAt_{};
  std::array<bool, 2> hasReference_{};
  std::map<std::int32_t, std::int32_t> sourceCounts_;
  struct Failure {
    platform::BoardStatus status;
    int times;
  };
  std::map<std::string, Failure> failures_;
  std::vector<std::string> log_;
  std::vector<LineWrite> lineWrites_;
  std::vector<AnalogWrite> analogWrites_;
};

// The simulated board of this machine, created and installed as the board in use on first use
// (it lives until the program ends). Whoever may install it may reach the board in use, so this
// header brings platform/board_in_use.h with it.
SimBoard& InstallSimulatedBoard();

// Default signals of a stopped-flow shot: input 0 a first-order rise, input 2 a two-step
// kinetic, inputs 1 and 3 steady reference levels, the temperature inputs 3 and 7 at 25 °C.
std::array<SimSignal, kSimInputCount> DefaultShotSignals();

}  // namespace sim
