/*
 * Talks to the UCN controller over a serial port in single-byte commands, most of them paced by a
 * reply byte. ConnectUcn finds the working baud rate, raises UcnConnectRequest and waits while the
 * poll runs RunConnectSequence, which reads the version, motors and identity and then sends the
 * speeds and limits. Results go to the installed controller's link state and to the gUcn and
 * syringe globals. UcnConnected gates the exchanges: once it is false, SendUcnByte and ReadUcnByte
 * do nothing, so a sequence under way runs to its end without traffic.
 */
#include "ucn/ucn_link.h"

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/vb_text.h"
#include "platform/msgbox.h"
#include "platform/serial_port.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/mixing_program.h"
#include "ucn/poll_wait.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace ucn {

namespace {

// The installed controller's link state (the poll, the link and the download serve it alone).
UcnLinkState& link() {
  return LinkOf(Shots());
}

constexpr std::int32_t kOnLineColor = 12648384;  // light green
constexpr std::int32_t kOffLineColor = 255;      // red
constexpr std::int32_t kOpeningColor = 8438015;  // orange
// A second byte of a reply that should have one comes at once; this long is waited for it.
constexpr int kTrailingByteMs = 30;
// Sent to ask for the next item of a multi-part reply; received in the motor list, the same value
// marks its end.
constexpr std::int32_t kNext = 100;

// The limit for one read in milliseconds: a setting of 2 gives 2500, and zero or a negative
// setting still leaves 500.
int receiveTimeoutMs() {
  // The original waits whole seconds of the time of day: up to one second more.
  return std::max<int>(0, gUcnReceiveTimeout) * 1000 + 500;
}

bool portReady() {
  return link().UcnComm && link().UcnComm->isOpen();
}

// Splits a value for sending as two bytes: 30272 gives high 118 and low 64, since 118 * 256 + 64 =
// 30272. Callers clamp to 0..65535 so that both halves fit a byte.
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
  link().UcnConnected = core::kFalse;
  return false;
}

std::string signBlank(std::int32_t v) {
  return core::VbStrText(v);
}

}  // namespace

// --- Start-up state
// -------------------------------------------------------------------------------

void ClearUcnRequests() {
  // UcnConnectRequest is left alone here: RunConnectSequence calls this while ConnectUcn is still
  // waiting on that flag, and clearing it would end the wait too early.
  link().UcnSelectRequest = 0;
  link().UcnResetRequest = 0;
  link().UcnJogCount = 0;
  link().UcnRunning = core::kFalse;
  link().UcnReady = core::kFalse;
  // The one request raised rather than cleared: it asks for automatic mode to be left, and stays
  // up until LeaveAutoMode or EnterAutoMode lowers it.
  link().UcnLeaveAutoRequest = core::kTrue;
  link().UcnStopRequest = core::kFalse;
  link().UcnFireRequest = core::kFalse;
  link().UcnShotsLeft = 0;
  link().UcnDownloadRequest = core::kFalse;
  link().UcnDownloadError = core::kFalse;
  link().UcnAutoMode = core::kFalse;
  link().UcnArmAfterDownload = core::kFalse;
  link().JogSpeedResend = core::kFalse;
}

