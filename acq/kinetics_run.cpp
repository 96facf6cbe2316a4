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
                                  const spectro::DekSetPresence& detectorSets,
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
    c += std::string(kCrLf) + "HV=" + Plain(core::RoundHalfEven(spectro::gHighVoltage[0])) + "V";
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
    const platform::RunLife::Alive self = life_.alive();
    protocolTick();
    if (!self) return;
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
    if (active())
      setState(acquisition_.ScopeCopy.Trigger ? State::WaitingForTrigger : State::Running);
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

KineticsRun::~KineticsRun() = default;

void KineticsRun::setClock(platform::Clock* clock) {
  clock_ = clock;
  j810Restart_.setClock(clock);
  protocolTimer_.setClock(clock);
  if (pollOn_) protocolTimer_.start();
}

std::int64_t KineticsRun::nowMs() {
  return (clock_ ? *clock_ : platform::SteadyClock()).nowMs();
}

void KineticsRun::setState(State s) {
  if (s == state_) return;
  state_ = s;
  emit stateChanged(s);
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
    emit message(kImpedanceSpectrumRunsMessage, MessageKind::Refusal);
    return StartResult::Busy;
  }
  if (active() || starting_) return StartResult::Busy;
  if (!hold_.take(instruments_.acquisitionRight())) return StartResult::Busy;
  const platform::RunLife::Alive self = life_.alive();
  const bool refused = refusesStart();
  if (!self) return StartResult::Refused;
  if (refused) {
    hold_.release();
    return StartResult::Refused;
  }
  // The potentiostat library refuses a call while another waits (one of a poll that Stop Now
  // left behind): the run would start and fail at once.
  KineticsSource& source = instruments_.kineticsSource();
  if (ProtocolChannel* channel = source.protocolChannel(); channel && channel->waits()) {
    hold_.release();
    emit message(kLibraryWaitsMessage, MessageKind::Refusal);
    return StartResult::Busy;
  }
  // The window's handlers of these may show a box: the run may go in them.
  if (acquisition_.ScopeCopy.TitrationMode && !life_.call([&] { emit setUpAgain(); }))
    return StartResult::Refused;
  if (!life_.call([&] { emit starting(); })) return StartResult::Refused;
  setUpTrigger_ = acquisition_.ScopeCopy.Trigger;

  // The source serves this run alone from now to its end.
  hear(source);
  // The sampling and the source of the data. The J-810's parameters are exchanged while events
  // run: Stop Now meanwhile is kept for the end of the exchange, and the window may be gone.
  starting_ = true;
  stopWhileStarting_ = false;
  const KineticsSource::Kind kind = source_->kind();
  const bool conductimeter = kind == KineticsSource::Kind::Conductimeter;
  const bool sourceReady = conductimeter || startSource(request);
  if (!self) return StartResult::SourceFailed;
  starting_ = false;
  if (!sourceReady || std::exchange(stopWhileStarting_, false)) {
    // A start that fails or is stopped leaves the window at rest, with nothing of the run to
    // save.
    if (source_->heard()) source_->release();
    stopHearing();
    acquisition_.ScopeCopy.Trigger = setUpTrigger_;
    hold_.release();
    window_.DataSaved = core::kTrue;
    return StartResult::SourceFailed;
  }

  // The run owns the acquisition (its source is heard from its preparation on).
  ScopeSettings& s = acquisition_.ScopeCopy;
  if (conductimeter) s.Trigger = core::kTrue;
  copyShotTextsToHeaders();
  setState(State::Pending);
  if (!life_.call([&] { emit started(); })) return StartResult::Started;

  // Start, once everything of the shot is ready for its first data event.
  if (conductimeter) {
    acquisition_.StopAtEnd = singleShot_ ? core::kTrue : core::kFalse;
    acquisition_.RunHasData = false;
    const bool running = runVorlex();
    if (!self) return StartResult::Started;
    if (!running) {
      end();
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
  setState(s.Trigger ? State::WaitingForTrigger : State::Running);
  return StartResult::Started;
}

bool KineticsRun::refusesStart() {
  // The run replaces the curves. A run gone during the question is refused (its caller sees it
  // gone).
  if (confirmDiscardUnsaved) {
    const std::optional<bool> discard = life_.call([&] { return confirmDiscardUnsaved(); });
    if (!discard || !*discard) return true;
  }
  // A titration follows its sequence, point by point with the titrator.
  if (!acquisition_.ScopeCopy.TitrationMode) return false;
  if (!titrator::gAutoTitration.Defined) {
    emit message("Titration sequence is not defined. Impossible to run !", MessageKind::Refusal);
    return true;
  }
  if (!titrator::gTitratorRunOpen) {
    emit message("Titrator must be ready for shots", MessageKind::Refusal);
    return true;
  }
  return titrator::gTitrationCut && confirmRunAfterCut && !confirmRunAfterCut();
}

bool KineticsRun::startSource(const StartRequest& request) {
  const ScopeSettings& s = acquisition_.ScopeCopy;
  data::PlotSet& set = window_.Plots;
  PrepareKineticsRun(acquisition_, set, J810OnBoard(instruments_.installation()));
  acquisition_.StopAtEnd = singleShot_ ? core::kTrue : core::kFalse;
  if (!source_->prepare(acquisition_)) return false;
  if (prepareDetectors) prepareDetectors(acquisition_.SamplePeriod);
  const core::Installation installed = instruments_.installation();
  const spectro::DekSetPresence detectorSets = instruments_.spectrometers().detectorSets();
  for (int i = 1; i <= set.PlotCount; ++i) {
    const int c = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsChannel(c)) continue;
    data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(c)].Header;
    h.Comment = KineticsHeaderComment(c, s, h, installed, detectorSets, request.ExcitationText,
                                      request.EmissionText);
  }
  return true;
}

