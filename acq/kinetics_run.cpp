#include "acq/kinetics_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "acq/daq_names.h"
#include "acq/j810_records.h"
#include "acq/shot_average.h"
#include "cond/cond_settings.h"
#include "core/installed_devices.h"
#include "core/vb_text.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "daq/kinetics_blocks.h"
#include "daq/signal_conversion.h"
#include "data/data_state.h"
#include "graph/window_events.h"
#include "platform/beep.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel250_slits.h"
#include "titrator/titrator_run.h"
#include "titrator/titrator_state.h"
#include "ucn/ucn_state.h"

namespace acq {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr std::array<int, 8> kPhotodiodeGains = {1, 2, 5, 10, 20, 50, 100, 200};

std::string Plain(double v) {
  return core::VbStrText(v, 15);
}
std::string PlainSingle(float v) {
  return core::VbStrText(v, 7);
}

bool MeasuresLevel(SignalType t) {
  return t == kSignalTransmittance || t == kSignalAbsorbance;
}

}  // namespace

std::string KineticsHeaderComment(int n, const ScopeSettings& s, const data::DataSetHeader& header,
                                  const core::Installation& installed,
                                  const spectro::DekSetPresence& detectorSets, double highVoltage,
                                  const std::string& excitationText,
                                  const std::string& emissionText) {
  const std::string model = core::SpectrometerModelName(installed);
  const bool spectrometer = !model.empty();
  const bool zel250 = installed.zel250;
  const bool set2 = n == 3 || n == 4;
  std::string c;
  if (spectrometer) c += model + " Spectrometer" + kCrLf;
  if ((set2 ? s.Mode2 : s.Mode1) == kSignalAnisotropy) {
    c += std::string("Anisotropy ") +
         (AnisotropyFormat(installed, detectorSets) == 2 ? "(T-format)" : "(EMFA)") + kCrLf;
  }
  c += "Y Unit : " + header.YUnit + ",  X Unit : " + header.XUnit;
  if (spectrometer) {
    const spectro::ScanSetup& scan = spectro::gScanSettings;
    c += std::string(kCrLf) + "Excitation wavelength : " + excitationText + " nm";
    if (zel250) c += " , Bandwidth : " + spectro::SlitBandwidthText(scan.SlitState[1]);
    if (!emissionText.empty()) {
      c += std::string(kCrLf) + "Emission wavelength : " + emissionText + " nm";
      if (zel250) c += " , Bandwidth : " + spectro::SlitBandwidthText(scan.SlitState[0]);
    }
    c += std::string(kCrLf) + "HV=" + Plain(core::RoundHalfEven(highVoltage)) + "V";
    if (ucn::gUcnTemperature.Valid) {
      c += "  Temp=" + core::VbSingleTextDot(ucn::gUcnTemperature.Celsius) +
           " \xB0"
           "C";
    }
    if (zel250 && s.Reference1) {
      const int g = gZel250Settings.PhotodiodeGain;
      if (g >= 0 && g < static_cast<int>(kPhotodiodeGains.size())) {
        c += " , Diode gain = " + std::to_string(kPhotodiodeGains[static_cast<std::size_t>(g)]);
      }
    }
  }
  for (int i = 1; i <= std::clamp<int>(s.TimeBasesNb, 0, kScopeMaxTimeBases); ++i) {
    const auto k = static_cast<std::size_t>(i);
    c += std::string(kCrLf) + "Timebase " + Plain(i) + " = " + PlainSingle(s.Period[k]) + " s  " +
         Plain(s.Points[k]) + " pts";
  }
  const spectro::ChannelReferences& refs = spectro::gChannelReferences;
  if (set2) {
    if (MeasuresLevel(s.Mode2))
      c += std::string(kCrLf) + "Channel 3/4 : V0 = " + PlainSingle(refs.V0[2]);
  } else if (MeasuresLevel(s.Mode1)) {
    c += std::string(kCrLf) + "V0 = " + PlainSingle(refs.V0[1]);
  } else if (s.Mode1 == kSignalCD) {
    const int g = std::clamp<int>(gCdCalibration.GainIndex, 1, kCdGainCount);
    c += std::string(kCrLf) + "CD range (+/- mD ) =" +
         Plain(core::ParseDoubleC(kCdGainLabels[static_cast<std::size_t>(g - 1)])) +
         "  CD Calibration =" + core::VbDoubleTextDot(gCdCalibration.Etalonnage);
  }
  return c;
}

}  // namespace acq

// ----- The kinetics run --------------------------------------------------------------------------