void ResetUcnLink() {
  ClearUcnRequests();
  link().UcnConnectRequest = core::kFalse;
  link().PollUcnActive = core::kFalse;
  link().UcnJogActive = core::kFalse;
  // Index 0 is a filler, as motors count from 1; motor k has bit 2^(k-1), so motor 3 is 4. The jog
  // tables below are indexed from 1 in the same way, by speed level.
  link().MotorBits = {0, 1, 2, 4, 8, 16};
  link().SelectedMotor = 1;
  gUcnFirmwareVersion = 0;
  link().UcnIdentity.clear();
  // From one level to the next the period halves while the step count about doubles, so level 6 is
  // the fastest.
  link().JogPeriods = {0, 30272, 15136, 7568, 3784, 1892, 946};
  link().JogSteps = {0, 33, 66, 132, 264, 528, 1057};
  link().UcnHardStopWanted = core::kTrue;
  link().UcnHardStopSent = core::kFalse;
  gManualSpeed = 4;
  link().JogSpeedSent = 4;
  link().UcnConnected = core::kFalse;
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
  // Sets result to 0 when the controller answered, 2 when the port opened but no valid answer
  // came, and 3 when there is no port object or the port could not be set or opened.
  emit Shots().linkStateChanged("UCN", kOpeningColor);
  result = 3;
  if (!link().UcnComm) return;
  platform::SerialPort& comm = *link().UcnComm;
  // An open port with another number is closed first, so that the loop opens the requested one.
  if (comm.isOpen() && comm.CommPort() != port) comm.close();
  result = 2;
  const std::int32_t rates[2] = {gUcnBaudRate1, gUcnBaudRate2};
  for (int i = 0; i < 2 && result == 2; ++i) {
    const std::string settings = std::to_string(rates[i]) + ",e,8,1";
    // Two tries at each rate, in case the first hello goes unanswered. A result of 3 leaves both
    // loops, as another rate would not help a port that cannot be opened.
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
      // Old input is dropped so that the byte read next answers this hello.
      comm.setInBufferCount(0);
      comm.Output(std::string(1, static_cast<char>(53)));
      std::string got = comm.read(1, link().UcnHelloWaitMs);
      if (!got.empty()) got += comm.read(1, kTrailingByteMs);
      // The answer must be the hello byte 53 and nothing more; a second byte within the short
      // extra wait makes the try fail.
      if (got.size() == 1 && static_cast<unsigned char>(got[0]) == 53) {
        result = 0;
        // The rate that worked moves to first place, so the next connection starts with it. The
        // loop reads its own copy in rates and is not disturbed.
        if (i == 1) std::swap(gUcnBaudRate1, gUcnBaudRate2);
        break;
      }
    }
    if (result == 3) break;
  }
  emit Shots().statusMessageHidden();
}

void CloseUcnPort() {
  if (link().UcnComm && link().UcnComm->isOpen()) link().UcnComm->close();
}

