/*
 * Simulates a data acquisition board in memory, with small device classes that share one SimBoard
 * holding the line levels, outputs, stepper positions, log and clock. A buffered acquisition goes
 * from configure() to start(), which either runs at once or arms and waits for trigger(). From
 * then on tick() or advance() calls process(), which compares the elapsed time with the scans
 * already delivered and lets emitBlock() compute and emit the blocks due. Signal handlers may call
 * back into the board while a block is being emitted, so halt() and start() change a run number
 * that the delivery code compares afterwards.
 */
#include "sim/sim_board.h"

#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/board_in_use.h"

namespace sim {

using platform::BoardStatus;
using platform::kBoardOk;

namespace {

// Kept as a double because configure() compares it with a product that could overflow in integers.
constexpr double kMaxBufferBytes = 1024.0 * 1024.0 * 1024.0;
// The timers poll at least this often while an acquisition runs or waits.
constexpr int kMaxPollMs = 100;

// Six significant digits, so 0.1 gives "0.1" and 2.5 gives "2.5" in the log. The longest such
// text, with sign and exponent, fits well within the 32 characters.
std::string volts(double v) {
  char text[32];
  // "%g" of the C library would follow the process locale.
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6).ptr;
  return std::string(text, end);
}

// Takes whole numbers from 0 to 3600000 and gives the fallback for everything else. Trailing
// characters are refused too: "250ms" stops at the "m" and yields the fallback, not 250. A number
// too large for long comes back as its extreme value and fails the range test.
int envMs(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v < 0 || v > 3600000) return fallback;
  return static_cast<int>(v);
}

// Channel numbers of a text when all of them exist on the board.
std::optional<std::vector<int>> channelsWithin(const std::string& text, int count) {
  // One bad channel rejects the whole text: with a count of 2, a list holding 0 and 2 gives
  // nothing, not just channel 0.
  auto channels = platform::ParseChannelText(text);
  if (!channels || channels->empty()) return std::nullopt;
  for (int c : *channels) {
    if (c >= count) return std::nullopt;
  }
  return channels;
}

// Equal limits are refused as well as reversed ones. Since lower < upper holds afterwards,
// sample() can pass both to std::clamp, which requires that order.
bool validLimits(const platform::InputChannelSpec& spec) {
  return std::isfinite(spec.lowerLimit) && std::isfinite(spec.upperLimit) &&
         spec.lowerLimit < spec.upperLimit && spec.lowerLimit >= -10.0 && spec.upperLimit <= 10.0;
}

}  // namespace

// --- Single-point input -----------------------------------------------------------------------

class SimBoard::PointInput : public platform::AnalogInputPoint {
 public:
  explicit PointInput(SimBoard& board) : board_(board) {}
  BoardStatus addChannels(const platform::InputChannelSpec& spec) override {
    board_.record("aipoint.add " + spec.channels + " [" + volts(spec.lowerLimit) + "," +
                  volts(spec.upperLimit) + "] mode=" + std::to_string(spec.inputMode) +
                  " coupling=" + std::to_string(spec.coupling));
    if (BoardStatus s = board_.failure("aipoint.add")) return s;
    // Both checks come before the spec is stored, so read() can use the stored texts without
    // checking them again.
    if (!channelsWithin(spec.channels, kSimInputCount)) return platform::kBoardBadChannel;
    if (!validLimits(spec)) return platform::kBoardBadLimits;
    channels_.push_back(spec);
    return kBoardOk;
  }
  BoardStatus read(std::vector<double>& out) override {
    board_.record("aipoint.read");
    // An injected failure or an empty channel list returns before the output vector is touched, so
    // the caller's old values remain.
    if (BoardStatus s = board_.failure("aipoint.read")) return s;
    if (channels_.empty()) return platform::kBoardNotConfigured;
    out.clear();
    // Single-point reads follow the same shot as the buffered input: with the clock at 12.5 s and
    // a shot begun at 10 s, the signals are evaluated at 2.5 s. Before the first shot the time is
    // about 0. It is taken once, so all channels of one read belong to the same moment.
    double t = board_.now() - board_.shotTime();
    for (const auto& spec : channels_) {
      // Values come out in the order the specs were added, and within a spec in the order of its
      // channel text. A channel added twice is sampled twice, each time with its own noise.
      auto list = platform::ParseChannelText(spec.channels);
      for (int c : *list) {
        out.push_back(board_.sample(c, t, spec.lowerLimit, spec.upperLimit));
      }
    }
    return kBoardOk;
  }

