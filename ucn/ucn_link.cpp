#include "ucn/ucn_link.h"

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/vb_text.h"
#include "platform/msgbox.h"
#include "platform/serial_port.h"
#include "ucn/link_state.h"
#include "ucn/mixing_program.h"
#include "ucn/poll_wait.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace ucn {

namespace {

constexpr std::int32_t kOnLineColor = 12648384;  // light green
constexpr std::int32_t kOffLineColor = 255;      // red
constexpr std::int32_t kOpeningColor = 8438015;  // orange
// A second byte of a reply that should have one comes at once; this long is waited for it.
constexpr int kTrailingByteMs = 30;
constexpr std::int32_t kNext = 100;

int receiveTimeoutMs() {
  // The original waits whole seconds of the time of day: up to one second more.
  return std::max<int>(0, gUcnReceiveTimeout) * 1000 + 500;
}

bool portReady() {
  return Link().UcnComm && Link().UcnComm->isOpen();
}

std::int32_t lowByte(std::int32_t x) {
  return x - 256 * (x / 256);
}
std::int32_t highByte(std::int32_t x) {
  return x / 256;
}

// The not-responding box; true for Retry. Any other answer takes the link down.
bool askRetry() {
  const auto answer =
      platform::MsgBox("The UCN is not responding", platform::MsgButtons::RetryCancel,
                       platform::MsgIcon::Critical, "UCN Communication");
  if (answer == platform::MsgResult::Retry) return true;
  Link().UcnConnected = core::kFalse;
  return false;
}

std::string signBlank(std::int32_t v) {
  return core::VbStrText(v);
}

}  // namespace

// --- Start-up state
// -------------------------------------------------------------------------------

void ClearUcnRequests() {
  Link().UcnSelectRequest = 0;
  Link().UcnResetRequest = 0;
  Link().UcnJogCount = 0;
  Link().UcnRunning = core::kFalse;
  Link().UcnReady = core::kFalse;
  Link().UcnLeaveAutoRequest = core::kTrue;
  Link().UcnStopRequest = core::kFalse;
  Link().UcnFireRequest = core::kFalse;
  Link().UcnShotsLeft = 0;
  Link().UcnDownloadRequest = core::kFalse;
  Link().UcnDownloadError = core::kFalse;
  Link().UcnAutoMode = core::kFalse;
  Link().UcnArmAfterDownload = core::kFalse;
  Link().JogSpeedResend = core::kFalse;
}

void ResetUcnLink() {
  ClearUcnRequests();
  Link().UcnConnectRequest = core::kFalse;
  Link().PollUcnActive = core::kFalse;
  Link().UcnJogActive = core::kFalse;
  Link().MotorBits = {0, 1, 2, 4, 8, 16};
  Link().SelectedMotor = 1;
  gUcnFirmwareVersion = 0;
  Link().UcnIdentity.clear();
  Link().JogPeriods = {0, 30272, 15136, 7568, 3784, 1892, 946};
  Link().JogSteps = {0, 33, 66, 132, 264, 528, 1057};
  Link().UcnHardStopWanted = core::kTrue;
  Link().UcnHardStopSent = core::kFalse;
  gManualSpeed = 4;
  Link().JogSpeedSent = 4;
  Link().UcnConnected = core::kFalse;
  for (auto& row : UcnDataTable) row.fill(0);
  gUcnTableRowCount = 0;
  gSyringeCount = 5;
  for (int k = 1; k <= kMaxPositions; ++k) {
    gSyringeTravel[k] = 130000;
    gMotorDividers[k] = 10;
    gSpeedMin[k] = 6553;
    gSpeedMax[k] = 10;
  }
  gMicrostepsPerTurn = 3200;
}

// --- Status label
// -----------------------------------------------------------------------------------

void ShowUcnOnLine() {
  emit Shots().linkStateChanged("UCN On Line", kOnLineColor);
}
void ShowUcnOffLine() {
  emit Shots().linkStateChanged("UCN Off Line", kOffLineColor);
}
void ShowUcnPortError() {
  emit Shots().linkStateChanged("Error Port", kOffLineColor);
}

// --- Port
// -------------------------------------------------------------------------------------------