namespace acq {
namespace {

constexpr int kJ810RestartDelayMs = 100;
constexpr int kProtocolPollMs = 100;

void ShowStatus(const std::string& text) {
  emit graph::WindowSignals().statusMessageShown(text);
}

void HideStatus() {
  emit graph::WindowSignals().statusMessageHidden();
}

bool IsChannel(int c) {
  return c >= 1 && c <= kScopeMaxChannels;
}

}  // namespace

KineticsRun::KineticsRun(KineticsInstruments& instruments, KineticsAcquisition& acquisition,
                         graph::GraphWindowState& window, QObject* parent)
    : QObject(parent),
      instruments_(instruments),
      acquisition_(acquisition),
      window_(window),
      j810Restart_(this),
      protocolTimer_(this) {
  j810Restart_.setObjectName(QStringLiteral("J810Restart"));
  j810Restart_.setInterval(kJ810RestartDelayMs);
  connect(&j810Restart_, &platform::ClockTimer::timeout, this, &KineticsRun::startJ810Measurement);
  protocolTimer_.setObjectName(QStringLiteral("Timer1"));
  protocolTimer_.setInterval(kProtocolPollMs);
  connect(&protocolTimer_, &platform::ClockTimer::timeout, this, [this] {
    // The tick's library calls run events: the window may close and the run go meanwhile.
    if (!life_.call([this] { protocolTick(); })) return;
    // The poll goes on until a tick stopped it; a tick that restarted it keeps its start.
    if (pollOn_ && !protocolTimer_.isActive()) protocolTimer_.start();
  });
}

void KineticsRun::hear(KineticsSource& source) {
  stopHearing();
  source_ = &source;
  connect(source_, &KineticsSource::blockArrived, this, &KineticsRun::acquireddata);
  connect(source_, &KineticsSource::recordsArrived, this, &KineticsRun::acquireddata_J810);
  connect(source_, &KineticsSource::measurementStarts, this, [this] {
    // Armed only now: a shot fired before the instrument has its trigger setting and its start
    // would be lost, and the run would wait for it for ever.
    // The arm's wait is the run's call, which asks the turn after it.
    if (active())
      (void)setState(acquisition_.ScopeCopy.Trigger ? State::WaitingForTrigger : State::Running);
  });
  connect(source_, &KineticsSource::failed, this, &KineticsRun::sourceFailed);
}

void KineticsRun::stopHearing() {
  if (source_) disconnect(source_, nullptr, this, nullptr);
}

bool KineticsRun::hearsBoard() const {
  return hold_ && source_ && source_->heard();
}

ProtocolChannel* KineticsRun::protocolChannel() {
  return source_ ? source_->protocolChannel() : nullptr;
}

KineticsRun::~KineticsRun() {
  // A run that goes stops what it started: the board disarmed and no longer heard, the channel
  // and the J-810 told to stop; the hold then gives the right back. Nothing of the run is told
  // any more. Nothing here waits for an instrument: events would run inside the destructor, and
  // whatever they delete would go under it. A run still at rest (deleted while the J-810 takes
  // its parameters) has started nothing: its start returns as soon as it learns the run went.
  blockSignals(true);
  stopPoll();
  j810Restart_.stop();
  if (!source_) return;
  if (state_ == State::Idle) {
    // Deleted while its start prepares the detectors: the board's source is heard already. A
    // run at rest otherwise holds no source, and the one it last heard may be gone.
    if (!starting_) return;
    source_->abandon();
    if (source_->heard()) source_->release();
    stopHearing();
    return;
  }
  if (source_->kind() == KineticsSource::Kind::Conductimeter ||
      state_ != State::ImpedanceSpectrum) {
    source_->stopWithoutWaiting();
  }
  if (state_ != State::ImpedanceSpectrum && source_->heard()) source_->release();
  stopHearing();
}

void KineticsRun::setClock(platform::Clock* clock) {
  clock_ = clock;
  j810Restart_.setClock(clock);
  protocolTimer_.setClock(clock);
  if (pollOn_) protocolTimer_.start();
}

std::int64_t KineticsRun::nowMs() {
  return (clock_ ? *clock_ : platform::SteadyClock()).nowMs();
}

bool KineticsRun::setState(State s) {
  if (s == state_) return true;
  state_ = s;
  return life_.call([&](const Emit& e) { emit stateChanged(s, e); });
}

ScopeSettings KineticsRun::setUp() const {
  ScopeSettings s = acquisition_.ScopeCopy;
  if (active() || starting_) s.Trigger = setUpTrigger_;
  if (const auto& t = acquisition_.SetUpTimeBase) {
    s.TimeBasesNb = t->Count;
    s.Period = t->Period;
    s.Points = t->Points;
  }
  return s;
}

void KineticsRun::startPoll() {
  pollOn_ = true;
  protocolTimer_.start();
}

void KineticsRun::stopPoll() {
  pollOn_ = false;
  protocolTimer_.stop();
}

// ----- Run ---------------------------------------------------------------------------------------

KineticsRun::StartResult KineticsRun::start(const StartRequest& request) {
  // One acquisition at a time, in any window: the right to acquire is taken before anything
  // that lets events run, so that a Run meanwhile (here or in another window) is refused.
  if (state_ == State::ImpedanceSpectrum) {
    (void)say(kImpedanceSpectrumRunsMessage, MessageKind::Refusal);
    return StartResult::Busy;
  }
  if (active() || starting_) return StartResult::Busy;
  if (!hold_.take(instruments_.acquisitionRight())) return StartResult::Busy;
  life_.next();
  // The potentiostat library refuses a call while another waits (one of a poll that Stop Now
  // left behind): the run would start and fail at once. Said before any question.
  KineticsSource& source = instruments_.kineticsSource();
  if (ProtocolChannel* channel = source.protocolChannel(); channel && channel->waits()) {
    hold_.release();
    (void)say(kLibraryWaitsMessage, MessageKind::Refusal);
    return StartResult::Busy;
  }
  const std::optional<bool> refused = refusesStart();
  if (!refused) return StartResult::Refused;
  if (*refused) {
    hold_.release();
    return StartResult::Refused;
  }
  // The window's handlers of these may show a box: the run may go in them.
  if (acquisition_.ScopeCopy.TitrationMode &&
      !life_.call([&](const Emit& e) { emit setUpAgain(e); }))
    return StartResult::Refused;
  setUpTrigger_ = acquisition_.ScopeCopy.Trigger;

  // The source serves this run alone from now to its end.
  hear(source);
  // The start begins: from the window's news of it on, Stop Now is kept for the end of the
  // start (the J-810's parameters are exchanged while events run), and the window may be gone.
  starting_ = true;
  stopWhileStarting_ = false;
  if (!life_.call([&](const Emit& e) { emit starting(e); })) return StartResult::Refused;
  // The sampling and the source of the data (the curves made anew); nothing is prepared for a
  // start stopped already.
  const KineticsSource::Kind kind = source_->kind();
  const bool conductimeter = kind == KineticsSource::Kind::Conductimeter;
  const bool prepares = !conductimeter && !stopWhileStarting_;
  const std::optional<bool> sourceReady =
      prepares ? startSource(request) : std::optional<bool>(true);
  if (!sourceReady) return StartResult::SourceFailed;
  starting_ = false;
  if (!*sourceReady || std::exchange(stopWhileStarting_, false)) {
    // A start that fails or is stopped leaves the window at rest, with nothing of the run to
    // save; the curves of a start stopped before it made them anew stay as they were.
    if (source_->heard()) source_->release();
    stopHearing();
    acquisition_.ScopeCopy.Trigger = setUpTrigger_;
    hold_.release();
    if (prepares) window_.DataSaved = core::kTrue;
    // The window showed the start from its beginning (starting): it is back at rest.
    (void)life_.call([&](const Emit& e) { emit ended(e); });
    return StartResult::SourceFailed;
  }

  // The run owns the acquisition (its source is heard from its preparation on).
  ScopeSettings& s = acquisition_.ScopeCopy;
  if (conductimeter) s.Trigger = core::kTrue;
  copyShotTextsToHeaders();
  // Stopped in a handler, and perhaps run again: the new start has armed its own source.
  if (!setState(State::Pending) ||
      !life_.call([&](const Emit& e) { emit started(e); }))
    return StartResult::Started;

  // Start, once everything of the shot is ready for its first data event.
  if (conductimeter) {
    acquisition_.StopAtEnd = singleShot_ ? core::kTrue : core::kFalse;
    acquisition_.RunHasData = false;
    const std::optional<bool> running = runVorlex();
    if (!running) return StartResult::Started;
    if (!*running) {
      (void)end();
      return StartResult::Started;
    }
  } else if (kind == KineticsSource::Kind::Board) {
    // A board that refuses to start leaves the window at rest (its message shown).
    if (!startBoard()) return StartResult::SourceFailed;
  } else {
    // The J-810's start holds until its measurement has ended: the state is shown as the start
    // goes, once its settings have gone (they wait for a reading of the meters to end).
    startJ810Measurement();
    return StartResult::Started;
  }
  (void)setState(s.Trigger ? State::WaitingForTrigger : State::Running);
  return StartResult::Started;
}

std::optional<bool> KineticsRun::refusesStart() {
  // What refuses the run is said before any question: a Yes would lead to nothing else. A
  // titration follows its sequence, point by point with the titrator.
  const bool titration = acquisition_.ScopeCopy.TitrationMode != 0;
  const char* refusal = !titration ? nullptr
                        : !titrator::gAutoTitration.Defined
                            ? "Titration sequence is not defined. Impossible to run !"
                        : !titrator::gTitratorRunOpen ? "Titrator must be ready for shots"
                                                      : nullptr;
  if (refusal) {
    if (!say(refusal, MessageKind::Refusal)) return std::nullopt;
    return true;
  }
  if (!instruments_.kineticsSource().delivers()) {
    if (!say(kNoAcquisitionSourceMessage, MessageKind::NoSource)) return std::nullopt;
    return true;
  }
  if (const std::optional<bool> refused = refusesProtocol(cond::gConductimetrySettings.vorlex_file);
      !refused || *refused)
    return refused;
  // The run replaces the curves.
  if (confirmDiscardUnsaved) {
    const std::optional<bool> discard = life_.call([&] { return confirmDiscardUnsaved(); });
    if (!discard) return std::nullopt;
    if (!*discard) return true;
  }
  if (!titration || !titrator::gTitrationCut || !confirmRunAfterCut) return false;
  const std::optional<bool> runAnyway = life_.call([&] { return confirmRunAfterCut(); });
  if (!runAnyway) return std::nullopt;
  return !*runAnyway;
}

std::optional<bool> KineticsRun::refusesProtocol(const std::string& storedFile) {
  const ProtocolChannel* channel = instruments_.kineticsSource().protocolChannel();
  if (!channel || !channel->loadRefused(cond::TechniqueFilePath(storedFile))) return false;
  if (!say(kProtocolNotLoadedText, MessageKind::Refusal)) return std::nullopt;
  return true;
}

bool KineticsRun::say(const std::string& text, MessageKind kind) {
  return life_.call([&](const Emit& e) { emit message(text, kind, e); });
}

std::optional<bool> KineticsRun::startSource(const StartRequest& request) {
  const ScopeSettings& s = acquisition_.ScopeCopy;
  data::PlotSet& set = window_.Plots;
  PrepareKineticsRun(acquisition_, set, J810OnBoard(instruments_.installation()));
  acquisition_.StopAtEnd = singleShot_ ? core::kTrue : core::kFalse;
  // The J-810's parameters are exchanged while events run: the window may be gone after them.
  const std::optional<bool> prepared = life_.call([&] { return source_->prepare(acquisition_); });
  if (!prepared) return std::nullopt;
  if (!*prepared) return false;
  if (prepareDetectors && !life_.call([&] { prepareDetectors(acquisition_.SamplePeriod); })) {
    return std::nullopt;
  }
  const core::Installation installed = instruments_.installation();
  const spectro::DekSetPresence detectorSets = instruments_.spectrometers().detectorSets();
  const double highVoltage = instruments_.spectrometers().highVoltage().volts[0];
  for (int i = 1; i <= set.PlotCount; ++i) {
    const int c = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsChannel(c)) continue;
    data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(c)].Header;
    h.Comment = KineticsHeaderComment(c, s, h, installed, detectorSets, highVoltage,
                                      request.ExcitationText, request.EmissionText);
  }
  return true;
}