 private:
  SimBoard& board_;
};

// --- Single-point output ----------------------------------------------------------------------

class SimBoard::PointOutput : public platform::AnalogOutputPoint {
 public:
  explicit PointOutput(SimBoard& board) : board_(board) {}
  BoardStatus configure() override {
    board_.record("ao.configure " + channels_ + " upper=" + volts(upperLimit_));
    if (BoardStatus s = board_.failure("ao.configure")) return s;
    return check();
  }
  BoardStatus write(double v) override {
    board_.record("ao.write " + channels_ + "=" + volts(v));
    if (BoardStatus s = board_.failure("ao.write")) return s;
    // Channels and limit are checked again here because they are plain settings that can change
    // after configure(), and the loop below indexes outputs_ without a bound check.
    if (BoardStatus s = check()) return s;
    // The range is symmetric around zero: an upper limit of 5 accepts -5 to 5. Not-a-number needs
    // the separate test, as it would pass both comparisons.
    if (!std::isfinite(v) || v > upperLimit_ || v < -upperLimit_) {
      return platform::kBoardValueOutOfRange;
    }
    auto list = platform::ParseChannelText(channels_);
    for (int c : *list) {
      // Every channel in the text receives the same voltage, and each one gets its own entry in
      // the write record.
      board_.outputs_[c] = v;
      keep(board_.analogWrites_, AnalogWrite{c, v});
    }
    return kBoardOk;
  }

 private:
  BoardStatus check() const {
    if (!channelsWithin(channels_, kSimOutputCount)) return platform::kBoardBadChannel;
    // Written as a negated range so that a not-a-number limit is refused too.
    if (!(upperLimit_ > 0 && upperLimit_ <= 10.0)) return platform::kBoardBadLimits;
    return kBoardOk;
  }
  SimBoard& board_;
};

// --- Digital lines ----------------------------------------------------------------------------

class SimBoard::Dio : public platform::DigitalIO {
 public:
  explicit Dio(SimBoard& board) : board_(board) {}
  BoardStatus reset() override {
    board_.record("dio.reset");
    if (BoardStatus s = board_.failure("dio.reset")) return s;
    // All lines become inputs with their latches low. The levels set with setInputLine() and the
    // stepper positions stay as they are.
    board_.directions_.fill(0);
    for (auto& port : board_.latches_) port.fill(0);
    return kBoardOk;
  }
  BoardStatus setPortInput(int port) override {
    board_.record("dio.port " + std::to_string(port) + " input");
    if (BoardStatus s = board_.failure("dio.port")) return s;
    if (!validPort(port)) return platform::kBoardBadLine;
    board_.directions_[port] = 0;
    return kBoardOk;
  }
  BoardStatus setLineDirections(int port, std::uint8_t mask) override {
    board_.record("dio.lines " + std::to_string(port) + " mask=" + std::to_string(mask));
    if (BoardStatus s = board_.failure("dio.lines")) return s;
    if (!validPort(port)) return platform::kBoardBadLine;
    board_.directions_[port] = mask;
    return kBoardOk;
  }
  BoardStatus writeLine(int port, int line, int value) override {
    board_.record("dio.write " + std::to_string(port) + "." + std::to_string(line) + "=" +
                  std::to_string(value));
    if (BoardStatus s = board_.failure("dio.write")) return s;
    if (!validPort(port) || line < 0 || line >= kSimLineCount) return platform::kBoardBadLine;
    if ((board_.directions_[port] & (1u << line)) == 0) return platform::kBoardLineIsInput;
    int level = value != 0 ? 1 : 0;
    // A step is a rising edge, so writing 1 twice moves the motor once and a 0 is needed in
    // between. This must run before the latch is updated below, or the old level would be lost and
    // no edge seen.
    if ((line == 4 || line == 6) && level == 1 && board_.latches_[port][line] == 0) {
      const int m = line == 4 ? 0 : 1;
      board_.stepper_[m] += board_.pulseModes_[1 - m] == 1 ? -1 : 1;
    }
    board_.latches_[port][line] = level;
    keep(board_.lineWrites_, LineWrite{port, line, level});
    return kBoardOk;
  }
  BoardStatus readLine(int port, int line, int& value) override {
    if (BoardStatus s = board_.failure("dio.read")) return s;
    if (!validPort(port) || line < 0 || line >= kSimLineCount) return platform::kBoardBadLine;
    bool output = (board_.directions_[port] & (1u << line)) != 0;
    // An output line reads back its own latch; a level set with setInputLine() shows only while
    // the line is an input.
    value = output ? board_.latches_[port][line] : board_.inputLevels_[port][line];
    if (!output && (line == 5 || line == 7) && board_.hasReference_[line == 5 ? 0 : 1]) {
      const int m = line == 5 ? 0 : 1;
      // A reference switch that is set overrides the simulated input level. With the switch at 0,
      // a stepper at 3 reads 0, and at 0 or -2 it reads 1.
      value = board_.stepper_[m] <= board_.referenceAt_[m] ? 1 : 0;
    }
    return kBoardOk;
  }