void OpenUcnPort(std::int16_t port, std::int16_t& result) {
  emit Shots().linkStateChanged("UCN", kOpeningColor);
  result = 3;
  if (!Link().UcnComm) return;
  platform::SerialPort& comm = *Link().UcnComm;
  if (comm.isOpen() && comm.CommPort() != port) comm.close();
  result = 2;
  const std::int32_t rates[2] = {gUcnBaudRate1, gUcnBaudRate2};
  for (int i = 0; i < 2 && result == 2; ++i) {
    const std::string settings = std::to_string(rates[i]) + ",e,8,1";
    for (int attempt = 0; attempt < 2; ++attempt) {
      emit Shots().statusMessageShown("Connecting UCN device  - COM" + std::to_string(port) +
                                      " - " + settings.substr(0, 5));
      // A rate change re-opens the port: a pseudo-terminal takes its settings only when opened.
      const bool rateChanged = comm.baudRate() != rates[i] || comm.CommPort() != port;
      if (!comm.setSettings(settings)) {
        result = 3;
        break;
      }
      if (!comm.isOpen() || rateChanged) {
        comm.setCommPort(port);
        if (!comm.open()) {
          result = 3;
          break;
        }
      }
      comm.setInBufferCount(0);
      comm.Output(std::string(1, static_cast<char>(53)));
      std::string got = comm.read(1, Link().UcnHelloWaitMs);
      if (!got.empty()) got += comm.read(1, kTrailingByteMs);
      if (got.size() == 1 && static_cast<unsigned char>(got[0]) == 53) {
        result = 0;
        if (i == 1) std::swap(gUcnBaudRate1, gUcnBaudRate2);
        break;
      }
    }
    if (result == 3) break;
  }
  emit Shots().statusMessageHidden();
}

void CloseUcnPort() {
  if (Link().UcnComm && Link().UcnComm->isOpen()) Link().UcnComm->close();
}

bool ConnectUcn(ShotController& shots) {
  // The port, the poll that serves the connect request and every exchange below belong to the
  // installed controller.
  if (!ShotControllerInstalled() || &shots != &Shots()) return false;
  emit Shots().busyChanged(true);
  const std::int16_t typeBefore = gUcnType;
  Link().UcnHardStopSent = core::kFalse;
  std::int16_t r = 3;
  OpenUcnPort(gUcnPortNumber, r);
  bool ok = false;
  if (r != 0) {
    if (r == 3) {
      ShowUcnPortError();
    } else {
      ShowUcnOffLine();
    }
    emit Shots().jogWindowCloseRequested();
    Link().UcnPortOpen = core::kFalse;
  } else {
    Link().UcnPortOpen = core::kTrue;
    Link().UcnConnectRequest = core::kTrue;
    Shots().wakePolling();
    // Served by the next poll tick; its byte waits are bounded by the receive time-out each.
    WaitForPoll([] { return !Link().UcnConnectRequest; }, receiveTimeoutMs() * 4 + 5000);
    if (Link().UcnConnectRequest) {
      Link().UcnConnectRequest = core::kFalse;
      Link().UcnConnected = core::kFalse;
    }
    if (Link().UcnConnected) {
      ShowUcnOnLine();
      ok = true;
      if (gUcnType != typeBefore) {
        for (int t = 0; t < kBuiltinSyringeCount; ++t) {
          std::int32_t& travel = gSyringeTypes[t].travel;
          travel = gUcnType == 1 ? travel * 2
                                 : static_cast<std::int32_t>(core::RoundHalfEven(travel / 2.0));
        }
      }
    } else {
      emit Shots().jogWindowCloseRequested();
      ShowUcnOffLine();
    }
  }
  emit Shots().busyChanged(false);
  return ok;
}

// --- Byte primitives
// ------------------------------------------------------------------------------

void SendUcnByte(std::int32_t b) {
  if (!Link().UcnConnected || !portReady()) return;
  Link().UcnComm->Output(std::string(1, static_cast<char>(b & 0xFF)));
}

void ReadUcnByte(std::int32_t& b) {
  while (Link().UcnConnected) {
    if (!portReady()) {
      Link().UcnConnected = core::kFalse;
      return;
    }
    const std::string got = Link().UcnComm->read(1, receiveTimeoutMs());
    if (!got.empty()) {
      b = static_cast<unsigned char>(got[0]);
      Link().UcnComm->setInBufferCount(0);
      return;
    }
    if (!askRetry()) return;
  }
}