bool ConnectUcn(ShotController& shots) {
  // The port, the poll that serves the connect request and every exchange below belong to the
  // installed controller.
  if (!ShotControllerInstalled() || &shots != &Shots()) return false;
  emit Shots().busyChanged(true);
  // Kept because QueryIdentity may change gUcnType during the connection; the comparison below
  // decides whether the travels need rescaling.
  const std::int16_t typeBefore = gUcnType;
  // Marks the hard-stop setting as not yet sent on this connection.
  link().UcnHardStopSent = core::kFalse;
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
    link().UcnPortOpen = core::kFalse;
  } else {
    // Must be set before the request is raised, as RunConnectSequence returns at once while the
    // port counts as closed.
    link().UcnPortOpen = core::kTrue;
    link().UcnConnectRequest = core::kTrue;
    Shots().wakePolling();
    // Served by the next poll tick; its byte waits are bounded by the receive time-out each.
    WaitForPoll([] { return !link().UcnConnectRequest; }, receiveTimeoutMs() * 4 + 5000);
    if (link().UcnConnectRequest) {
      // The wait ran out unserved. Withdrawing the request keeps a later poll tick from connecting
      // after the caller has been told of failure.
      link().UcnConnectRequest = core::kFalse;
      link().UcnConnected = core::kFalse;
    }
    if (link().UcnConnected) {
      ShowUcnOnLine();
      ok = true;
      if (gUcnType != typeBefore) {
        // Type 1 counts twice the travel of the other type, so the built-in syringes are doubled
        // or halved when the type changes: 130000 becomes 260000 and back. Doing this without a
        // change of type would scale them again at each connection.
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
  // Dropped silently when the link is down, which lets the commands below skip a check after each
  // byte. The mask keeps the low eight bits.
  if (!link().UcnConnected || !portReady()) return;
  link().UcnComm->Output(std::string(1, static_cast<char>(b & 0xFF)));
}

// On failure b keeps the value the caller gave it, so callers preset one that suits a missing
// reply. Retry waits again for the byte but does not send the command again.
void ReadUcnByte(std::int32_t& b) {
  while (link().UcnConnected) {
    if (!portReady()) {
      link().UcnConnected = core::kFalse;
      return;
    }
    const std::string got = link().UcnComm->read(1, receiveTimeoutMs());
    if (!got.empty()) {
      b = static_cast<unsigned char>(got[0]);
      // Anything received after this byte is discarded, so this suits exchanges where the
      // controller waits for a prompt before its next byte. QueryTemperature, whose two bytes come
      // together, reads the port directly instead.
      link().UcnComm->setInBufferCount(0);
      return;
    }
    if (!askRetry()) return;
  }
}

// Waits for the reply before returning, so that the next byte is not sent ahead of it; the reply's
// value is not used.
void SendUcnCommand(std::int32_t b) {
  SendUcnByte(b);
  std::int32_t echo = 0;
  ReadUcnByte(echo);
}

// Sending the byte back is the prompt for the next one. If the read took the link down, the send
// does nothing.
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
  // A reply of 1 means not ready; other replies count as ready.
  link().UcnReady = x != 1 ? core::kTrue : core::kFalse;
}

void BeginJog() {
  QueryStatus();
  SendUcnCommand(1);
}

void JogStepPositive() {
  SendUcnCommand(2);
  // Steps still to do are signed: a count of 3 is used up by three positive steps and -2 by two
  // negative ones, both ending at 0.
  --link().UcnJogCount;
}

void JogStepNegative() {
  SendUcnCommand(3);
  ++link().UcnJogCount;
}

void EndPollAccess() {
  SendUcnCommand(18);
  link().UcnReady = core::kFalse;
}

// The jog is ended with 4 before access is given up with 18, which also lowers UcnReady.
void EndJog() {
  SendUcnCommand(4);
  EndPollAccess();
}

void StartSequence() {
  SendUcnCommand(5);
  // Lowered once the start has been sent, so one request fires one sequence.
  link().UcnFireRequest = core::kFalse;
}

void ResetMotor() {
  const int k = link().UcnResetRequest;
  SendUcnCommand(8);
  // The motor goes out as its bit, not its number: a request for motor 3 sends 8 and then 4.
  if (k >= 1 && k <= kMaxPositions) SendUcnCommand(link().MotorBits[k]);
  link().UcnResetRequest = 0;
}

void StopSequence() {
  SendUcnCommand(9);
  link().UcnStopRequest = core::kFalse;
}

void QueryMotorPosition(std::int16_t k) {
  if (k < 1 || k > kMaxPositions) return;
  SendUcnByte(10);
  SendUcnByte(link().MotorBits[k]);
  std::int32_t b[5] = {-1, -1, -1, -1, -1};
  // Five bytes come back, each echoed to get the next. The first four are the position, high byte
  // first; the fifth is acknowledged but not used.
  for (auto& x : b) ReadUcnByteEcho(x);
  // Without this the -1 presets would be turned into a position; the last known one is kept
  // instead.
  if (!link().UcnConnected) return;
  // The bytes 0, 1, 251, 208 give 65536 + 64256 + 208 = 130000. The factors are doubles because a
  // large high byte would overflow a 32-bit integer.
  link().SyringePositions[k] =
      static_cast<float>(b[0] * 16777216.0 + b[1] * 65536.0 + b[2] * 256.0 + b[3]);
}

void SendJogSpeed() {
  const int level = gManualSpeed;
  if (level < 1 || level > 6) return;
  const int motor = std::clamp<int>(link().SelectedMotor, 1, kMaxPositions);
  // The divider is in tenths, so 10 leaves the table's period as it is. The clamp keeps the result
  // within two bytes.
  const auto p = static_cast<std::int32_t>(
      std::clamp(core::RoundHalfEven(gMotorDividers[motor] *
                                     static_cast<double>(link().JogPeriods[level]) / 10),
                 0.0, 65535.0));
  const std::int32_t s = std::clamp<std::int32_t>(link().JogSteps[level], 0, 65535);
  // Low byte first, unlike the travel limits. At level 4 with divider 10, period 3784 and 264
  // steps go out as 200, 14, 8, 1.
  SendUcnCommand(12);
  SendUcnCommand(lowByte(p));
  SendUcnCommand(highByte(p));
  SendUcnCommand(lowByte(s));
  SendUcnCommand(highByte(s));
  link().JogSpeedSent = static_cast<std::int16_t>(level);
}

// Sends four bytes, high byte first, for each detected motor, so UcnMotorsDetected must already
// have been read. A travel of 130000 goes out as 0, 1, 251, 208.
void SendTravelLimits() {
  SendUcnCommand(15);
  for (int k = 1; k <= std::min<int>(link().UcnMotorsDetected, kMaxPositions); ++k) {
    // The clamp comes before the conversion because a double outside the unsigned range has no
    // defined result.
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
    // The reply is a motor bit. One that matches no motor, or the -1 left by a lost link, keeps
    // the current selection.
    if (link().MotorBits[k] == x) {
      const int before = std::clamp<int>(link().SelectedMotor, 1, kMaxPositions);
      // The period sent by SendJogSpeed depends on the motor's divider, so a change to a motor
      // with another divider calls for the speed to be sent again.
      if (gMotorDividers[before] != gMotorDividers[k]) link().JogSpeedResend = core::kTrue;
      link().SelectedMotor = static_cast<std::int16_t>(k);
      break;
    }
  }
}

void QueryMovingMotors() {
  std::int32_t x = 0;
  SendUcnByte(20);
  ReadUcnByte(x);
  for (int k = 1; k <= std::min<int>(gSyringeCount, kMaxPositions); ++k) {
    // The reply holds one bit per motor: 5 means motors 1 and 3 are moving.
    link().MotorMoving[k] = (x & link().MotorBits[k]) != 0 ? core::kTrue : core::kFalse;
  }
}

void SendMicrostepMode() {
  // Taken for a motor of 200 full steps per turn: 3200 microsteps give 16 and mode 0, 6400 give 32
  // and mode 1. Values not listed use mode 3.
  const int perStep = gMicrostepsPerTurn / 200;
  const int mode = perStep == 16 ? 0 : perStep == 32 ? 1 : perStep == 64 ? 2 : 3;
  std::int32_t scratch = 0;
  SendUcnByte(25);
  ReadUcnByte(scratch);
  SendUcnByte(mode);
  ReadUcnByte(scratch);
}

void QueryIdentity() {
  link().UcnIdentity.clear();
  SendUcnByte(21);
  std::int32_t c = -1;
  int received = 0;
  // Reads characters one at a time, echoing each to get the next, until byte 3 ends the text. The
  // end byte is neither stored nor echoed.
  while (link().UcnConnected) {
    c = -1;
    ReadUcnByte(c);
    if (!link().UcnConnected) break;
    ++received;
    if (c == 3) break;
    if (received > 80) {
      link().UcnConnected = core::kFalse;  // an identity without its end byte
      break;
    }
    link().UcnIdentity.push_back(static_cast<char>(c));
    SendUcnByte(c);
  }
  const bool type1 = link().UcnIdentity.find("UCN-60") != std::string::npos ||
                     link().UcnIdentity.find("UCN-20") != std::string::npos;
  gUcnType = type1 ? 1 : 0;
  // Depends on gUcnFirmwareVersion, so the version must be queried before the identity. The step
  // volumes and speed limit are recomputed below, once the new microstep count is in place.
  gMicrostepsPerTurn = (gUcnType == 1 && gUcnFirmwareVersion >= 11) ? 6400 : 3200;
  if (gUcnType == 1 && gUcnFirmwareVersion >= 11) SendMicrostepMode();
  RecomputeSyringeStepVolumes();
  ApplyMicrostepSpeedLimit();
  link().UcnPowerOffAllowed = core::kTrue;
}

void QueryTemperature() {
  // Asked of even firmware versions from 14 on: 14 and 16 qualify, 15 does not.
  if (gUcnFirmwareVersion < 14 || gUcnFirmwareVersion % 2 != 0) return;
  if (!link().UcnConnected || !portReady()) return;
  // The explicit length of 2 is needed because the second byte is zero, which would otherwise end
  // the string.
  link().UcnComm->Output(std::string("\x1a\x00", 2));
  const std::string got = link().UcnComm->read(2, receiveTimeoutMs());
  if (got.size() == 2 && link().UcnComm->InBufferCount() == 0) {
    float v = static_cast<float>(static_cast<unsigned char>(got[0]) * 256 +
                                 static_cast<unsigned char>(got[1]));
    // The two bytes form a signed 16-bit number, high byte first: 65280 stands for -256.
    if (v > 32767) v -= 65536;
    const float u = v * 10 / 32767;
    // A straight line in u: 1.362 gives -40 and 6.81 gives 110. The result is then rounded to one
    // decimal.
    const double t = 150.0 / 5448 * (u * 1000.0 - 1362) - 40;
    gUcnTemperature.Celsius = static_cast<float>(std::round(t * 10) / 10);
    gUcnTemperature.Valid = core::kTrue;
  } else {
    // The reading is skipped whatever the answer: Retry only keeps the link up.
    link().UcnComm->setInBufferCount(0);
    askRetry();
  }
  if (portReady()) link().UcnComm->setInBufferCount(0);
}

void EnterAutoMode() {
  SendUcnCommand(50);
  // Entering also withdraws a pending request to leave, so an older one does not undo this.
  link().UcnLeaveAutoRequest = core::kFalse;
}

void LeaveAutoMode() {
  SendUcnCommand(51);
  link().UcnLeaveAutoRequest = core::kFalse;
}

void QueryRunning() {
  std::int32_t x = 0;
  SendUcnByte(52);
  ReadUcnByte(x);
  // leaveShotMode waits on this flag. The preset 0 makes a lost link read as not running.
  link().UcnRunning = x != 0 ? core::kTrue : core::kFalse;
}

void SendHello() {
  // Set before the exchange because sending and reading do nothing while it is false; the reply
  // then decides its real value.
  link().UcnConnected = core::kTrue;
  if (portReady()) link().UcnComm->setInBufferCount(0);
  std::int32_t x = -1;
  SendUcnByte(53);
  ReadUcnByte(x);
  link().UcnConnected = x == 53 ? core::kTrue : core::kFalse;
}

void QueryAutoMode() {
  std::int32_t x = 0;
  SendUcnByte(54);
  ReadUcnByte(x);
  link().UcnAutoMode = x != 0 ? core::kTrue : core::kFalse;
}

void SelectMotor() {
  const int k = link().UcnSelectRequest;
  std::int32_t scratch = 0;
  SendUcnByte(55);
  ReadUcnByte(scratch);
  // A request outside the motor range sends 0, no motor's bit.
  SendUcnByte(k >= 1 && k <= kMaxPositions ? link().MotorBits[k] : 0);
  ReadUcnByte(scratch);
  link().UcnSelectRequest = 0;
}

void SendMotorMask() {
  // Entry n has the lowest n bits set, one for each syringe in use: three syringes give 7.
  static const std::int32_t masks[6] = {0, 1, 3, 7, 15, 31};
  std::int32_t scratch = 0;
  SendUcnByte(56);
  ReadUcnByte(scratch);
  SendUcnByte(gSyringeCount >= 1 && gSyringeCount <= 5 ? masks[gSyringeCount] : 0);
}

void QueryVersionAndMotors() {
  // Preset to the known version, which is kept if the link is lost before the reply.
  std::int32_t x = gUcnFirmwareVersion;
  std::int32_t scratch = 0;
  SendUcnByte(57);
  ReadUcnByte(scratch);
  SendUcnByte(kNext);
  ReadUcnByte(x);
  if (link().UcnConnected) gUcnFirmwareVersion = static_cast<std::int16_t>(std::clamp(x, 0, 255));
  SendUcnByte(kNext);
  bool ended = false;
  for (int k = 1; k <= 5 && link().UcnConnected; ++k) {
    std::int32_t m = -1;
    ReadUcnByte(m);
    if (!link().UcnConnected) break;
    if (m == kNext) {
      // The end mark arrives in place of motor k, so k - 1 motors were listed: with three motors
      // it comes at k = 4.
      link().UcnMotorsDetected = static_cast<std::int16_t>(k - 1);
      ended = true;
      break;
    }
    // Stands if the loop ends without an end mark, that is after five motors.
    link().UcnMotorsDetected = 5;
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
  // The -1 presets show whether both bytes arrived; if not, the old count is kept. Bytes 1 and 44
  // give 300 shots.
  if (!link().UcnConnected || hi < 0 || lo < 0) return;
  link().UcnShotsLeft = hi * 256 + lo;
}

void SendHardStop() {
  SendUcnCommand(61);
  SendUcnCommand(link().UcnHardStopWanted ? 1 : 0);
  // Records what the controller was last told, so a later change of UcnHardStopWanted shows as a
  // difference.
  link().UcnHardStopSent = link().UcnHardStopWanted;
}

// The order matters: the hello decides whether the link is up, and the version and motor count are
// needed by the identity, the microstep mode and the travel limits. A refused controller sets
// UcnConnected to false, and the remaining steps then send nothing.
void RunConnectSequence() {
  if (!link().UcnPortOpen) return;
  ClearUcnRequests();
  SendHello();
  QueryVersionAndMotors();
  if (link().UcnConnected) {
    if (gUcnFirmwareVersion < 6) {
      platform::MsgBox(
          "The UCN Version is V" + signBlank(gUcnFirmwareVersion) + "... " +
          "The UCN requires an updated CPU board to RUN this Software. Please contact VELTRANE");
      link().UcnConnected = core::kFalse;
    } else if (link().UcnMotorsDetected < gSyringeCount) {
      platform::MsgBox("ERROR: The detected number of motors is " +
                       signBlank(link().UcnMotorsDetected) + ". The required number is " +
                       signBlank(gSyringeCount) + ".");
      link().UcnConnected = core::kFalse;
    }
  }
  QueryIdentity();
  SendJogSpeed();
  SendTravelLimits();
  SendMotorMask();
  for (int k = 1; k <= std::min<int>(gSyringeCount, kMaxPositions); ++k)
    QueryMotorPosition(static_cast<std::int16_t>(k));
  // Lowered last, because ConnectUcn stops waiting at this point and reads UcnConnected as the
  // outcome.
  link().UcnConnectRequest = core::kFalse;
}

void InitRatioProgram() {
  MixingProgram& p = gMixingProgram;
  for (int k = 1; k <= kMaxPositions; ++k) {
    // Equal parts for all positions, with the syringe contents and concentrations emptied.
    p.ratios[k] = 1;
    p.syringeContents[k].clear();
    p.concentrations[k].clear();
  }
  p.nbStepsUp = 0;
  p.startAtStop = core::kFalse;
  // With startAtStop off, this makes acquisition start 10 ms before the stop, as the shot
  // description words it.
  p.timeBeforeStop = 10;
  const int cuvette = std::clamp<int>(gSelectedCuvette, 0, kCuvetteCount - 1);
  p.fluxMaxTotal = static_cast<float>(core::RoundHalfEven(gCuvettes[cuvette].defaultTotalFlow));
  p.ratioDefaultsPending = core::kTrue;
}

}  // namespace ucn