 private:
  static bool validPort(int port) { return port == 0; }
  SimBoard& board_;
};

// --- Counter and pulse generator --------------------------------------------------------------

class SimBoard::CounterImpl : public platform::Counter {
 public:
  explicit CounterImpl(SimBoard& board) : board_(board) {}
  BoardStatus reset() override {
    board_.record("counter.reset");
    // Forgets the settings, among them the source in setting 5. The counts given to
    // setCounterSourceCount() belong to the board and remain.
    settings_.clear();
    running_ = false;
    return kBoardOk;
  }
  BoardStatus configure() override {
    board_.record("counter.configure source=" + std::to_string(setting(5)));
    return board_.failure("counter.configure");
  }
  BoardStatus start() override {
    board_.record("counter.start");
    if (BoardStatus s = board_.failure("counter.start")) return s;
    running_ = true;
    return kBoardOk;
  }
  BoardStatus stop() override {
    board_.record("counter.stop");
    running_ = false;
    return kBoardOk;
  }
  BoardStatus readCount(std::int32_t& count) override {
    if (BoardStatus s = board_.failure("counter.read")) return s;
    // The count is looked up by the source setting current at this call. A source without a count
    // reads 0 and is not an error.
    auto it = board_.sourceCounts_.find(setting(5));
    count = it == board_.sourceCounts_.end() ? 0 : it->second;
    return kBoardOk;
  }

 private:
  SimBoard& board_;
  bool running_ = false;
};

class SimBoard::Pulse : public platform::PulseGenerator {
 public:
  explicit Pulse(SimBoard& board) : board_(board) {}
  BoardStatus reset() override {
    board_.record("pulse.reset");
    settings_.clear();
    // Resets only the generator's own choice. The mode last started on a counter stays in
    // pulseModes_, so a stepper keeps its direction after reset() and stop().
    counter_ = 0;
    mode_ = 0;
    return kBoardOk;
  }
  BoardStatus configure() override {
    board_.record("pulse.configure counter=" + std::to_string(counter_) +
                  " mode=" + std::to_string(mode_));
    if (BoardStatus s = board_.failure("pulse.configure")) return s;
    // Only checks the counter number; the mode reaches the steppers in start().
    if (counter_ < 0 || counter_ >= kSimCounterCount) return platform::kBoardBadCounter;
    return kBoardOk;
  }
  BoardStatus start() override {
    board_.record("pulse.start counter=" + std::to_string(counter_));
    if (BoardStatus s = board_.failure("pulse.start")) return s;
    // Checked again because the counter may have been changed since configure(), and it indexes
    // pulseModes_ directly.
    if (counter_ < 0 || counter_ >= kSimCounterCount) return platform::kBoardBadCounter;
    board_.pulseModes_[counter_] = mode_;
    return kBoardOk;
  }
  BoardStatus stop() override {
    board_.record("pulse.stop counter=" + std::to_string(counter_));
    return kBoardOk;
  }

 private:
  SimBoard& board_;
};

// --- Device tools -----------------------------------------------------------------------------