bool KineticsRun::startBoard() {
  if (source_->arm() == KineticsSource::ArmResult::Armed) return true;
  end();
  return false;
}

void KineticsRun::sourceFailed(const std::string& text, KineticsSource::Failure kind) {
  switch (kind) {
    case KineticsSource::Failure::Event: {
      // The message first; the window may have ended the run meanwhile.
      const platform::RunLife::Alive self = life_.alive();
      emit message(text, MessageKind::Notice);
      if (self) boardError();
      break;
    }
    case KineticsSource::Failure::BoardCall:
      emit message(text, MessageKind::BoardFailure);
      break;
    case KineticsSource::Failure::NoSource:
      emit message(text, MessageKind::NoSource);
      break;
  }
}

// ----- Stop --------------------------------------------------------------------------------------

void KineticsRun::stopNow() {
  // During Run's exchange of the J-810's parameters: the start ends when the exchange does.
  if (starting_) {
    stopWhileStarting_ = true;
    return;
  }
  if (!active()) return;
  const platform::RunLife::Alive self = life_.alive();
  if (source_->kind() == KineticsSource::Kind::Conductimeter) {
    stopProtocol();
  } else {
    source_->stop();
  }
  if (!self) return;
  end();
  emit interrupted();
}

void KineticsRun::end() {
  // Only an acquisition in progress ends.
  if (!active()) return;
  source_->release();
  stopHearing();
  j810Restart_.stop();
  // A shot cut short keeps no other shot's points beyond the last one it received.
  if (state_ == State::Running) clearPointsNotReached();
  platform::Beep();
  acquisition_.ScopeCopy.Trigger = setUpTrigger_;
  setState(State::Idle);
  emit ended();
  // The shot texts go into the headers; the controller stops unless repeated shots run.
  copyShotTextsToHeaders();
  emit controllerStopDue();
  // A run stopped before its first point leaves only empty curves: nothing to save.
  window_.DataSaved = acquisition_.RunHasData ? core::kFalse : core::kTrue;
  hold_.release();
  // A titration cut short leaves the titrator adding liquid that nothing records: it pauses.
  if (acquisition_.ScopeCopy.TitrationMode && !std::exchange(titrationComplete_, false)) {
    titrator::CutTitratorRun(kTitrationCutText);
  }
}

void KineticsRun::clearPointsNotReached() {
  const ScopeSettings& s = acquisition_.ScopeCopy;
  // A titration fills its points in its own order; a conductimeter run draws its own curves.
  if (s.TitrationMode || source_->kind() == KineticsSource::Kind::Conductimeter) return;
  // The board's NextPoint is the next point to complete (1 between two shots: the last shot is
  // whole); the J-810's is the point stored last.
  const std::int32_t from = source_->kind() == KineticsSource::Kind::Board
                                ? acquisition_.NextPoint
                                : acquisition_.NextPoint + 1;
  if (from <= 1) return;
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
  emit pointsReady(1, from);
}