void SendUcnCommand(std::int32_t b) {
  SendUcnByte(b);
  std::int32_t echo = 0;
  ReadUcnByte(echo);
}

void ReadUcnByteEcho(std::int32_t& b) {
  ReadUcnByte(b);
  SendUcnByte(b);
}

// --- Commands
// ---------------------------------------------------------------------------------------

void QueryStatus() {
  std::int32_t x = -1;
  SendUcnByte(17);
  ReadUcnByte(x);
  Link().UcnReady = x != 1 ? core::kTrue : core::kFalse;
}

void BeginJog() {
  QueryStatus();
  SendUcnCommand(1);
}

void JogStepPositive() {
  SendUcnCommand(2);
  --Link().UcnJogCount;
}

void JogStepNegative() {
  SendUcnCommand(3);
  ++Link().UcnJogCount;
}

void EndPollAccess() {
  SendUcnCommand(18);
  Link().UcnReady = core::kFalse;
}

void EndJog() {
  SendUcnCommand(4);
  EndPollAccess();
}

void StartSequence() {
  SendUcnCommand(5);
  Link().UcnFireRequest = core::kFalse;
}

void ResetMotor() {
  const int k = Link().UcnResetRequest;
  SendUcnCommand(8);
  if (k >= 1 && k <= kMaxPositions) SendUcnCommand(Link().MotorBits[k]);
  Link().UcnResetRequest = 0;
}

void StopSequence() {
  SendUcnCommand(9);
  Link().UcnStopRequest = core::kFalse;
}

void QueryMotorPosition(std::int16_t k) {
  if (k < 1 || k > kMaxPositions) return;
  SendUcnByte(10);
  SendUcnByte(Link().MotorBits[k]);
  std::int32_t b[5] = {-1, -1, -1, -1, -1};
  for (auto& x : b) ReadUcnByteEcho(x);
  if (!Link().UcnConnected) return;
  Link().SyringePositions[k] =
      static_cast<float>(b[0] * 16777216.0 + b[1] * 65536.0 + b[2] * 256.0 + b[3]);
}

void SendJogSpeed() {
  const int level = gManualSpeed;
  if (level < 1 || level > 6) return;
  const int motor = std::clamp<int>(Link().SelectedMotor, 1, kMaxPositions);
  const auto p = static_cast<std::int32_t>(
      std::clamp(core::RoundHalfEven(gMotorDividers[motor] *
                                     static_cast<double>(Link().JogPeriods[level]) / 10),
                 0.0, 65535.0));
  const std::int32_t s = std::clamp<std::int32_t>(Link().JogSteps[level], 0, 65535);
  SendUcnCommand(12);
  SendUcnCommand(lowByte(p));
  SendUcnCommand(highByte(p));
  SendUcnCommand(lowByte(s));
  SendUcnCommand(highByte(s));
  Link().JogSpeedSent = static_cast<std::int16_t>(level);
}

void SendTravelLimits() {
  SendUcnCommand(15);
  for (int k = 1; k <= std::min<int>(Link().UcnMotorsDetected, kMaxPositions); ++k) {
    const auto x = static_cast<std::uint32_t>(std::clamp(gSyringeTravel[k], 0.0, 4294967295.0));
    SendUcnCommand(static_cast<std::int32_t>(x >> 24));
    SendUcnCommand(static_cast<std::int32_t>((x >> 16) & 255));
    SendUcnCommand(static_cast<std::int32_t>((x >> 8) & 255));
    SendUcnCommand(static_cast<std::int32_t>(x & 255));
  }
}

void QuerySelectedMotor() {
  std::int32_t x = -1;
  SendUcnByte(19);
  ReadUcnByte(x);
  for (int k = 1; k <= kMaxPositions; ++k) {
    if (Link().MotorBits[k] == x) {
      const int before = std::clamp<int>(Link().SelectedMotor, 1, kMaxPositions);
      if (gMotorDividers[before] != gMotorDividers[k]) Link().JogSpeedResend = core::kTrue;
      Link().SelectedMotor = static_cast<std::int16_t>(k);
      break;
    }
  }
}