bool KineticsRun::startBoard() {
  const std::optional<KineticsSource::ArmResult> armed = life_.call([&] { return source_->arm(); });
  if (!armed) return false;
  if (*armed == KineticsSource::ArmResult::Armed) return true;
  (void)end();
  return false;
}

void KineticsRun::sourceFailed(const std::string& text, KineticsSource::Failure kind) {
  switch (kind) {
    case KineticsSource::Failure::Event: {
      // The message first; the window may have ended the run meanwhile, and Stop then Run may
      // have begun another whose source this error is not.
      if (say(text, MessageKind::Notice)) boardError();
      break;
    }
    case KineticsSource::Failure::BoardCall:
      (void)say(text, MessageKind::BoardFailure);
      break;
    case KineticsSource::Failure::NoSource:
      (void)say(text, MessageKind::NoSource);
      break;
  }
}

// ----- Stop --------------------------------------------------------------------------------------

void KineticsRun::stopNow() {
  // During a start (the J-810's parameters, the conductimeter's protocol taken and started, the
  // next run of a series): the start ends when the instrument has answered, and stops.
  if (starting_ && state_ != State::ImpedanceSpectrum) {
    stopWhileStarting_ = true;
    // What the source's preparation still has to send for this start goes no further: the
    // start ends at its exchange under way, with nothing started.
    if (source_) source_->abandon();
    return;
  }
  if (!active()) return;
  // The instrument's stop may wait: a Stop and a Run meanwhile ended this turn already.
  const platform::RunTurn mine = life_.turn();
  const bool stopped = source_->kind() == KineticsSource::Kind::Conductimeter
                           ? stopProtocol()
                           : life_.call([&] { source_->stop(); });
  if (!stopped || !mine || !end()) return;
  (void)life_.call([&](const Emit& e) { emit interrupted(e); });
}