// ----- Board data events -------------------------------------------------------------------------

bool KineticsRun::restartInput() {
  if (source_->resume()) return true;
  end();
  return false;
}

void KineticsRun::acquireddata(const AcquiredBlock& block) {
  // Events that come after the acquisition ended belong to nobody.
  if (!active()) return;
  ScopeSettings& s = acquisition_.ScopeCopy;
  emit dataEvent();

  setState(State::Running);
  resetChannelFileNames();
  if (s.Trigger) emit shotInProgress();

  const BlockOutcome o =
      ProcessKineticsBlock(acquisition_, block, window_.Plots, logY_ ? core::kTrue : core::kFalse,
                           instruments_.installation(), instruments_.spectrometers());

  if (s.TitrationMode) {
    // A titration point is complete: the next one is measured at its shot's trigger.
    if (!o.ShotComplete) return;
    source_->hold();
    if (o.Redraw) emit pointsReady(o.DrawFirst, o.DrawEnd);
    if (o.LastTitrationPoint) {
      titrationComplete_ = true;
      end();
      return;
    }
    if (o.TriggerNow && !source_->setUpAgain(acquisition_)) {
      end();
      return;
    }
    if (s.Trigger) setState(State::WaitingForTrigger);
    if (!restartInput()) return;
    if (o.TriggerNow && titrator::gTitratorRunOpen) titrator::PressTitratorRun();
    return;
  }

  // The main window's read-outs of the newest point, and the curves now and then.
  if (o.NewestPoint > 0) {
    graph::ChannelReadoutTexts texts;
    if (graph::UpdateChannelReadouts(s.Channels, s.ChannelCount, window_.Plots, o.NewestPoint,
                                     window_.Plots.YMilli, acquisition_.ReadoutMeans,
                                     graph::ReadoutMode::Redraw, 0, 0, texts)) {
      emit readouts(texts);
    }
  }
  if (o.Redraw) emit pointsReady(o.DrawFirst, o.DrawEnd);

  // The end of a shot.
  if (o.ShotComplete) {
    source_->hold();
    copyShotTextsToHeaders();
    if (nextShotFollows()) {
      emit controllerStopDue();
      if (!restartInput()) return;
    }
  }

  if (o.Overrange || o.ConversionFailed || acquisition_.LogError) {
    platform::Beep();
    if (acquisition_.LogError) end();
  }
}

// ----- J-810 records -----------------------------------------------------------------------------

void KineticsRun::startJ810Measurement() {
  // A restart due after the end of the acquisition starts nothing.
  if (!active()) return;
  const platform::RunLife::Alive self = life_.alive();
  const KineticsSource::ArmResult armed = source_->arm();
  // Another exchange (a reading of the meters between two shots) holds the port: the start
  // follows it.
  if (armed == KineticsSource::ArmResult::Deferred) {
    if (self) j810Restart_.start();
    return;
  }
  // The start holds the port until the measurement has ended. One that ended without its final
  // status (no answer, a stream that stopped) ends the acquisition, unless Stop, an error
  // record or the end of the shot already did.
  if (!self || armed == KineticsSource::ArmResult::Armed || !active()) return;
  emit message(kJ810MeasurementFailedText, MessageKind::Notice);
  end();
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
    setState(State::Running);
  }
  const bool newPoints = acquisition_.NextPoint != before;
  // The curves are named as unsaved before the end of the shot may autosave them.
  if (newPoints) resetChannelFileNames();

  if (r.End == J810ShotEnd::Error) {
    emit message("Measurement error.", MessageKind::Notice);
    end();
  } else if (r.End == J810ShotEnd::Normal) {
    setState(State::Pending);
    if (nextShotFollows()) j810Restart_.start();
  }
  const bool shotEnded = r.End != J810ShotEnd::None;
  if (shotEnded) core::gSerialStatus = core::kSerialAccepted;

  if (!newPoints) return;
  if (s.Trigger && !shotEnded) emit shotInProgress();
  emit pointsReady(1, acquisition_.NextPoint + 1);
}

// ----- End of a shot and averages ----------------------------------------------------------------