class SimBoard::Tools : public platform::DeviceTools {
 public:
  explicit Tools(SimBoard& board) : board_(board) {}
  BoardStatus queryDeviceType(int device, std::string& typeName) override {
    board_.record("tools.query " + std::to_string(device));
    if (BoardStatus s = board_.failure("tools.query")) return s;
    // The board answers as device 1 only, and not even there while it is set absent.
    if (!board_.present_ || device != 1) return platform::kBoardNotFound;
    typeName = kSimBoardType;
    return kBoardOk;
  }
  BoardStatus resetDevice(int device) override {
    board_.record("tools.reset " + std::to_string(device));
    if (BoardStatus s = board_.failure("tools.reset")) return s;
    if (!board_.present_ || device != 1) return platform::kBoardNotFound;
    // Ends the acquisition without any signal. Its configuration remains, so start() works again
    // without another configure(), and lines and outputs keep their levels.
    board_.ai_->halt();
    return kBoardOk;
  }

 private:
  SimBoard& board_;
};

// --- Buffered input ---------------------------------------------------------------------------

SimAnalogInput::SimAnalogInput(SimBoard& board) : board_(board) {}

// The one way into Idle, shared by stop, reset, errors and the end of a single event. The new run
// number tells a delivery loop further up the call stack that its run is over, even if a handler
// has already started another.
void SimAnalogInput::halt() {
  state_ = State::Idle;
  ++run_;
  board_.blockTimer_.stop();
  board_.autoTriggerTimer_.stop();
}

// Unlike stop(), this also drops the settings and the configured list, so configure() must succeed
// again before the next start().
BoardStatus SimAnalogInput::reset() {
  board_.record("ai.reset");
  halt();
  resetSettings();
  configured_ = false;
  inputs_.clear();
  return kBoardOk;
}

BoardStatus SimAnalogInput::configure() {
  board_.record(
      "ai.configure rate=" + volts(scanRate()) + " perEvent=" + std::to_string(scansPerEvent()) +
      " buffer=" + std::to_string(bufferSize()) + " start=" + std::to_string(startType()) +
      (startSource().empty() ? "" : ":" + startSource()) + " stop=" + std::to_string(stopType()));
  if (BoardStatus s = board_.failure("ai.configure")) return s;
  // Tested before configured_ is cleared, so a call during a run is refused without disturbing
  // that run. Past this point a rejected setting leaves the input unconfigured, and start()
  // refuses to run.
  if (state_ != State::Idle) return platform::kBoardBusy;
  configured_ = false;
  std::vector<Input> inputs;
  for (const auto& spec : channels()) {
    auto list = channelsWithin(spec.channels, kSimInputCount);
    if (!list) return platform::kBoardBadChannel;
    if (!validLimits(spec)) return platform::kBoardBadLimits;
    // Flattens the channel texts into one entry per channel. This order becomes the row order of
    // the emitted blocks.
    for (int c : *list) inputs.push_back({c, spec.lowerLimit, spec.upperLimit});
  }
  if (inputs.empty()) return platform::kBoardBadChannel;
  double n = static_cast<double>(inputs.size());
  // The limit covers all inputs together: eight inputs may run at up to 156250 scans per second,
  // since 8 * 156250 = 1.25e6, while 200000 is refused.
  if (!std::isfinite(scanRate()) || scanRate() <= 0 || scanRate() * n > kSimMaxAggregateRate) {
    return platform::kBoardBadRate;
  }
  // The buffer must hold at least one event. process() waits for a full event before delivering,
  // so a smaller buffer would overflow first.
  if (scansPerEvent() < 1 || bufferSize() < scansPerEvent()) return platform::kBoardBadBuffer;
  // Multiplied as doubles to avoid integer overflow. With eight inputs a scan takes 64 bytes, so
  // the largest accepted buffer is 16777216 scans.
  if (static_cast<double>(bufferSize()) * n * sizeof(double) > kMaxBufferBytes) {
    return platform::kBoardNoMemory;
  }
  bool edge = startType() == platform::kStartDigitalEdge;
  // A start source is needed only for an edge start. Its name is not compared here; trigger() does
  // that when an edge arrives.
  if ((startType() != platform::kStartImmediate && !edge) || (edge && startSource().empty()) ||
      (stopType() != platform::kStopAfterOneEvent && stopType() != platform::kStopContinuous)) {
    return platform::kBoardBadCondition;
  }
  // Everything has passed, so the accepted values are copied as a set. A run uses these copies,
  // and a rate or size changed later waits for the next configure().
  inputs_ = std::move(inputs);
  rate_ = scanRate();
  scansPerEvent_ = scansPerEvent();
  bufferSize_ = bufferSize();
  triggered_ = edge;
  continuous_ = stopType() == platform::kStopContinuous;
  configured_ = true;
  return kBoardOk;
}