bool KineticsRun::endStoppedStart(bool channelStarted) {
  // The channel may have started before the Stop was heard: it stops, and the run ends stopped.
  if (ProtocolChannel* channel = protocolChannel(); channelStarted && channel) {
    if (!life_.call([&] { channel->stopChannel(); })) return false;
  }
  HideStatus();
  if (state_ == State::ImpedanceSpectrum)
    return endImpedanceSpectrum(kImpedanceSpectrumStoppedText);
  if (!end()) return false;
  return life_.call([&](const Emit& e) { emit interrupted(e); });
}

bool KineticsRun::end() {
  // Only an acquisition in progress ends.
  if (!active()) return true;
  life_.next();
  source_->release();
  stopHearing();
  j810Restart_.stop();
  // A shot cut short keeps no other shot's points beyond the last one it received.
  if (state_ == State::Running && !clearPointsNotReached()) return false;
  platform::Beep();
  acquisition_.ScopeCopy.Trigger = setUpTrigger_;
  if (!setState(State::Idle)) return false;
  if (!life_.call([&](const Emit& e) { emit ended(e); })) return false;
  // The shot texts go into the headers; the controller stops unless repeated shots run.
  copyShotTextsToHeaders();
  if (!life_.call([&](const Emit& e) { emit controllerStopDue(e); }))
    return false;
  // A run stopped before its first point leaves only empty curves: nothing to save. The
  // conductimeter's curves are the last run's until a run delivers its own: they stay as saved,
  // or as unsaved, as they were.
  if (acquisition_.RunHasData) {
    window_.DataSaved = core::kFalse;
  } else if (source_->kind() != KineticsSource::Kind::Conductimeter) {
    window_.DataSaved = core::kTrue;
  }
  hold_.release();
  // A titration cut short leaves the titrator adding liquid that nothing records: it pauses.
  if (acquisition_.ScopeCopy.TitrationMode && !std::exchange(titrationComplete_, false)) {
    return life_.call([] { titrator::CutTitratorRun(kTitrationCutText); });
  }
  return true;
}