bool KineticsRun::nextShotFollows() {
  const ScopeSettings& s = acquisition_.ScopeCopy;
  if (acquisition_.StopAtEnd || s.Trigger) keepEndedShot();
  if (acquisition_.StopAtEnd) {
    end();
    return false;
  }
  if (!active()) return false;
  window_.DataSaved = core::kFalse;
  // The J-810 waits for its trigger once its restart has gone (the autorun fires on the state).
  if (s.Trigger && source_->kind() != KineticsSource::Kind::J810) {
    setState(State::WaitingForTrigger);
  }
  return true;
}

void KineticsRun::keepEndedShot() {
  emit shotEnded(true);
  window_.DataSaved = core::kFalse;
  if (autoAdd_) addToAverage();
  if (data::gSavePlus.AutoSaveTraces) {
    data::SavePlusSettings& plus = data::gSavePlus;
    plus.ConfirmOverwrite = core::kFalse;
    emit autoSaveDue(false);
    plus.ConfirmOverwrite = core::kTrue;
  }
}

void KineticsRun::addToAverage() {
  acquisition_.AverageCount = static_cast<std::int16_t>(acquisition_.AverageCount + 1);
  AddShotsToAverages(window_.Plots, acquisition_.AverageCount, acquisition_.TotalPoints);
  emit averageAdded(acquisition_.AverageCount);
  data::SavePlusSettings& plus = data::gSavePlus;
  if (plus.AutoSaveAverages && acquisition_.AveragesAutosaved < acquisition_.AverageCount &&
      acquisition_.AverageCount > 0) {
    plus.ConfirmOverwrite = core::kFalse;
    emit autoSaveDue(true);
    plus.ConfirmOverwrite = core::kTrue;
    acquisition_.AveragesAutosaved = acquisition_.AverageCount;
  }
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

void KineticsRun::resetChannelFileNames() {
  const ScopeSettings& s = acquisition_.ScopeCopy;
  acq::ResetChannelFileNames(s.Channels, s.ChannelCount, window_.Plots);
  emit channelsRenamed();
}

// ----- Conductimetry protocols -------------------------------------------------------------------

bool KineticsRun::loadAndStartProtocol(const std::string& storedFile, const cond::ParamEntry* table,
                                       int count) {
  ProtocolChannel* channel = protocolChannel();
  const std::string file = cond::TechniqueFilePath(storedFile);
  const std::vector<ProtocolParam> params = cond::ToProtocolParams(table, count);
  const platform::RunLife::Alive self = life_.alive();
  const std::int32_t loaded = channel ? channel->loadProtocol(file, params) : -1;
  if (!self) return false;
  if (loaded != 0) {
    emit message("Impossible to load protocol", MessageKind::Refusal);
    return false;
  }
  const std::int32_t started = channel->startChannel();
  if (!self) return false;
  if (started != 0) {
    emit message("Impossible to start protocol", MessageKind::Refusal);
    return false;
  }
  return true;
}

bool KineticsRun::startImpedanceSpectrum() {
  // The spectrum measures on the channel a Vorlex series would use, and fills the protocol's
  // buffer: it is refused while this run or another measures, before anything is touched.
  if (measuring() || starting_) {
    emit message(state_ == State::ImpedanceSpectrum ? kImpedanceSpectrumRunsMessage
                                                    : kAcquisitionRunsMessage,
                 MessageKind::Refusal);
    return false;
  }
  if (!hold_.take(instruments_.acquisitionRight())) {
    emit message(kAcquisitionRunsMessage, MessageKind::Refusal);
    return false;
  }
  // No kinetics acquisition: the spectrum goes through the conductimeter's channel, which the
  // instruments hand a run at rest. It is a run from here: the protocol's calls let events run.
  source_ = &instruments_.kineticsSource();
  setState(State::ImpedanceSpectrum);
  const cond::ConductimetrySettings& s = cond::gConductimetrySettings;
  protocol_.cond_Protocol = cond::kProtocolZpot;
  cond::FillZpotParams();
  const platform::RunLife::Alive self = life_.alive();
  const bool started =
      loadAndStartProtocol(s.zpot_file, cond::gZpotParams.data(), cond::kZpotParamCount);
  if (!self) return false;
  if (!started || state_ != State::ImpedanceSpectrum) {
    // Refused by the instrument (its message shown), or stopped meanwhile.
    if (state_ == State::ImpedanceSpectrum) setState(State::Idle);
    hold_.release();
    return false;
  }
  protocol_.start(cond::kProtocolZpot, s.Zpotnbpoints);
  ShowStatus("Protocol running");
  startPoll();
  return true;
}

bool KineticsRun::runVorlex() {
  const cond::ConductimetrySettings& s = cond::gConductimetrySettings;
  protocol_.cond_Protocol = cond::kProtocolVorlex;
  cond::FillVorlexParams();
  const platform::RunLife::Alive self = life_.alive();
  if (!loadAndStartProtocol(s.vorlex_file, cond::gVorlexParams.data(), cond::kVorlexParamCount) ||
      !self)
    return false;
  protocol_.start(cond::kProtocolVorlex, s.Vorlexrepeat);
  ShowStatus("Protocol running");
  startPoll();
  return true;
}

void KineticsRun::stopProtocol() {
  stopPoll();
  protocol_.RerunPending = false;
  const platform::RunLife::Alive self = life_.alive();
  if (ProtocolChannel* channel = protocolChannel()) channel->stopChannel();
  if (!self) return;
  HideStatus();
  if (state_ == State::ImpedanceSpectrum) endImpedanceSpectrum(kImpedanceSpectrumStoppedText);
}

void KineticsRun::endImpedanceSpectrum(const char* why) {
  setState(State::Idle);
  hold_.release();
  if (why) emit message(why, MessageKind::Notice);
}

void KineticsRun::protocolTick() {
  // A tick that comes while a library call waits (from a tick before it) is skipped.
  ProtocolChannel* channel = protocolChannel();
  if (!channel || channel->waits()) return;
  // Each library call below runs events: Stop or the window's close may come meanwhile, and
  // the run may be gone when it returns.
  const platform::RunLife::Alive self = life_.alive();
  // The next run of a Vorlex series.
  if (protocol_.RerunPending) {
    protocol_.RerunPending = false;
    stopPoll();
    // A run that cannot be loaded or started ends the series after its message.
    const bool running = runVorlex();
    if (!self || running) return;
    end();
    return;
  }
  // The channel's state and the data block waiting on it.
  const std::int64_t polledAt = nowMs();
  PtxChannelInfo info{};
  channel->readChannelInfo(info);
  // A stop meanwhile ends the tick.
  if (!self || !pollOn_) return;
  std::vector<float> block(cond::kDataBlockSize, 0.0f);
  PtxDataHeader header{};
  const std::int32_t result = channel->readData(block, header);
  // A stop meanwhile leaves the block unused.
  if (!self || !pollOn_ || !measuring()) return;
  // A failed call (the library busy with another call, a lost exchange) tells nothing about the
  // run; only when the calls keep failing is the run given up, counted from the start of the
  // first failing poll (a silent instrument holds each call for the library's time-out).
  switch (cond::ClassifyPoll(protocol_, result, header, polledAt, nowMs())) {
    case cond::PollResult::Skipped:
      return;
    case cond::PollResult::Lost: {
      const bool series = active();
      // The message below tells why a spectrum ended.
      if (state_ == State::ImpedanceSpectrum) endImpedanceSpectrum(nullptr);
      stopProtocol();
      if (!self) return;
      if (series) {
        end();
        emit interrupted();
      }
      emit message("Connection with the instrument lost", MessageKind::Refusal);
      return;
    }
    default:
      break;
  }
  // New rows: the progress shown and the rows kept.
  if (header.Rows != 0) {
    if (protocol_.cond_Protocol == cond::kProtocolVorlex) setState(State::Running);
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
    endImpedanceSpectrum(nullptr);
    const platform::RunLife::Alive self = life_.alive();
    emit impedanceSpectrumDone();
    if (self && cut) emit message(kImpedanceSpectrumCutText, MessageKind::Notice);
    return;
  }
  if (protocol_.cond_Protocol != cond::kProtocolVorlex) return;
  // A Vorlex run is complete: drawn; the series ends or waits for its next run.
  emit vorlexRunDone();
  setState(State::Pending);
  // Stop Now while the run was kept (its autosave may wait on a message box) ends the series too.
  if (!nextShotFollows()) return;
  // The drawing put the window's controls at rest: the series goes on, so they are locked again
  // (the acquisition stays busy: no other window may start one between two runs).
  emit seriesContinues();
  protocol_.RerunPending = true;
  startPoll();
}

}  // namespace acq