BoardStatus SimAnalogInput::start() {
  board_.record("ai.start");
  if (BoardStatus s = board_.failure("ai.start")) return s;
  if (!configured_) return platform::kBoardNotConfigured;
  if (state_ != State::Idle) return platform::kBoardBusy;
  // Must come before now() is read: switching to the real clock restarts it, and a time read
  // earlier would be on the old scale.
  board_.followApplicationClock();
  ++run_;
  scansDelivered_ = 0;
  double now = board_.now();
  if (triggered_) {
    state_ = State::Armed;
    armedAt_ = now;
  } else {
    state_ = State::Running;
    runStart_ = now;
    // A start without a trigger begins a shot of its own, so single-point reads count from here as
    // well. An armed start leaves the previous shot in force until the edge.
    board_.lastShot_ = now;
    board_.shotTriggered_ = false;
  }
  // Comes last because the choice of timer depends on the state, start time and arming time set
  // above.
  board_.scheduleTimers();
  return kBoardOk;
}

// Scans that do not yet fill an event are dropped, and no signal is emitted. The configuration
// stays valid for another start().
BoardStatus SimAnalogInput::stop() {
  board_.record("ai.stop");
  halt();
  return kBoardOk;
}

// --- The board --------------------------------------------------------------------------------

SimBoard::SimBoard(QObject* parent)
    : QObject(parent),
      ai_(std::make_unique<SimAnalogInput>(*this)),
      pointInput_(std::make_unique<PointInput>(*this)),
      pointOutput_(std::make_unique<PointOutput>(*this)),
      dio_(std::make_unique<Dio>(*this)),
      counter_(std::make_unique<CounterImpl>(*this)),
      pulse_(std::make_unique<Pulse>(*this)),
      tools_(std::make_unique<Tools>(*this)),
      signals_(DefaultShotSignals()) {
  // Without an application object timers cannot fire, so time then moves only through advance().
  // start() looks again, in case the application was created later.
  manual_ = QCoreApplication::instance() == nullptr;
  clock_.start();
  autoTriggerMs_ = envMs("FLUXORA_SIMBOARD_AUTOTRIGGER_MS", -1);
  const char* absent = std::getenv("FLUXORA_SIMBOARD_ABSENT");
  present_ = absent == nullptr || std::string(absent) != "1";
  blockTimer_.setTimerType(Qt::PreciseTimer);
  connect(&blockTimer_, &QTimer::timeout, this, &SimBoard::tick);
  autoTriggerTimer_.setSingleShot(true);
  connect(&autoTriggerTimer_, &QTimer::timeout, this, &SimBoard::tick);
}

// The buffered input is reset in place because other objects are connected to its signals. The
// other devices are replaced by new ones, so a reference to one of them obtained earlier must be
// fetched again. The halt comes first, so a restart made from inside a data handler also ends the
// delivery loop.
void SimBoard::restart() {
  ai_->halt();
  ai_->resetSettings();
  ai_->configured_ = false;
  ai_->inputs_.clear();
  ai_->rate_ = 0;
  ai_->scansPerEvent_ = 0;
  ai_->bufferSize_ = 0;
  ai_->triggered_ = false;
  ai_->continuous_ = false;
  ai_->armedAt_ = 0;
  ai_->runStart_ = 0;
  ai_->scansDelivered_ = 0;
  pointInput_ = std::make_unique<PointInput>(*this);
  pointOutput_ = std::make_unique<PointOutput>(*this);
  dio_ = std::make_unique<Dio>(*this);
  counter_ = std::make_unique<CounterImpl>(*this);
  pulse_ = std::make_unique<Pulse>(*this);
  tools_ = std::make_unique<Tools>(*this);
  manual_ = QCoreApplication::instance() == nullptr;
  clockChosen_ = false;
  noiseOn_ = true;
  autoTriggerMs_ = envMs("FLUXORA_SIMBOARD_AUTOTRIGGER_MS", -1);
  const char* absent = std::getenv("FLUXORA_SIMBOARD_ABSENT");
  present_ = absent == nullptr || std::string(absent) != "1";
  manualNow_ = 0;
  lastShot_ = -1;
  clock_.restart();
  // The same seed as a new board, so the noise repeats from run to run.
  rng_.seed(20240611);
  // The distribution may hold back a second value from its last draw; without this the first noise
  // value could stem from before the restart.
  gauss_.reset();
  signals_ = DefaultShotSignals();
  outputs_ = {};
  directions_ = {};
  latches_ = {};
  inputLevels_ = {};
  pulseModes_ = {};
  stepper_ = {};
  referenceAt_ = {};
  hasReference_ = {};
  sourceCounts_.clear();
  failures_.clear();
  log_.clear();
  lineWrites_.clear();
  analogWrites_.clear();
}