bool KineticsRun::clearPointsNotReached() {
  const ScopeSettings& s = acquisition_.ScopeCopy;
  // A titration fills its points in its own order; a conductimeter run draws its own curves.
  if (s.TitrationMode || source_->kind() == KineticsSource::Kind::Conductimeter) return true;
  // The board's NextPoint is the next point to complete (1 between two shots: the last shot is
  // whole); the J-810's is the point stored last.
  const std::int32_t from = source_->kind() == KineticsSource::Kind::Board
                                ? acquisition_.NextPoint
                                : acquisition_.NextPoint + 1;
  if (from <= 1) return true;
  for (int i = 1; i <= std::clamp<int>(s.ChannelCount, 0, kScopeMaxChannels); ++i) {
    const int c = s.Channels[static_cast<std::size_t>(i)];
    if (!IsChannel(c)) continue;
    std::vector<double>& Y = window_.Plots.Slot[static_cast<std::size_t>(c)].Y;
    const std::size_t last =
        std::min<std::size_t>(Y.size(), static_cast<std::size_t>(acquisition_.TotalPoints) + 1);
    for (std::size_t j = static_cast<std::size_t>(from); j < last; ++j) Y[j] = kNoDataValue;
  }
  // The curves are drawn to their last point received, and no further: a point with no data
  // holds a placeholder near 0 that would show as a fall to 0 V at the end of the trace.
  return life_.call([&](const Emit& e) { emit pointsReady(1, from, e); });
}

// ----- Board data events -------------------------------------------------------------------------

bool KineticsRun::restartInput() {
  // A failure's message may end the turn (Stop, and perhaps Run again): the end is then done.
  const std::optional<bool> resumed = life_.call([&] { return source_->resume(); });
  if (!resumed) return false;
  if (*resumed) return true;
  (void)end();
  return false;
}

void KineticsRun::acquireddata(const AcquiredBlock& block) {
  // Events that come after the acquisition ended belong to nobody.
  if (!active()) return;
  ScopeSettings& s = acquisition_.ScopeCopy;
  // Stopped in a handler, and perhaps run again: the block is the stopped turn's.
  if (!life_.call([&](const Emit& e) { emit dataEvent(e); }) || !setState(State::Running) ||
      !resetChannelFileNames())
    return;
  if (s.Trigger && !life_.call([&](const Emit& e) { emit shotInProgress(e); }))
    return;

  const BlockOutcome o =
      ProcessKineticsBlock(acquisition_, block, window_.Plots, logY_ ? core::kTrue : core::kFalse,
                           instruments_.installation(), instruments_.spectrometers());

  if (s.TitrationMode) {
    // A titration point is complete: the next one is measured at its shot's trigger.
    if (!o.ShotComplete) return;
    source_->hold();
    if (o.Redraw &&
        !life_.call([&](const Emit& e) { emit pointsReady(o.DrawFirst, o.DrawEnd, e); }))
      return;
    if (o.LastTitrationPoint) {
      titrationComplete_ = true;
      (void)end();
      return;
    }
    if (o.TriggerNow) {
      const std::optional<bool> setUp =
          life_.call([&] { return source_->setUpAgain(acquisition_); });
      if (!setUp) return;
      if (!*setUp) {
        (void)end();
        return;
      }
    }
    if (s.Trigger && !setState(State::WaitingForTrigger)) return;
    if (!restartInput()) return;
    if (o.TriggerNow && titrator::gTitratorRunOpen) titrator::PressTitratorRun();
    return;
  }

  // The main window's read-outs of the newest point, and the curves now and then.
  if (o.NewestPoint > 0) {
    graph::ChannelReadoutTexts texts;
    if (graph::UpdateChannelReadouts(s.Channels, s.ChannelCount, window_.Plots, o.NewestPoint,
                                     window_.Plots.YMilli, acquisition_.ReadoutMeans,
                                     graph::ReadoutMode::Redraw, 0, 0, texts) &&
        !life_.call([&](const Emit& e) { emit readouts(texts, e); })) {
      return;
    }
  }
  if (o.Redraw &&
      !life_.call([&](const Emit& e) { emit pointsReady(o.DrawFirst, o.DrawEnd, e); }))
    return;

  // The end of a shot.
  if (o.ShotComplete) {
    source_->hold();
    copyShotTextsToHeaders();
    const std::optional<bool> next = nextShotFollows();
    if (!next) return;
    if (*next) {
      if (!life_.call([&](const Emit& e) { emit controllerStopDue(e); })) return;
      if (!restartInput()) return;
    }
  }

  if (o.Overrange || o.ConversionFailed || acquisition_.LogError) {
    platform::Beep();
    if (acquisition_.LogError) (void)end();
  }
}

// ----- J-810 records -----------------------------------------------------------------------------

