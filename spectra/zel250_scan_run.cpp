#include "spectra/zel250_scan_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <tuple>

#include "core/app_state.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "data/plot_set.h"
#include "graph/graph_window.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/run_life.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/wave_pulse_table.h"
#include "spectro/zel250_driver.h"

namespace spectra {

namespace {

constexpr double kSweepSamplePeriod = 3 * 0.0009;
// Longest wait for the trigger event; Stop ends it sooner.
constexpr int kTriggerWaitLimitMs = 24 * 3600 * 1000;

std::size_t At(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// Half to even, as every conversion of a wavelength or a count.
std::int32_t Whole(double v) {
  return static_cast<std::int32_t>(std::nearbyint(v));
}
std::int16_t Whole16(double v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(Whole(v), -32768, 32767));
}

std::int32_t PulseIndexAt(double nm) {
  const auto row = spectro::WavePulseRowAt(Whole(nm));
  return row ? row->PulseIndex : 0;
}

}  // namespace

SerialZel250::SerialZel250(daq::ModeInstruments& instruments) : instruments_(instruments) {}

bool SerialZel250::wavelengthAllowed(std::int32_t nm, std::int16_t monochromator,
                                     std::int16_t addOffset, std::int16_t zeroAllowed) {
  return spectro::CheckZel250Wavelength(nm, monochromator, addOffset, zeroAllowed);
}

spectro::MonochromatorMotion* SerialZel250::motion() {
  return &instruments_.spectrometers().findings().motion();
}

const spectro::Zel250Road& SerialZel250::road() const {
  static const spectro::Zel250Road kEveryExchange;
  return road_ ? *road_ : kEveryExchange;
}

void SerialZel250::setSlit(std::int16_t monochromator) {
  if (monochromator == 0) {
    spectro::ConfigureZel250ExcitationSlit(road());
  } else {
    spectro::ConfigureZel250EmissionSlit(road());
  }
}

bool SerialZel250::moveToStart(std::int16_t monochromator, std::int16_t nm) {
  spectro::DriverRecord& found = instruments_.spectrometers().findings();
  // The instrument's own failures are not judged here (the sweep's pulses tell); a move the
  // driver refused ends the run.
  if (monochromator == 0) {
    return spectro::SetZel250ExcitationWavelength(found, nm, claim_, road()) !=
           spectro::kZel250MoveRefused;
  }
  return spectro::SetZel250EmissionWavelength(found, nm, claim_, road()) !=
         spectro::kZel250MoveRefused;
}

void SerialZel250::setAdaptor() {
  daq::DetectorAdaptor& adaptor = instruments_.detectorAdaptor();
  daq::ApplyAdaptorSettings(adaptor, graph::kSpectraWindow, core::kTrue, core::kTrue);
  daq::SetAdaptorAutoHV(adaptor, false, instruments_.installation());
}

void SerialZel250::setScanSpeed(std::int16_t speed) {
  spectro::SetZel250ScanSpeed(speed, road());
}

void SerialZel250::setScanMode(std::int16_t fixed) {
  spectro::SetZel250ScanMode(fixed, road());
}

bool SerialZel250::setFixedWavelength(std::int16_t fixed, std::int16_t nm) {
  return spectro::SetZel250FixedWavelength(instruments_.spectrometers().findings(), fixed, nm,
                                           claim_, road()) != spectro::kZel250MoveRefused;
}

void SerialZel250::setStartWavelength(std::int16_t fixed, std::int16_t nm) {
  spectro::SetZel250StartWavelength(fixed, nm, road());
}

void SerialZel250::setEndWavelength(std::int16_t fixed, std::int16_t nm) {
  spectro::SetZel250EndWavelength(fixed, nm, road());
}

bool SerialZel250::startScan() {
  return spectro::StartZel250Scan(road()) == core::kSerialAccepted;
}

void SerialZel250::stopScan() {
  spectro::StopZel250Scan(road());
}

void SerialZel250::postStop() {
  spectro::PostZel250Stop();
}

double Zel250SecondsPerPulse(std::int16_t speed) {
  static constexpr double kDivisor[8] = {9600, 4800, 2400, 1200, 512, 256, 128, 60};
  return speed >= 0 && speed <= 7 ? 60.0 / kDivisor[speed] : 60.0 / 9600;
}

std::int32_t Zel250BlockSize(std::int16_t speed) {
  switch (speed) {
    case 0:
    case 1:
      return 200;
    case 2:
    case 3:
      return 400;
    case 4:
    case 5:
      return 800;
    case 6:
    case 7:
      return 1600;
    default:
      return 100;
  }
}

void ArmScanTrigger(platform::AnalogInput& board, SpectraData& data,
                    const core::Installation& installed) {
  data.ChannelList[1] = 1;
  data.ChannelList[2] = 2;
  data.ScanDone = 0;
  const std::array<std::int16_t, 3> list{0, 1, 2};
  daq::ConfigureAnalogInput(installed, board, list, 2, 0.00005, core::kTrue);
  std::int64_t total = 10;
  std::int32_t perEvent = 0, events = 0;
  daq::SizeAcquisitionBuffer(board, 0.0005, 1, total, perEvent, events, 0.005f, 0, 0);
  board.configure();
  board.start();
}

Zel250ScanRun::Zel250ScanRun(SpectraData& data, SweepState& sweep, spectro::ScanSetup& setup,
                             Zel250Instrument& instrument, daq::AcquisitionRight& right,
                             QObject* parent)
    : QObject(parent),
      data_(data),
      sweep_(sweep),
      setup_(setup),
      road_([this](const std::function<void()>& exchange) {
        // A set-up that a Stop has ended sends nothing more, not even the rest of its command.
        const auto goesOn = [this] { return !settingUp_ || !stop_; };
        return goesOn() && life_.call(exchange) && goesOn();
      }),
      instrument_(instrument),
      right_(right),
      claim_(instrument.motion(), hold_) {
  // The instrument is pointed at this run only when it starts: one made while another runs must
  // not take the running one's moves and exchanges over.
}

void Zel250ScanRun::useInstrument() {
  // Another run may have been made over the same instrument since: the run that runs sends by
  // its own road and moves under its own claim.
  instrument_.moveUnder(&claim_);
  instrument_.sendThrough(&road_);
}

Zel250ScanRun::~Zel250ScanRun() {
  // A run that goes stops the board it started, armed on its trigger or acquiring; its hold then
  // gives the right back and its claim the monochromators. Nothing of the run is told any more.
  blockSignals(true);
  instrument_.leave(&road_, &claim_);
  if (active() && board_) board_->stop();
  // The run can no longer wait for the stop's reply: the instrument is told all the same.
  if (sweepCommanded_) instrument_.postStop();
}

void Zel250ScanRun::setClock(platform::Clock* clock) {
  clock_ = clock;
}

bool Zel250ScanRun::setState(Zel250RunState s) {
  if (state_ == s) return true;
  state_ = s;
  return life_.call(
      [&](const platform::RunLife<Zel250ScanRun>::Emit& e) { emit stateChanged(s, e); });
}

void Zel250ScanRun::stop() {
  if (!active()) return;
  stop_ = true;
  data_.ScanDone = core::kTrue;
}

void Zel250ScanRun::boardFailed() {
  stop();
}

void Zel250ScanRun::refuse() {
  refused_ = true;
  data_.RunRefused = core::kTrue;
}

Zel250RunEnd Zel250ScanRun::start(const Zel250RunRequest& request, platform::AnalogInput& board) {
  if (active()) return Zel250RunEnd::Refused;
  // One acquisition at a time: while another holds the right, nothing is touched.
  if (!hold_.take(right_)) return Zel250RunEnd::Refused;
  useInstrument();
  board_ = &board;
  life_.next();
  stop_ = false;
  refused_ = false;
  noSweep_ = false;
  plotAwaitsSweep_ = false;
  sweepsRecorded_ = 0;
  trigger_ = request.trigger;
  installed_ = request.installed;
  // The instrument's exchanges, the waits and the window's handlers let events run: the run may
  // be deleted in any of them, and is then never touched again.
  if (!setState(Zel250RunState::SettingUp)) return Zel250RunEnd::Gone;
  data_.RunRefused = 0;
  data_.BaseLineRun = request.baseLineRun ? core::kTrue : std::int16_t{0};
  const std::optional<bool> accepted = life_.call([&] { return check(request); });
  if (!accepted) return Zel250RunEnd::Gone;
  if (!*accepted) return finish(Zel250RunEnd::Refused);
  switch (setUpInstrument()) {
    case SetUp::Gone:
      return Zel250RunEnd::Gone;
    case SetUp::Refused:
      // A move the mover refused (it has said why): nothing is swept.
      data_.RunRefused = core::kTrue;
      return finish(Zel250RunEnd::Refused);
    case SetUp::Stopped:
      // Stopped before the instrument was set up: nothing to sweep, and no plot is opened for it.
      return finish(Zel250RunEnd::Ran);
    case SetUp::Done:
      break;
  }
  if (!life_.call([&](const platform::RunLife<Zel250ScanRun>::Emit& e) { emit planReady(e); }))
    return Zel250RunEnd::Gone;
  if (refused_) return finish(Zel250RunEnd::Refused);
  plotAwaitsSweep_ = true;
  // Stopped while the window opened the plot: nothing is swept, and the plot goes again.
  if (stop_) return endSweeps(Zel250RunEnd::Ran);

  const std::int16_t f = setup_.FixedMonochromator == 1 ? 1 : 0;
  do {
    if (setup_.FixedWavelength[At(f)] != data_.FixedWavelengthNow) {
      const SetUp moved = setUpStep([&] {
        return instrument_.setFixedWavelength(setup_.FixedMonochromator,
                                              Whole16(data_.FixedWavelengthNow));
      });
      if (moved == SetUp::Gone) return Zel250RunEnd::Gone;
      // Refused by the mover (it has said why) or stopped: the run ends as at Stop, with its
      // spectra.
      if (moved != SetUp::Done) {
        stop_ = true;
        break;
      }
    }
    sweep_.RepeatIndex = 1;
    if (!life_.call([&](const platform::RunLife<Zel250ScanRun>::Emit& e) {
          emit fixedWavelengthStarting(e);
        }))
      return Zel250RunEnd::Gone;
    // A Stop in the handler of the fixed wavelength's start sweeps nothing more.
    while (!stop_ && sweep_.RepeatIndex <= repeats_) {
      if (!runSweep()) return Zel250RunEnd::Gone;
    }
    data_.FixedIndex = static_cast<std::int16_t>(data_.FixedIndex + 1);
    data_.FixedWavelengthNow += setup_.FixedWavelengthStep[At(f)];
    const bool anotherFollows = !stop_ && data_.FixedIndex <= data_.FixedCount;
    if (!life_.call([&](const platform::RunLife<Zel250ScanRun>::Emit& e) {
          emit fixedWavelengthEnded(anotherFollows, e);
        }))
      return Zel250RunEnd::Gone;
    if (anotherFollows) plotAwaitsSweep_ = true;
  } while (!stop_ && data_.FixedIndex <= data_.FixedCount);
  return endSweeps(noSweep_ ? Zel250RunEnd::NoSweep : Zel250RunEnd::Ran);
}

Zel250RunEnd Zel250ScanRun::endSweeps(Zel250RunEnd how) {
  if (plotAwaitsSweep_) {
    plotAwaitsSweep_ = false;
    if (!life_.call(
            [&](const platform::RunLife<Zel250ScanRun>::Emit& e) { emit sweepAbandoned(e); }))
      return Zel250RunEnd::Gone;
  }
  return finish(how);
}

bool Zel250ScanRun::check(const Zel250RunRequest& request) {
  const std::int16_t s = setup_.ScannigMonochromator == 1 ? 1 : 0;
  const std::int16_t f = setup_.FixedMonochromator == 1 ? 1 : 0;
  // The refusal's message and the range message let events run: a run gone in them is refused
  // without another touch, and its caller sees it gone.
  const auto refuse = [this](const char* text) {
    if (text && !life_.call([&](const platform::RunLife<Zel250ScanRun>::Emit& e) {
          emit message(QString::fromLatin1(text), e);
        }))
      return false;
    data_.RunRefused = core::kTrue;
    return false;
  };
  const auto allowed = [this](std::int32_t nm, std::int16_t monochromator, std::int16_t zero) {
    return life_.call([&] { return instrument_.wavelengthAllowed(nm, monochromator, 1, zero); });
  };
  for (const auto& [nm, monochromator, zero] :
       {std::tuple{Whole(setup_.UpperEnd[At(s)]), s, std::int16_t{0}},
        std::tuple{Whole(setup_.LowerEnd[At(s)]), s, std::int16_t{0}},
        std::tuple{Whole(setup_.FixedWavelength[At(f)]), f, std::int16_t{1}}}) {
    const std::optional<bool> ok = allowed(nm, monochromator, zero);
    if (!ok) return false;
    if (!*ok) return refuse(nullptr);
  }
  data_.LastFixedWavelength =
      setup_.FixedWavelength[At(f)] +
      static_cast<float>(setup_.FixedWavelengthNb[At(f)] - 1) * setup_.FixedWavelengthStep[At(f)];
  if (setup_.Mode == 0 && setup_.FixedWavelengthNb[At(f)] >= 2 &&
      setup_.FixedWavelengthStep[At(f)] != 0) {
    const std::optional<bool> ok = allowed(Whole(data_.LastFixedWavelength), f, 0);
    if (!ok) return false;
    if (!*ok) return refuse(nullptr);
  }
  repeats_ = std::max<std::int16_t>(setup_.ScanRepeat[At(s)], 1);
  if (request.displayAll && data::kMaxSlots - request.plotCount < repeats_) {
    return refuse(kTooManyRepeatsText);
  }
  if (!request.baseLineFound && (setup_.Mode == 1 || setup_.Mode == 2)) {
    return refuse(kBadBaseLineText);
  }
  if (!request.blankFound && request.subtractBlank) return refuse(kBadBlankText);
  data_.FixedWavelengthNow = setup_.FixedWavelength[At(f)];
  data_.FixedCount = 1;
  if (setup_.Mode == 0) {
    data_.FixedCount = std::max<std::int16_t>(setup_.FixedWavelengthNb[At(f)], 1);
    if (request.displayAll &&
        data::kMaxSlots - request.plotCount < std::int32_t{repeats_} * data_.FixedCount) {
      return refuse(kTooManyRepeatsText);
    }
  }
  return true;
}

Zel250ScanRun::SetUp Zel250ScanRun::setUpStep(const std::function<bool()>& call) {
  if (stop_) return SetUp::Stopped;
  settingUp_ = true;
  const std::optional<bool> done = life_.call(call);
  if (!done) return SetUp::Gone;
  settingUp_ = false;
  if (!*done) return SetUp::Refused;
  return stop_ ? SetUp::Stopped : SetUp::Done;
}

Zel250ScanRun::SetUp Zel250ScanRun::setUpInstrument() {
  // Stopped in the checks: nothing of the set-up is touched.
  if (stop_) return SetUp::Stopped;
  const std::int16_t s = setup_.ScannigMonochromator == 1 ? 1 : 0;
  const std::int16_t f = setup_.FixedMonochromator == 1 ? 1 : 0;
  const float offset = spectro::gCalibrationOffset[At(s)];
  data_.FixedIndex = 1;
  data_.TotalScans = static_cast<std::int16_t>(repeats_ * data_.FixedCount);
  data_.ScanCounter = 1;
  data_.SamplePeriod = kSweepSamplePeriod;
  // Where each grating goes first. Each move records where its grating stands once the
  // instrument took it, so that a move refused or ended leaves the record where the grating is.
  std::array<float, 2> target{};
  target[At(s)] = setup_.LowerEnd[At(s)];
  target[At(f)] = setup_.FixedWavelength[At(f)];
  data_.StartWavelength = setup_.LowerEnd[At(s)] + offset;
  setup_.SlitState[0] = setup_.EmissionSlit;
  setup_.SlitState[1] = setup_.ExcitationSlit;
  // Each exchange lets events run: the run may be deleted or stopped in any of them, and nothing
  // more goes out for it then.
  const auto sent = [](const std::function<void()>& call) {
    return [call] {
      call();
      return true;
    };
  };
  const std::function<bool()> calls[] = {
      sent([&] { instrument_.setSlit(0); }),
      [&] { return instrument_.moveToStart(0, Whole16(target[0])); },
      sent([&] { instrument_.setSlit(1); }),
      [&] { return instrument_.moveToStart(1, Whole16(target[1])); },
      sent([&] { instrument_.setAdaptor(); }),
      sent([&] { instrument_.setScanSpeed(setup_.Speed[At(s)]); }),
      sent([&] { instrument_.setScanMode(setup_.FixedMonochromator); }),
      [&] {
        return instrument_.setFixedWavelength(setup_.FixedMonochromator, Whole16(target[At(f)]));
      },
      sent([&] {
        instrument_.setStartWavelength(setup_.FixedMonochromator, Whole16(data_.StartWavelength));
      }),
      sent([&] {
        instrument_.setEndWavelength(setup_.FixedMonochromator,
                                     Whole16(setup_.UpperEnd[At(s)] + offset));
      }),
  };
  for (const std::function<bool()>& call : calls) {
    const SetUp step = setUpStep(call);
    if (step != SetUp::Done) return step;
  }
  const std::int32_t pulses =
      PulseIndexAt(setup_.UpperEnd[At(s)] + offset) - PulseIndexAt(data_.StartWavelength) + 3;
  sweepSeconds_ = pulses * Zel250SecondsPerPulse(setup_.Speed[At(s)]);
  data_.ExpectedSamples = std::max<std::int32_t>(Whole(sweepSeconds_ / data_.SamplePeriod + 60), 2);
  blockSize_ = std::max<std::int32_t>(Zel250BlockSize(setup_.Speed[At(s)]), 2);
  blockSize_ = std::min(blockSize_, data_.ExpectedSamples);
  sweep_.ExpectedSamples = data_.ExpectedSamples;
  sweep_.BlockCount =
      static_cast<std::int16_t>((data_.ExpectedSamples + blockSize_ - 1) / blockSize_);
  data_.TracesPerPoint = 1;
  return SetUp::Done;
}

bool Zel250ScanRun::runSweep() {
  if (!life_.call([&](const platform::RunLife<Zel250ScanRun>::Emit& e) {
        emit sweepPrepared(sweep_.BlockCount, e);
      }))
    return false;
  // Stopped before the trigger's wait: the board is not armed for it.
  if (trigger_ && !stop_ && !waitForTrigger()) return false;
  if (stop_) {
    sweep_.RepeatIndex = static_cast<std::int16_t>(sweep_.RepeatIndex + 1);
    return true;
  }
  if (!setState(Zel250RunState::Sweeping)) return false;
  sweep_.BlockSamples = blockSize_;
  InitPulsesCounter(sweep_, data_.StartWavelength);
  const int scan = data_.ScanCounter;
  data_.ScanCounter = static_cast<std::int16_t>(data_.ScanCounter + 1);
  sweep_.SamplesDone = 0;
  target_ = {};
  plotAwaitsSweep_ = false;
  if (!life_.call([&](const platform::RunLife<Zel250ScanRun>::Emit& e) {
        emit sweepStarting(scan, data_.TotalScans, e);
      }))
    return false;
  armBoard();
  // From the measurement command on, a run that goes tells the instrument to stop.
  sweepCommanded_ = true;
  const std::optional<bool> startedScan = life_.call([&] { return instrument_.startScan(); });
  if (!startedScan) return false;
  const bool started = *startedScan;
  if (!started) {
    sweepCommanded_ = false;  // the instrument did not take it: nothing to stop
    data_.ScanDone = core::kTrue;
  }
  // The sweep's wait: its last block, Stop, a board error, its deadline, or the run's deletion.
  const int waitMs = static_cast<int>(
      std::min<double>((sweepSeconds_ + kSweepSamplePeriod * 60 + deadlineSeconds) * 1000, 2e9));
  platform::Clock& clock = clock_ ? *clock_ : platform::SteadyClock();
  const platform::RunWait waited = life_.waitUntil(
      clock, [this] { return data_.ScanDone != 0; }, waitMs);
  if (waited == platform::RunWait::Gone) return false;
  const bool overdue = waited == platform::RunWait::TimedOut;
  if (overdue) {
    stop_ = true;
    data_.ScanDone = core::kTrue;
  }
  // A sweep that reached no wavelength (no pulse) gives no spectrum: its empty plot goes and
  // nothing is saved. Stop (or a board error) before its first pulse says nothing more;
  // otherwise the instrument did not take the measurement command or its pulses never came: the
  // run ends and says so, keeping the spectra of the sweeps before it.
  if (!started || sweep_.PointsAssigned == 0) {
    board_->stop();
    if (started && !life_.call([&] { stopSweep(); })) return false;
    const bool stopped = stop_ && !overdue;
    stop_ = true;
    if (!life_.call(
            [&](const platform::RunLife<Zel250ScanRun>::Emit& e) { emit sweepAbandoned(e); }))
      return false;
    if (stopped) return true;
    noSweep_ = sweepsRecorded_ == 0;
    const QString text =
        QString::fromLatin1(noSweep_ ? kSweepNotStartedText : kLaterSweepNotStartedText);
    return life_.call(
        [&](const platform::RunLife<Zel250ScanRun>::Emit& e) { emit message(text, e); });
  }
  board_->stop();
  if (!life_.call([&] { stopSweep(); })) return false;
  ++sweepsRecorded_;
  sweep_.RepeatIndex = static_cast<std::int16_t>(sweep_.RepeatIndex + 1);
  const bool anotherFollows = !stop_ && sweep_.RepeatIndex <= repeats_;
  if (!life_.call([&](const platform::RunLife<Zel250ScanRun>::Emit& e) {
        emit sweepEnded(stop_, anotherFollows, e);
      }))
    return false;
  // The window opens the next sweep's plot in Display All, or keeps the one it fills.
  if (anotherFollows) plotAwaitsSweep_ = true;
  return true;
}

bool Zel250ScanRun::waitForTrigger() {
  if (!setState(Zel250RunState::WaitingForTrigger)) return false;
  triggerCame_ = false;
  ArmScanTrigger(*board_, data_, installed_);
  platform::Clock& clock = clock_ ? *clock_ : platform::SteadyClock();
  if (life_.waitUntil(
          clock, [this] { return triggerCame_ || stop_; }, kTriggerWaitLimitMs) ==
      platform::RunWait::Gone)
    return false;
  if (data_.ScanDone != 0 || !triggerCame_) board_->stop();
  return true;
}

void Zel250ScanRun::armBoard() {
  sweep_.BlockCounter = 1;
  data_.ScanDone = 0;
  data_.BadValues = 0;
  ClearIntervalSums(sweep_);
  platform::AnalogInput& ai = *board_;
  ai.reset();
  const std::array<std::int16_t, 4> list{0, 1, 2, 3};
  daq::ConfigureAnalogInput(installed_, ai, list, 3, data_.SamplePeriod, 0);
  ai.setStopCondition(sweep_.BlockCount > 1 ? platform::kStopContinuous
                                            : platform::kStopAfterOneEvent);
  ai.setScansPerEvent(blockSize_);
  ai.setBufferSize(5 * blockSize_);
  ai.configure();
  ai.start();
}

bool Zel250ScanRun::onData(const daq::AcquiredBlock& block) {
  if (state_ == Zel250RunState::WaitingForTrigger) {
    // The trigger: only the wait ends.
    triggerCame_ = true;
    board_->stop();
    return true;
  }
  if (state_ != Zel250RunState::Sweeping) return false;
  // Taken, whether or not the run outlived the handlers of its block.
  (void)takeSweepBlock(block, stop_, *board_);
  return true;
}

bool Zel250ScanRun::takeSweepBlock(const daq::AcquiredBlock& block, bool stopRequested,
                                   platform::AnalogInput& board) {
  const SweepEvent e = CountSweepEvent(sweep_, stopRequested, data_.ScanDone);
  if (e == SweepEvent::Drop) {
    board.stop();
    return true;
  }
  if (e == SweepEvent::Process) {
    if (!life_.call([&](const platform::RunLife<Zel250ScanRun>::Emit& em) {
          emit progress(sweep_.BlockCounter, em);
        }))
      return false;
  } else {
    board.stop();
  }
  return processBlock(block);
}

bool Zel250ScanRun::processBlock(const daq::AcquiredBlock& block) {
  if (!target_.Y) return true;
  std::vector<double>& y = *target_.Y;
  if (target_.RawPulses) {
    const std::int32_t n = CopyBlockSamples(sweep_, block, target_.Reference);
    PulsesCounter(sweep_, sweep_.PulseSamples, n);
    const std::int32_t first = AddClamped(sweep_.SamplesDone, 1);
    std::int32_t last = first - 1;
    for (std::int32_t i = 1; i <= n; ++i) {
      const std::int32_t position = AddClamped(sweep_.SamplesDone, i);
      if (position > target_.PointCount || At(position) >= y.size()) break;
      y[At(position)] = sweep_.PulseSamples[At(i)];
      last = position;
    }
    sweep_.SamplesDone = AddClamped(sweep_.SamplesDone, sweep_.BlockSamples);
    const std::int32_t drawn = target_.PointCount;
    return life_.call([&](const platform::RunLife<Zel250ScanRun>::Emit& e) {
      emit points(first, last, drawn, e);
    });
  }
  const BlockOutcome out = ProcessZel250Block(
      sweep_, block, y, target_.PointCount, target_.Reference, target_.Conversion,
      data_.ScanDone != 0, data_.BadValues, [](std::int32_t) {});
  return life_.call([&](const platform::RunLife<Zel250ScanRun>::Emit& e) {
    emit points(out.FirstNew, out.LastNew, out.Drawn, e);
  });
}

void Zel250ScanRun::stopSweep() {
  sweepCommanded_ = false;
  instrument_.stopScan();
}

Zel250RunEnd Zel250ScanRun::finish(Zel250RunEnd how) {
  // The board is left stopped whatever ended the run.
  if (board_) board_->stop();
  hold_.release();
  if (!setState(Zel250RunState::Idle)) return how;
  life_.next();
  (void)life_.call(
      [&](const platform::RunLife<Zel250ScanRun>::Emit& e) { emit ended(how, stop_, e); });
  return how;
}

}  // namespace spectra