SimBoard::~SimBoard() {
  blockTimer_.stop();
  autoTriggerTimer_.stop();
}

platform::AnalogInputPoint& SimBoard::analogInputPoint() {
  return *pointInput_;
}
platform::AnalogOutputPoint& SimBoard::analogOutputPoint() {
  return *pointOutput_;
}
platform::DigitalIO& SimBoard::digitalIO() {
  return *dio_;
}
platform::Counter& SimBoard::counter() {
  return *counter_;
}
platform::PulseGenerator& SimBoard::pulseGenerator() {
  return *pulse_;
}
platform::DeviceTools& SimBoard::deviceTools() {
  return *tools_;
}

void SimBoard::setSignal(int channel, const SimSignal& signal) {
  // Takes effect from the next sample, also in a running acquisition. A channel outside 0 to 7
  // throws std::out_of_range.
  signals_.at(channel) = signal;
}

void SimBoard::setAutoTriggerDelayMs(int ms) {
  autoTriggerMs_ = ms < 0 ? -1 : ms;
  // An input that is already armed gets its new due time at once, still counted from arming: armed
  // at 10.0 s and set to 500 ms at 10.2 s, it fires after another 300 ms.
  scheduleTimers();
}

void SimBoard::followApplicationClock() {
  if (!clockChosen_ && manual_ && QCoreApplication::instance() != nullptr) {
    setManualClock(false);
    // setManualClock() marks the clock as chosen by the caller. This switch was automatic, so the
    // mark is taken back.
    clockChosen_ = false;
  }
}

void SimBoard::setManualClock(bool manual) {
  clockChosen_ = true;
  if (manual == manual_) return;
  // Read before manual_ changes, since that flag decides which clock now() reads.
  double t = now();
  manual_ = manual;
  if (manual) {
    manualNow_ = t;
    blockTimer_.stop();
    autoTriggerTimer_.stop();
  } else {
    // Carry the time on so that a running acquisition does not jump.
    clock_.restart();
    double offset = t;
    // The restarted clock begins at 0, so the start times move back by the time already passed.
    // With the manual clock at 12 s and a run started at 10 s, the start becomes -2 s and the run
    // is still 2 s old.
    ai_->armedAt_ -= offset;
    ai_->runStart_ -= offset;
    if (lastShot_ >= 0) lastShot_ -= offset;
    scheduleTimers();
  }
}

void SimBoard::setInputLine(int port, int line, int value) {
  inputLevels_.at(port).at(line) = value != 0 ? 1 : 0;
}

void SimBoard::setCounterSourceCount(std::int32_t source, std::int32_t count) {
  sourceCounts_[source] = count;
}

void SimBoard::failOn(const std::string& operation, BoardStatus status, int times) {
  // Replaces an earlier failure set for the same operation; the two do not add up.
  failures_[operation] = {status, times};
}

BoardStatus SimBoard::failure(const std::string& operation) {
  auto it = failures_.find(operation);
  if (it == failures_.end()) return kBoardOk;
  BoardStatus status = it->second.status;
  // Counts down once per call: with times = 2 the first two calls fail and the third succeeds. A
  // negative count never runs down. The status is copied above because the entry may be erased
  // here.
  if (it->second.times > 0 && --it->second.times == 0) failures_.erase(it);
  return status;
}