void QueryMovingMotors() {
  std::int32_t x = 0;
  SendUcnByte(20);
  ReadUcnByte(x);
  for (int k = 1; k <= std::min<int>(gSyringeCount, kMaxPositions); ++k) {
    Link().MotorMoving[k] = (x & Link().MotorBits[k]) != 0 ? core::kTrue : core::kFalse;
  }
}

void SendMicrostepMode() {
  const int perStep = gMicrostepsPerTurn / 200;
  const int mode = perStep == 16 ? 0 : perStep == 32 ? 1 : perStep == 64 ? 2 : 3;
  std::int32_t scratch = 0;
  SendUcnByte(25);
  ReadUcnByte(scratch);
  SendUcnByte(mode);
  ReadUcnByte(scratch);
}

void QueryIdentity() {
  Link().UcnIdentity.clear();
  SendUcnByte(21);
  std::int32_t c = -1;
  int received = 0;
  while (Link().UcnConnected) {
    c = -1;
    ReadUcnByte(c);
    if (!Link().UcnConnected) break;
    ++received;
    if (c == 3) break;
    if (received > 80) {
      Link().UcnConnected = core::kFalse;  // an identity without its end byte
      break;
    }
    Link().UcnIdentity.push_back(static_cast<char>(c));
    SendUcnByte(c);
  }
  const bool type1 = Link().UcnIdentity.find("UCN-60") != std::string::npos ||
                     Link().UcnIdentity.find("UCN-20") != std::string::npos;
  gUcnType = type1 ? 1 : 0;
  gMicrostepsPerTurn = (gUcnType == 1 && gUcnFirmwareVersion >= 11) ? 6400 : 3200;
  if (gUcnType == 1 && gUcnFirmwareVersion >= 11) SendMicrostepMode();
  RecomputeSyringeStepVolumes();
  ApplyMicrostepSpeedLimit();
  Link().UcnPowerOffAllowed = core::kTrue;
}

void QueryTemperature() {
  if (gUcnFirmwareVersion < 14 || gUcnFirmwareVersion % 2 != 0) return;
  if (!Link().UcnConnected || !portReady()) return;
  Link().UcnComm->Output(std::string("\x1a\x00", 2));
  const std::string got = Link().UcnComm->read(2, receiveTimeoutMs());
  if (got.size() == 2 && Link().UcnComm->InBufferCount() == 0) {
    float v = static_cast<float>(static_cast<unsigned char>(got[0]) * 256 +
                                 static_cast<unsigned char>(got[1]));
    if (v > 32767) v -= 65536;
    const float u = v * 10 / 32767;
    const double t = 150.0 / 5448 * (u * 1000.0 - 1362) - 40;
    gUcnTemperature.Celsius = static_cast<float>(std::round(t * 10) / 10);
    gUcnTemperature.Valid = core::kTrue;
  } else {
    // The reading is skipped whatever the answer: Retry only keeps the link up.
    Link().UcnComm->setInBufferCount(0);
    askRetry();
  }
  if (portReady()) Link().UcnComm->setInBufferCount(0);
}

void EnterAutoMode() {
  SendUcnCommand(50);
  Link().UcnLeaveAutoRequest = core::kFalse;
}

void LeaveAutoMode() {
  SendUcnCommand(51);
  Link().UcnLeaveAutoRequest = core::kFalse;
}

void QueryRunning() {
  std::int32_t x = 0;
  SendUcnByte(52);
  ReadUcnByte(x);
  Link().UcnRunning = x != 0 ? core::kTrue : core::kFalse;
}

void SendHello() {
  Link().UcnConnected = core::kTrue;
  if (portReady()) Link().UcnComm->setInBufferCount(0);
  std::int32_t x = -1;
  SendUcnByte(53);
  ReadUcnByte(x);
  Link().UcnConnected = x == 53 ? core::kTrue : core::kFalse;
}

void QueryAutoMode() {
  std::int32_t x = 0;
  SendUcnByte(54);
  ReadUcnByte(x);
  Link().UcnAutoMode = x != 0 ? core::kTrue : core::kFalse;
}