void KineticsRun::startJ810Measurement() {
  // A restart due after the end of the acquisition starts nothing.
  if (!active()) return;
  // Stopped during the start's wait, and perhaps run again: a new start arms on its own.
  const std::optional<KineticsSource::ArmResult> armed = life_.call([&] { return source_->arm(); });
  if (!armed) return;
  // Another exchange (a reading of the meters between two shots) holds the port: the start
  // follows it.
  if (*armed == KineticsSource::ArmResult::Deferred) {
    j810Restart_.start();
    return;
  }
  // The start holds the port until the measurement has ended. One that ended without its final
  // status (no answer, a stream that stopped) ends the acquisition, unless Stop, an error
  // record or the end of the shot already did.
  if (*armed == KineticsSource::ArmResult::Armed || !active()) return;
  // Stop, or Stop then Run, while the message is shown has ended this turn already.
  if (say(kJ810MeasurementFailedText, MessageKind::Notice)) (void)end();
}

void KineticsRun::acquireddata_J810(const std::string& recep) {
  // After the end of the acquisition nothing may change the curves or start the J-810 again.
  if (!active()) return;
  const ScopeSettings& s = acquisition_.ScopeCopy;

  const std::int32_t before = acquisition_.NextPoint;
  // The trigger record opens the shot's records: the measurement's wait goes on for them.
  const J810Reception r = ConsumeJ810Records(gJ810Pending, recep, acquisition_, window_.Plots);
  if (r.PointStored) {
    acquisition_.RunHasData = true;
    if (!setState(State::Running)) return;
  }
  const bool newPoints = acquisition_.NextPoint != before;
  // The curves are named as unsaved before the end of the shot may autosave them.
  if (newPoints && !resetChannelFileNames()) return;

  if (r.End == J810ShotEnd::Error) {
    if (!say("Measurement error.", MessageKind::Notice) || !end()) return;
  } else if (r.End == J810ShotEnd::Normal) {
    if (!setState(State::Pending)) return;
    const std::optional<bool> next = nextShotFollows();
    if (!next) return;
    if (*next) j810Restart_.start();
  }
  const bool shotEnded = r.End != J810ShotEnd::None;
  if (shotEnded) core::gSerialStatus = core::kSerialAccepted;

  if (!newPoints) return;
  if (s.Trigger && !shotEnded &&
      !life_.call([&](const Emit& e) { emit shotInProgress(e); }))
    return;
  (void)life_.call([&](const Emit& e) { emit pointsReady(1, acquisition_.NextPoint + 1, e); });
}

// ----- End of a shot and averages ----------------------------------------------------------------

std::optional<bool> KineticsRun::nextShotFollows() {
  const ScopeSettings& s = acquisition_.ScopeCopy;
  // Stopped during the autosave, and perhaps run again: the shot's end goes no further.
  if ((acquisition_.StopAtEnd || s.Trigger) && !keepEndedShot()) return std::nullopt;
  if (acquisition_.StopAtEnd) {
    if (!end()) return std::nullopt;
    return false;
  }
  if (!active()) return false;
  window_.DataSaved = core::kFalse;
  // The J-810 waits for its trigger once its restart has gone (the autorun fires on the state).
  if (s.Trigger && source_->kind() != KineticsSource::Kind::J810 &&
      !setState(State::WaitingForTrigger))
    return std::nullopt;
  return true;
}

bool KineticsRun::keepEndedShot() {
  if (!life_.call([&](const Emit& e) { emit shotEnded(true, e); })) return false;
  window_.DataSaved = core::kFalse;
  if (autoAdd_ && !addToAverage()) return false;
  if (!data::gSavePlus.AutoSaveTraces) return true;
  data::SavePlusSettings& plus = data::gSavePlus;
  plus.ConfirmOverwrite = core::kFalse;
  const bool stayed =
      life_.call([&](const Emit& e) { emit autoSaveDue(false, e); });
  plus.ConfirmOverwrite = core::kTrue;
  return stayed;
}

bool KineticsRun::addToAverage() {
  acquisition_.AverageCount = static_cast<std::int16_t>(acquisition_.AverageCount + 1);
  AddShotsToAverages(window_.Plots, acquisition_.AverageCount, acquisition_.TotalPoints);
  if (!life_.call([&](const Emit& e) {
        emit averageAdded(acquisition_.AverageCount, e);
      }))
    return false;
  data::SavePlusSettings& plus = data::gSavePlus;
  if (!plus.AutoSaveAverages || acquisition_.AveragesAutosaved >= acquisition_.AverageCount ||
      acquisition_.AverageCount <= 0)
    return true;
  // Counted as saved when asked for: the save's handler may close the window.
  acquisition_.AveragesAutosaved = acquisition_.AverageCount;
  plus.ConfirmOverwrite = core::kFalse;
  const bool stayed =
      life_.call([&](const Emit& e) { emit autoSaveDue(true, e); });
  plus.ConfirmOverwrite = core::kTrue;
  return stayed;
}

void KineticsRun::clearAverage() {
  acquisition_.AverageCount = 0;
  acquisition_.AveragesAutosaved = 0;
  data::gSavePlus.AverageNumber = -1;
  ClearAverages(window_.Plots);
}

void KineticsRun::copyShotTextsToHeaders() {
  if (!instruments_.installation().stoppedFlow) return;
  data::PlotSet& set = window_.Plots;
  for (int i = 1; i <= std::clamp<int>(set.PlotCount, 0, kScopeMaxChannels); ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsChannel(k)) continue;  // the averages keep their headers
    data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(k)].Header;
    h.SfTitle = ucn::gShotMixerText;
    h.SfSequence = ucn::gShotProgramText;
    h.SfConfig = ucn::gShotOptionsText;
  }
}