double SimBoard::now() const {
  return manual_ ? manualNow_ : static_cast<double>(clock_.nsecsElapsed()) * 1e-9;
}

double SimBoard::shotTime() const {
  // A negative time stands for no shot yet; returning the current time puts the signals at their t
  // = 0.
  return lastShot_ < 0 ? now() : lastShot_;
}

double SimBoard::sample(int channel, double t, double lower, double upper) {
  const SimSignal& s = signals_.at(channel);
  double v = s.at(t);
  // A noiseless input draws no random number, so changing which inputs have noise also shifts the
  // sequence the others see.
  if (noiseOn_ && s.noise > 0) v += s.noise * gauss_(rng_);
  // Saturation gives the limit itself, which callers compare for equality.
  return std::clamp(v, lower, upper);
}

void SimBoard::clearLog() {
  log_.clear();
  lineWrites_.clear();
  analogWrites_.clear();
}

int SimBoard::lineLevel(int port, int line) const {
  return latches_.at(port).at(line);
}

std::uint8_t SimBoard::lineDirections(int port) const {
  return directions_.at(port);
}

bool SimBoard::trigger() {
  // Emitted first and whatever the state, as other instruments share the line. A directly
  // connected handler runs before the check below, so if it stops the input, this edge starts
  // nothing.
  emit triggerLineEdge();
  SimAnalogInput& ai = *ai_;
  // An edge during a run or while idle changes nothing here: a running shot is not restarted.
  if (ai.state_ != platform::AnalogInput::State::Armed ||
      ai.startSource() != platform::kTriggerLine) {
    return false;
  }
  record("pfi1.edge");
  double t = now();
  ai.state_ = platform::AnalogInput::State::Running;
  ai.runStart_ = t;
  ai.scansDelivered_ = 0;
  lastShot_ = t;
  shotTriggered_ = true;
  autoTriggerTimer_.stop();
  scheduleTimers();
  return true;
}

void SimBoard::tick() {
  process(now());
}

void SimBoard::advance(double seconds) {
  // Zero or a negative step leaves the time where it is but still processes what is due. The whole
  // step is handled at once, so a continuous run can overflow its buffer in one long step.
  if (seconds > 0) manualNow_ += seconds;
  if (manual_) process(manualNow_);
}

void SimBoard::process(double t) {
  SimAnalogInput& ai = *ai_;
  using State = platform::AnalogInput::State;
  if (ai.state_ == State::Armed && autoTriggerMs_ >= 0) {
    // Armed at 2.0 s with a delay of 250 ms, the shot is due at 2.25 s. If the timer calls only at
    // 2.258 s, the start is set back to 2.25 s and the scans of those 8 ms are already due.
    double due = ai.armedAt_ + autoTriggerMs_ * 1e-3;
    if (t >= due && trigger()) {
      // The shot began when the trigger was due, not when it was noticed.
      ai.runStart_ = due;
      lastShot_ = due;
    }
  }
  if (ai.state_ != State::Running) return;
  // Remembers which run this time belongs to. A data handler may stop and start again, leaving the
  // state at Running for a new run that must not be filled by this loop.
  std::uint64_t run = ai.run_;
  while (ai.state_ == State::Running && ai.run_ == run) {
    // The small allowance keeps a scan due at exactly t from being lost to rounding.
    auto produced = static_cast<std::int64_t>(std::floor((t - ai.runStart_) * ai.rate_ + 1e-6));
    // A single-event acquisition stops acquiring after its event.
    if (!ai.continuous_) produced = std::min<std::int64_t>(produced, ai.scansPerEvent_);
    std::int64_t waiting = produced - ai.scansDelivered_;
    // At 1000 scans per second with events of 100 and a buffer of 500, a step of 0.5 s gives five
    // blocks, while 0.6 s leaves 600 scans waiting and ends the run before any of them is
    // delivered. A single event cannot overflow, as its count is capped at one event and the
    // buffer holds that much.
    if (waiting > ai.bufferSize_) {
      injectError(platform::kBoardOverrun, "Analog input acquisition");
      return;
    }
    // Only whole events go out; the remainder waits for a later call.
    if (waiting < ai.scansPerEvent_) break;
    emitBlock();
  }
}

