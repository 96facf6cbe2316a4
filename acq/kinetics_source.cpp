#include "acq/kinetics_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QPointer>
#include <QTimer>
#include <utility>

#include "cond/cond_settings.h"
#include "cond/cond_state.h"
#include "cond/protocol_run.h"
#include "cond/ptx2lib_link.h"
#include "core/app_state.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "spectro/spectrometer_services.h"

namespace acq {
namespace {

constexpr float kBlockTime = 0.5f;           // s of scans per data event
constexpr float kTitrationBlockTime = 1.0f;  // s, titration mode

}  // namespace

KineticsSource::Kind KineticsSourceKind(const core::Installation& installed) {
  if (installed.conductimeter) return KineticsSource::Kind::Conductimeter;
  if (installed.boardPresent) return KineticsSource::Kind::Board;
  return KineticsSource::Kind::J810;
}

bool J810OnBoard(const core::Installation& installed) {
  // A board to be used that did not answer carries nothing: the J-810 then samples on its own
  // link, whose shortest period is the set-up's to keep.
  return installed.j810 && installed.useBoard && installed.boardPresent;
}

// ----- The board ---------------------------------------------------------------------------------

BoardKineticsSource::BoardKineticsSource(platform::Board& board,
                                         const daq::ModeInstruments& instruments, QObject* parent)
    : KineticsSource(parent), board_(&board), instruments_(instruments) {}

void BoardKineticsSource::reportFailure(platform::BoardStatus status, const char* context) {
  emit failed(RunBoardFailureMessage(status, context, board_->deviceTools().errorText(status)),
              Failure::BoardCall);
}

bool BoardKineticsSource::prepare(KineticsAcquisition& k) {
  ScopeSettings& s = k.ScopeCopy;
  const bool titration = s.TitrationMode != 0;
  // The first titration point is measured at once.
  if (titration) s.Trigger = core::kFalse;
  platform::AnalogInput& ai = board_->analogInput();
  ai.stop();  // an acquisition left running by a board warning
  const platform::BoardStatus status = ConfigureAnalogInput(instruments_.installation(), ai, s.Ch,
                                                            s.ChCount, k.SamplePeriod, s.Trigger);
  if (status != platform::kBoardOk) {
    reportFailure(status, "Analog input configuration");
    return false;
  }
  std::int64_t total = k.TotalScans;
  if (!SizeAcquisitionBuffer(ai, k.SamplePeriod, 1, total, k.ScansPerEvent, k.EventCount,
                             titration ? kTitrationBlockTime : kBlockTime, 0, core::kFalse)) {
    return false;
  }
  k.TotalScans = total;
  k.LogError = core::kFalse;
  k.RedrawTime = 0;
  const QPointer<BoardKineticsSource> self(this);
  listener_.listen(
      *board_, [self](const platform::VoltBlock& block) { emit self->blockArrived(block); },
      [self](const std::string& text) { emit self->failed(text, Failure::Event); });
  return true;
}

KineticsSource::ArmResult BoardKineticsSource::arm() {
  const char* context = nullptr;
  const platform::BoardStatus status = ConfigureAndStartInput(board_->analogInput(), context);
  if (status == platform::kBoardOk) return ArmResult::Armed;
  reportFailure(status, context);
  return ArmResult::Failed;
}

void BoardKineticsSource::hold() {
  board_->analogInput().stop();
}

bool BoardKineticsSource::setUpAgain(const KineticsAcquisition& k) {
  const ScopeSettings& s = k.ScopeCopy;
  platform::AnalogInput& ai = board_->analogInput();
  platform::BoardStatus status = ConfigureAnalogInput(instruments_.installation(), ai, s.Ch,
                                                      s.ChCount, k.SamplePeriod, s.Trigger);
  if (status == platform::kBoardOk) status = ai.configure();
  if (status == platform::kBoardOk) return true;
  reportFailure(status, "Analog input configuration");
  return false;
}

bool BoardKineticsSource::resume() {
  const platform::BoardStatus status = board_->analogInput().start();
  if (status == platform::kBoardOk) return true;
  reportFailure(status, "Analog input start");
  return false;
}

void BoardKineticsSource::stop() {
  board_->analogInput().stop();
}

void BoardKineticsSource::release() {
  // An input left armed or running would refuse the next run.
  board_->analogInput().stop();
  listener_.stop();
}

// ----- The J-810 ---------------------------------------------------------------------------------

J810KineticsSource::J810KineticsSource(Driver driver, std::function<bool()> connected,
                                       QObject* parent)
    : KineticsSource(parent), driver_(std::move(driver)), connected_(std::move(connected)) {}

J810KineticsSource::J810KineticsSource(spectro::SpectrometerServices& driver,
                                       std::function<bool()> connected, QObject* parent)
    : J810KineticsSource([&driver]() -> spectro::SpectrometerServices& { return driver; },
                         std::move(connected), parent) {}

bool J810KineticsSource::prepare(KineticsAcquisition& k) {
  gJ810Pending.clear();
  due_.reset();
  const platform::RunTurn mine = started_ = life_.next();
  if (!connected_ || !connected_()) {
    emit failed(kNoAcquisitionSourceMessage, Failure::NoSource);
    return false;
  }
  due_ = Settings{k.SamplePeriod, static_cast<std::int32_t>(k.TotalScans), k.ScopeCopy.Trigger};
  // Run pressed while another exchange waits (the wavelength read when the window is activated,
  // a reading of the meters) is handled inside that wait: the driver would refuse the settings,
  // and the instrument would measure as the previous run told it, without waiting for a trigger.
  // The first start sends them once the port is free.
  if (core::gSerialBusy) return true;
  const platform::RunTurn outer = std::exchange(preparing_, mine);
  const QPointer<J810KineticsSource> self(this);
  const bool goes = sendSettings(mine);
  if (self) preparing_ = outer;
  return goes;
}

bool J810KineticsSource::sendSettings(platform::RunTurn mine) {
  const Settings s = *due_;
  due_.reset();
  // A run stopped or gone between two of the commands sends nothing more.
  const std::int16_t status = driver_().SetJ810AcquisitionParams(
      s.period, s.points, s.trigger, [mine] { return static_cast<bool>(mine); });
  if (!mine) return false;
  if (status == core::kSerialPortBusy) due_ = s;
  return true;
}

KineticsSource::ArmResult J810KineticsSource::arm() {
  // Another exchange (a reading of the meters between two shots) holds the port.
  if (core::gSerialBusy) return ArmResult::Deferred;
  const QPointer<J810KineticsSource> self(this);
  const platform::RunTurn mine = started_;
  if (due_) {
    // Stopped while the settings went, or its run gone and another prepared: nothing is started.
    if (!sendSettings(mine)) return ArmResult::Failed;
    // The port was taken meanwhile: the settings go first at the next start.
    if (due_) return ArmResult::Deferred;
  }
  emit measurementStarts();
  if (!mine) return ArmResult::Failed;
  const std::int16_t status = driver_().StartJ810Measurement([self](const std::string& records) {
    if (self) emit self->recordsArrived(records);
  });
  if (status == core::kSerialPortBusy) return ArmResult::Deferred;
  return status == core::kSerialAccepted ? ArmResult::Armed : ArmResult::Failed;
}

void J810KineticsSource::stop() {
  life_.next();
  driver_().StopJ810Measurement();
}

void J810KineticsSource::abandon() {
  // Only the preparation that sends now, and only while it is the last: one that another run's
  // preparation followed has ended already, and that run's turn is not this one's to end.
  if (!preparing_) return;
  life_.next();
  due_.reset();
}

void J810KineticsSource::stopWithoutWaiting() {
  life_.next();
  driver_().PostJ810Stop();
}

// ----- The conductimeter -------------------------------------------------------------------------

namespace {

std::uint8_t Channel() {
  return cond::gConductimetrySettings.Channel;
}

}  // namespace

bool ConductimeterKineticsSource::loadRefused(const std::string& file) const {
  if (cond::gConductimeterConnected != 1) return true;
  // The library takes the name with a one-byte length, and reads the file itself.
  if (file.empty() || file.size() > 255) return true;
  struct stat st {};
  return ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
         ::access(file.c_str(), R_OK) != 0;
}

std::int32_t ConductimeterKineticsSource::loadProtocol(const std::string& file,
                                                       const std::vector<ProtocolParam>& params) {
  // The library takes the name with a one-byte length.
  if (file.size() > 255) return -1;
  std::int32_t loaded = -1;
  cond::CallPtx2([&] {
    loaded =
        cond::Ptx2_LoadProtocol(Channel(), file.c_str(), static_cast<std::uint8_t>(file.size()),
                                params.data(), static_cast<std::uint16_t>(params.size()), 1, 1);
  });
  return loaded;
}

std::int32_t ConductimeterKineticsSource::startChannel() {
  std::int32_t started = -1;
  cond::CallPtx2([&] { started = cond::Ptx2_StartChannel(Channel()); });
  return started;
}

void ConductimeterKineticsSource::stopChannel() {
  cond::StopChannelWhenFree(Channel());
}

ConductimeterKineticsSource::~ConductimeterKineticsSource() {
  cond::SendDueChannelStop();
}

void ConductimeterKineticsSource::stopWithoutWaiting() {
  cond::MarkChannelStopDue(Channel());
  if (cond::Ptx2CallWaits()) return;
  QTimer::singleShot(0, this, [] { cond::SendDueChannelStop(); });
}

void ConductimeterKineticsSource::readChannelInfo(PtxChannelInfo& info) {
  cond::CallPtx2([&] { cond::Ptx2_GetChannelInfos(Channel(), &info); });
}

std::int32_t ConductimeterKineticsSource::readData(std::vector<float>& block,
                                                   PtxDataHeader& header) {
  std::int32_t result = -1;
  cond::CallPtx2([&] {
    result = cond::Ptx2_GetData(Channel(), block.data(), static_cast<std::uint32_t>(block.size()),
                                &header);
  });
  return result;
}

bool ConductimeterKineticsSource::waits() const {
  return cond::Ptx2CallWaits();
}

}  // namespace acq