bool KineticsRun::resetChannelFileNames() {
  const ScopeSettings& s = acquisition_.ScopeCopy;
  acq::ResetChannelFileNames(s.Channels, s.ChannelCount, window_.Plots);
  return life_.call([&](const Emit& e) { emit channelsRenamed(e); });
}

// ----- Conductimetry protocols -------------------------------------------------------------------

std::optional<bool> KineticsRun::loadAndStartProtocol(const std::string& storedFile,
                                                      const cond::ParamEntry* table, int count) {
  ProtocolChannel* channel = protocolChannel();
  const std::string file = cond::TechniqueFilePath(storedFile);
  const std::vector<ProtocolParam> params = cond::ToProtocolParams(table, count);
  const std::optional<std::int32_t> loaded =
      life_.call([&] { return channel ? channel->loadProtocol(file, params) : -1; });
  if (!loaded) return std::nullopt;
  // A Stop while the instrument took the technique: the channel is not started.
  if (stopWhileStarting_) return false;
  if (*loaded != 0) {
    if (!say(kProtocolNotLoadedText, MessageKind::Refusal)) return std::nullopt;
    return false;
  }
  const std::optional<std::int32_t> started = life_.call([&] { return channel->startChannel(); });
  if (!started) {
    // Gone while the channel started: it is left stopped.
    channel->stopChannel();
    return std::nullopt;
  }
  if (*started != 0) {
    if (!say("Impossible to start protocol", MessageKind::Refusal)) return std::nullopt;
    return false;
  }
  return true;
}

std::optional<bool> KineticsRun::startProtocol(std::uint8_t protocol, const std::string& storedFile,
                                               const cond::ParamEntry* table, int count,
                                               std::int32_t expected) {
  // The start lets events run: a Stop meanwhile is kept for its end, which stops what started.
  protocol_.cond_Protocol = protocol;
  starting_ = true;
  stopWhileStarting_ = false;
  const std::optional<bool> started = loadAndStartProtocol(storedFile, table, count);
  if (!started) return std::nullopt;
  starting_ = false;
  if (std::exchange(stopWhileStarting_, false)) {
    if (!endStoppedStart(*started)) return std::nullopt;
    return false;
  }
  if (!*started) return false;
  protocol_.start(protocol, expected);
  ShowStatus("Protocol running");
  startPoll();
  return true;
}

bool KineticsRun::startImpedanceSpectrum() {
  // The spectrum measures on the channel a Vorlex series would use, and fills the protocol's
  // buffer: it is refused while this run or another measures, before anything is touched.
  const auto refusedWhileMeasuring = [this] {
    if (!measuring() && !starting_ && !instruments_.acquisitionRight().held()) return false;
    (void)say(state_ == State::ImpedanceSpectrum ? kImpedanceSpectrumRunsMessage
                                                 : kAcquisitionRunsMessage,
              MessageKind::Refusal);
    return true;
  };
  if (refusedWhileMeasuring()) return false;
  const cond::ConductimetrySettings& s = cond::gConductimetrySettings;
  // Every refusal before the question: a Yes leads to the spectrum measured.
  if (const std::optional<bool> refused = refusesProtocol(s.zpot_file); !refused || *refused)
    return false;
  // The spectrum's curves replace the window's when it ends.
  if (confirmDiscardUnsaved) {
    const std::optional<bool> discard = life_.call([&] { return confirmDiscardUnsaved(); });
    if (!discard || !*discard) return false;
    // The question let events run: a run may have begun meanwhile.
    if (refusedWhileMeasuring()) return false;
  }
  if (!hold_.take(instruments_.acquisitionRight())) {
    (void)say(kAcquisitionRunsMessage, MessageKind::Refusal);
    return false;
  }
  // No kinetics acquisition: the spectrum goes through the conductimeter's channel, which the
  // instruments hand a run at rest. It is a run from here, with a turn of its own (what an
  // earlier spectrum still had to do goes no further): the protocol's calls let events run.
  life_.next();
  source_ = &instruments_.kineticsSource();
  if (!setState(State::ImpedanceSpectrum)) return false;
  cond::FillZpotParams();
  const std::optional<bool> started =
      startProtocol(cond::kProtocolZpot, s.zpot_file, cond::gZpotParams.data(),
                    cond::kZpotParamCount, s.Zpotnbpoints);
  if (!started) return false;
  if (!*started && state_ == State::ImpedanceSpectrum) {
    // Refused by the instrument (its message shown).
    hold_.release();
    (void)setState(State::Idle);
  }
  return *started;
}

std::optional<bool> KineticsRun::runVorlex() {
  // Each run of the series is a start: what the last one still had to do goes no further.
  life_.next();
  const cond::ConductimetrySettings& s = cond::gConductimetrySettings;
  cond::FillVorlexParams();
  return startProtocol(cond::kProtocolVorlex, s.vorlex_file, cond::gVorlexParams.data(),
                       cond::kVorlexParamCount, s.Vorlexrepeat);
}