bool SimBoard::deliverBlock() {
  if (ai_->state_ != platform::AnalogInput::State::Running) return false;
  // This can run ahead of the clock. The block counts as delivered, so process() stays quiet until
  // the clock has passed those scans and reached the end of the next event.
  emitBlock();
  return true;
}

bool SimBoard::emitBlock() {
  SimAnalogInput& ai = *ai_;
  const int inputs = static_cast<int>(ai.inputs_.size());
  const int scans = ai.scansPerEvent_;
  platform::VoltBlock block(inputs, scans);
  const std::int64_t first = ai.scansDelivered_;
  for (int k = 0; k < inputs; ++k) {
    const auto& in = ai.inputs_[k];
    for (int j = 0; j < scans; ++j) {
      // Computed from the scan number, not by adding up intervals, so rounding does not accumulate
      // and blocks join without a gap: at 1000 scans per second, scan 250 is at 0.25 s.
      double t = static_cast<double>(first + j) / ai.rate_;
      block(k, j) = sample(in.channel, t, in.lower, in.upper);
    }
  }
  // Counted before the signal goes out, so a handler that asks for another block gets the
  // following scans and not these again.
  ai.scansDelivered_ += scans;
  std::uint64_t run = ai.run_;
  if (!ai.continuous_) {
    // A single-event acquisition is complete once its event is out.
    ai.halt();
    run = ai.run_;
  }
  emit ai.acquiredData(block);
  // The handler may have stopped, re-armed or reset the input meanwhile.
  return ai.run_ == run;
}

void SimBoard::injectError(BoardStatus status, const std::string& context) {
  // Halted first, so the error handler finds the input idle and may configure or start it again.
  ai_->halt();
  emit ai_->acquisitionError(status, context);
}

void SimBoard::injectWarning(BoardStatus status, const std::string& context) {
  emit ai_->acquisitionWarning(status, context);
}

void SimBoard::scheduleTimers() {
  if (manual_) return;
  using State = platform::AnalogInput::State;
  const SimAnalogInput& ai = *ai_;
  if (ai.state_ == State::Armed && autoTriggerMs_ >= 0) {
    // Rounded up so that the timer does not fire before the due time: 12.3 ms left becomes 13 ms.
    // A due time already past gives 0, which fires on the next pass of the event loop.
    double left = ai.armedAt_ + autoTriggerMs_ * 1e-3 - now();
    autoTriggerTimer_.start(std::max(0, static_cast<int>(std::ceil(left * 1000))));
  } else {
    autoTriggerTimer_.stop();
  }
  if (ai.state_ == State::Running) {
    // One poll per event, held between 1 and 100 ms. Events of 1000 scans at 1000 per second are
    // polled every 100 ms; events of 0.1 ms are polled every 1 ms, and process() then emits
    // several blocks per call.
    double eventMs = ai.scansPerEvent_ / ai.rate_ * 1000.0;
    blockTimer_.start(std::clamp(static_cast<int>(eventMs), 1, kMaxPollMs));
  } else {
    blockTimer_.stop();
  }
}

// The first call creates the board and makes it current. Later calls return the same board without
// installing it again, even if another one has become current since.
SimBoard& InstallSimulatedBoard() {
  // Never destroyed: the program's last events may still reach it at exit.
  static SimBoard* board = [] {
    auto* b = new SimBoard;
    platform::SetCurrentBoard(b);
    return b;
  }();
  return *board;
}

std::array<SimSignal, kSimInputCount> DefaultShotSignals() {
  // Comes to about 5.467 V; going back, 18.75 * 5.467 - 77.5 gives 25.
  const double celsius25 = (25.0 + 77.5) / 18.75;  // the Peltier probe's volts at 25 °C
  // The position in this list is the channel number, so the order matters.
  return {
      SimSignal::FirstOrder(1.0, 2.0, 25.0, 0.002),
      SimSignal::Constant(5.0, 0.001),
      SimSignal::TwoStep(0.5, 3.0, 1.5, 80.0, 8.0, 0.002),
      SimSignal::Constant(celsius25, 0.001),
      SimSignal::Constant(2.0, 0.001),
      SimSignal::Constant(1.0, 0.001),
      SimSignal::Constant(0.5, 0.001),
      SimSignal::Constant(celsius25, 0.001),
  };
}

}  // namespace sim