void SelectMotor() {
  const int k = Link().UcnSelectRequest;
  std::int32_t scratch = 0;
  SendUcnByte(55);
  ReadUcnByte(scratch);
  SendUcnByte(k >= 1 && k <= kMaxPositions ? Link().MotorBits[k] : 0);
  ReadUcnByte(scratch);
  Link().UcnSelectRequest = 0;
}

void SendMotorMask() {
  static const std::int32_t masks[6] = {0, 1, 3, 7, 15, 31};
  std::int32_t scratch = 0;
  SendUcnByte(56);
  ReadUcnByte(scratch);
  SendUcnByte(gSyringeCount >= 1 && gSyringeCount <= 5 ? masks[gSyringeCount] : 0);
}

void QueryVersionAndMotors() {
  std::int32_t x = gUcnFirmwareVersion;
  std::int32_t scratch = 0;
  SendUcnByte(57);
  ReadUcnByte(scratch);
  SendUcnByte(kNext);
  ReadUcnByte(x);
  if (Link().UcnConnected) gUcnFirmwareVersion = static_cast<std::int16_t>(std::clamp(x, 0, 255));
  SendUcnByte(kNext);
  bool ended = false;
  for (int k = 1; k <= 5 && Link().UcnConnected; ++k) {
    std::int32_t m = -1;
    ReadUcnByte(m);
    if (!Link().UcnConnected) break;
    if (m == kNext) {
      Link().UcnMotorsDetected = static_cast<std::int16_t>(k - 1);
      ended = true;
      break;
    }
    Link().UcnMotorsDetected = 5;
    SendUcnByte(kNext);
  }
  if (!ended) ReadUcnByte(scratch);  // the end mark after five motors
}

void QueryShotsLeft() {
  std::int32_t hi = -1, lo = -1, end = 0;
  SendUcnCommand(60);
  SendUcnByte(kNext);
  ReadUcnByteEcho(hi);
  ReadUcnByteEcho(lo);
  ReadUcnByte(end);
  if (!Link().UcnConnected || hi < 0 || lo < 0) return;
  Link().UcnShotsLeft = hi * 256 + lo;
}

void SendHardStop() {
  SendUcnCommand(61);
  SendUcnCommand(Link().UcnHardStopWanted ? 1 : 0);
  Link().UcnHardStopSent = Link().UcnHardStopWanted;
}

void RunConnectSequence() {
  if (!Link().UcnPortOpen) return;
  ClearUcnRequests();
  SendHello();
  QueryVersionAndMotors();
  if (Link().UcnConnected) {
    if (gUcnFirmwareVersion < 6) {
      platform::MsgBox(
          "The UCN Version is V" + signBlank(gUcnFirmwareVersion) + "... " +
          "The UCN requires an updated CPU board to RUN this Software. Please contact VELTRANE");
      Link().UcnConnected = core::kFalse;
    } else if (Link().UcnMotorsDetected < gSyringeCount) {
      platform::MsgBox("ERROR: The detected number of motors is " +
                       signBlank(Link().UcnMotorsDetected) + ". The required number is " +
                       signBlank(gSyringeCount) + ".");
      Link().UcnConnected = core::kFalse;
    }
  }
  QueryIdentity();
  SendJogSpeed();
  SendTravelLimits();
  SendMotorMask();
  for (int k = 1; k <= std::min<int>(gSyringeCount, kMaxPositions); ++k)
    QueryMotorPosition(static_cast<std::int16_t>(k));
  Link().UcnConnectRequest = core::kFalse;
}

void InitRatioProgram() {
  MixingProgram& p = gMixingProgram;
  for (int k = 1; k <= kMaxPositions; ++k) {
    p.ratios[k] = 1;
    p.syringeContents[k].clear();
    p.concentrations[k].clear();
  }
  p.nbStepsUp = 0;
  p.startAtStop = core::kFalse;
  p.timeBeforeStop = 10;
  const int cuvette = std::clamp<int>(gSelectedCuvette, 0, kCuvetteCount - 1);
  p.fluxMaxTotal = static_cast<float>(core::RoundHalfEven(gCuvettes[cuvette].defaultTotalFlow));
  p.ratioDefaultsPending = core::kTrue;
}

}  // namespace ucn