bool KineticsRun::stopProtocol() {
  // During the protocol's start: the start ends when the instrument has answered.
  if (starting_) {
    stopWhileStarting_ = true;
    return true;
  }
  stopPoll();
  protocol_.RerunPending = false;
  if (ProtocolChannel* channel = protocolChannel();
      channel && !life_.call([&] { channel->stopChannel(); }))
    return false;
  HideStatus();
  if (state_ == State::ImpedanceSpectrum)
    return endImpedanceSpectrum(kImpedanceSpectrumStoppedText);
  return true;
}

bool KineticsRun::endImpedanceSpectrum(const char* why) {
  // An end: whatever of the spectrum's road was under way goes no further. The right is free by
  // the time the window hears of the rest, where Get Spectrum may come again.
  life_.next();
  hold_.release();
  if (!setState(State::Idle)) return false;
  return !why || say(why, MessageKind::Notice);
}

void KineticsRun::protocolTick() {
  // A tick that comes while a library call waits (from a tick before it) is skipped.
  ProtocolChannel* channel = protocolChannel();
  if (!channel || channel->waits()) return;
  // Each library call below runs events: Stop or the window's close may come meanwhile, and
  // the run may be gone when it returns.
  // The next run of a Vorlex series.
  if (protocol_.RerunPending) {
    protocol_.RerunPending = false;
    stopPoll();
    // A run that cannot be loaded or started ends the series after its message.
    const std::optional<bool> running = runVorlex();
    if (running && !*running) (void)end();
    return;
  }
  // The channel's state and the data block waiting on it.
  const std::int64_t polledAt = nowMs();
  PtxChannelInfo info{};
  // A run that went during a call could not stop its channel (the bench's) while the call
  // waited: it is stopped once the call has returned.
  const auto leaveChannel = [channel] { channel->stopChannel(); };
  if (!life_.call([&] { channel->readChannelInfo(info); })) return leaveChannel();
  // A stop meanwhile ends the tick.
  if (!pollOn_) return;
  std::vector<float> block(cond::kDataBlockSize, 0.0f);
  PtxDataHeader header{};
  const std::optional<std::int32_t> result =
      life_.call([&] { return channel->readData(block, header); });
  if (!result) return leaveChannel();
  // A stop meanwhile leaves the block unused.
  if (!pollOn_ || !measuring()) return;
  // A failed call (the library busy with another call, a lost exchange) tells nothing about the
  // run; only when the calls keep failing is the run given up, counted from the start of the
  // first failing poll (a silent instrument holds each call for the library's time-out).
  switch (cond::ClassifyPoll(protocol_, *result, header, polledAt, nowMs())) {
    case cond::PollResult::Skipped:
      return;
    case cond::PollResult::Lost: {
      const bool series = active();
      // The message below tells why a spectrum ended.
      if (state_ == State::ImpedanceSpectrum && !endImpedanceSpectrum(nullptr)) return;
      if (!stopProtocol()) return;
      if (series &&
          (!end() || !life_.call([&](const Emit& e) { emit interrupted(e); })))
        return;
      (void)say("Connection with the instrument lost", MessageKind::Refusal);
      return;
    }
    default:
      break;
  }
  // New rows: the progress shown and the rows kept.
  if (header.Rows != 0) {
    // The block is the run's: a handler that stopped it (and perhaps ran again) drops it.
    if (protocol_.cond_Protocol == cond::kProtocolVorlex && !setState(State::Running)) return;
    ShowStatus("Running (" + std::to_string(protocol_.ReceivedRows) + "/" +
               std::to_string(protocol_.ExpectedRows) + ")");
    protocol_.takeBlock(header, block.data(), block.size());
  }
  // The channel still measures: the next tick reads on.
  if (header.Technique != 0) return;
  // The channel has stopped.
  stopPoll();
  HideStatus();
  // An impedance spectrum is complete: drawn, and the run is over.
  if (protocol_.cond_Protocol == cond::kProtocolZpot) {
    if (state_ != State::ImpedanceSpectrum) return;
    const bool cut = protocol_.ReceivedRows < protocol_.ExpectedRows;
    // A spectrum started in a handler of the end is another: this one is neither drawn nor
    // said to be cut as that one.
    if (!endImpedanceSpectrum(nullptr)) return;
    if (!life_.call([&](const Emit& e) { emit impedanceSpectrumDone(e); }))
      return;
    if (cut) (void)say(kImpedanceSpectrumCutText, MessageKind::Notice);
    return;
  }
  if (protocol_.cond_Protocol != cond::kProtocolVorlex) return;
  // A Vorlex run is complete: drawn; the series ends or waits for its next run.
  if (!life_.call([&](const Emit& e) { emit vorlexRunDone(e); }) || !setState(State::Pending))
    return;
  // Stop Now while the run was kept (its autosave may wait on a message box) ends the series too.
  const std::optional<bool> next = nextShotFollows();
  if (!next || !*next) return;
  // The drawing put the window's controls at rest: the series goes on, so they are locked again
  // (the acquisition stays busy: no other window may start one between two runs).
  if (!life_.call([&](const Emit& e) { emit seriesContinues(e); })) return;
  protocol_.RerunPending = true;
  startPoll();
}

}  // namespace acq
