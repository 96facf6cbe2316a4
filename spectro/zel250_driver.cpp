#include "spectro/zel250_driver.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/app_state.h"
#include "core/settings_access.h"
#include "core/status_message.h"
#include "core/vb_text.h"
#include "core/wait_cursor.h"
#include "platform/beep.h"
#include "platform/board.h"
#include "platform/msgbox.h"
#include "spectro/adaptor_words.h"
#include "spectro/monochromator_motion.h"
#include "spectro/serial_link.h"
#include "spectro/setup_records.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_port.h"
#include "spectro/wave_pulse_table.h"

namespace spectro {
namespace {

using core::kSerialAccepted;
using core::kSerialBadReply;
using core::kSerialWaiting;

constexpr int kLowNm = 200;
// The scan stop's time-out until its first byte.
constexpr std::int32_t kStopTimeoutMs = 5000;
constexpr int kHighNm = 1010;

long long clampNm(double nm) {
  return std::clamp<long long>(static_cast<long long>(core::RoundHalfEven(nm)), kLowNm, kHighNm);
}

float offsetOf(std::int16_t monochromator) {
  return gCalibrationOffset[monochromator != 0 ? 1 : 0];
}

// Tenths of a nanometre of a whole value, unchanged.
std::string tenths(double nm) {
  return link::signedText(static_cast<long long>(core::RoundHalfEven(nm)) * 10);
}

bool replyIsNumber() {
  return link::readNumber(core::gSerialReply).has_value();
}

const Zel250Road kEveryExchange;

// The exchanges of one command for one caller: each goes by the caller's road, and none once the
// road has said the caller went.
class Steps {
 public:
  explicit Steps(const Zel250Road& road) : road_(road) {}
  bool ended() const { return ended_; }
  // Whether the exchange that turns a grating was acknowledged: the instrument moves it whatever
  // the caller does meanwhile, so this holds even when the caller stopped or went during it.
  bool moveTaken() const { return moveTaken_; }
  // Whether that exchange went out, acknowledged or not.
  bool moveSent() const { return moveSent_; }
  // One exchange; kZel250CommandEnded, unsent, once the caller has gone (during it, too).
  std::int16_t exchange(const std::string& text, std::int16_t replyId, std::int32_t timeoutMs,
                        std::int16_t threshold = 1, std::int32_t overallMs = 0) {
    const std::optional<std::int16_t> st =
        exchangeRan(text, replyId, timeoutMs, threshold, overallMs);
    return ended_ ? kZel250CommandEnded : st.value_or(kZel250CommandEnded);
  }
  // The exchange after which the grating moves.
  std::int16_t moveExchange(const std::string& text, std::int16_t replyId, std::int32_t timeoutMs,
                            std::int16_t threshold = 1, std::int32_t overallMs = 0) {
    const std::optional<std::int16_t> st =
        exchangeRan(text, replyId, timeoutMs, threshold, overallMs);
    moveSent_ = st.has_value();
    moveTaken_ = st == kSerialAccepted;
    return ended_ ? kZel250CommandEnded : st.value_or(kZel250CommandEnded);
  }
  // Anything else of the command that lets events run (a question); false once the caller went.
  bool run(const std::function<void()>& step) {
    if (ended_) return false;
    if (!road_) {
      step();
      return true;
    }
    // The road may be gone with its caller once it has answered false: never touched again.
    ended_ = !road_(step);
    return !ended_;
  }

 private:
  // The exchange's own status where it ran to its reply, even if the caller ended during it.
  std::optional<std::int16_t> exchangeRan(const std::string& text, std::int16_t replyId,
                                          std::int32_t timeoutMs, std::int16_t threshold,
                                          std::int32_t overallMs) {
    std::optional<std::int16_t> st;
    run([&] { st = link::exchange(text, replyId, timeoutMs, threshold, overallMs); });
    return st;
  }

  const Zel250Road& road_;
  bool ended_ = false;
  bool moveTaken_ = false;
  bool moveSent_ = false;
};

// The connect sequence and, when the instrument asks for it, its initialisation.
void connectAndInitialise(Steps& steps) {
  int silentRetries = 0;
  while (true) {
    core::ShowStatusMessage("CONNECTING ZEL-250");
    const std::int16_t st = steps.exchange("prod load p", 1, 2000);
    core::HideStatusMessage();
    if (steps.ended()) return;
    if (st == kSerialAccepted && core::gSerialReply.rfind("FP", 0) == 0) {
      gZel250Connected = core::kTrue;
      break;
    }
    // Something that is not the identity: ask again, a few times, before asking the user.
    if (st == kSerialAccepted && silentRetries < kZel250SilentConnectRetries) {
      ++silentRetries;
      continue;
    }
    platform::MsgResult answer = platform::MsgResult::Cancel;
    if (!steps.run([&] {
          answer = platform::MsgBox("ZEL-250 doesn't respond. Check the serial link.",
                                    platform::MsgButtons::RetryCancel);
        }))
      return;
    gZel250Connected = core::kFalse;
    if (answer != platform::MsgResult::Retry) break;
    silentRetries = 0;
  }
  if (gZel250Connected) {
    if (steps.exchange("init load p", 2, 2000) == kSerialAccepted) {
      const std::string state = core::gSerialReply;
      if (state == "-1") {
        core::ShowStatusMessage("Initializing ZEL-250. Please wait. ");
        if (steps.exchange("0 init set", 3, 45000) != kSerialAccepted && !steps.ended()) {
          (void)steps.run([] { platform::MsgBox("Impossible to initialize ZEL-250"); });
        }
        for (const char* text : {"1 resp set", "1cyno set", "0cytime set", "1nosamp set"}) {
          steps.exchange(text, 3, 45000);
        }
      } else if (state != "0") {
        (void)steps.run([&] {
          platform::MsgBox("The ZEL-250 has detected an internal error (err : " + state + ")");
        });
      }
    }
  }
  core::HideStatusMessage();
}

// A slit state: shutter, then the bandwidth of an open slit. Both are sent; the first one not
// acknowledged gives the result, so that a half-set slit is not taken as set.
std::int16_t configureSlit(Steps& steps, std::int16_t state, const char* which,
                           std::int16_t shutterReply, std::int16_t bandwidthReply) {
  const std::int16_t st = steps.exchange(std::string(state == 0 ? "1 sh" : "0 sh") + which + " set",
                                         shutterReply, 5000);
  if (state < 1 || state > 3) return st;
  const std::int16_t bw =
      steps.exchange(std::to_string(state - 1) + " bw" + which + " set", bandwidthReply, 5000);
  return st != kSerialAccepted ? st : bw;
}

std::int16_t setWavelength(Steps& steps, double value, std::int16_t monochromator,
                           const char* setText, std::int16_t setReply, const char* goText,
                           std::int16_t goReply, std::int32_t goTimeout) {
  const long long w = value == 0 ? 0 : clampNm(value + offsetOf(monochromator));
  const std::int16_t st = steps.exchange(link::signedText(w * 10) + setText, setReply, 2000);
  if (st != kSerialAccepted) return st;
  // The grating moves: chunks without the final acknowledgement keep the wait going.
  return steps.moveExchange(goText, goReply, goTimeout, 6, kZel250LongReplyCapMs);
}

// The slit state read back: "0" for a closed shutter, else the bandwidth code plus 1.
std::int16_t readSlit(Steps& steps, const char* which, std::int16_t shutterReply,
                      std::int16_t bandwidthReply) {
  std::int16_t st = steps.exchange(std::string("sh") + which + " load p", shutterReply, 2000);
  if (st != kSerialAccepted) return st;
  if (link::readNumber(core::gSerialReply).value_or(0) == 1) {
    core::gSerialReply = "0";
    return st;
  }
  st = steps.exchange(std::string("bw") + which + " load p", bandwidthReply, 2000);
  if (st != kSerialAccepted) return st;
  const double code = link::readNumber(core::gSerialReply).value_or(-1);
  core::gSerialReply = std::to_string(static_cast<long long>(code) + 1);
  return st;
}

std::int16_t twoEnds(Steps& steps, double value, const char* first, std::int16_t firstReply,
                     const char* second, std::int16_t secondReply) {
  const std::int16_t st = steps.exchange(tenths(value) + first, firstReply, 2000);
  if (st != kSerialAccepted) return st;
  return steps.exchange(tenths(value) + second, secondReply, 2000);
}

std::int16_t runOperation(Steps& steps, std::int16_t code, double value) {
  const auto status = [](const char* text) { core::ShowStatusMessage(text); };
  switch (code) {
    case kZelConnect:
      return core::gSerialStatus;
    case kZelEmissionSlit:
      status("Configuring emission slit");
      return configureSlit(steps, gScanSettings.SlitState[0], "em", 8, 9);
    case kZelExcitationSlit:
      status("Configuring excitation slit");
      return configureSlit(steps, gScanSettings.SlitState[1], "ex", 4, 5);
    case kZelEmissionWavelength:
      status("Setting emission wavelength");
      return setWavelength(steps, value, 1, " wlsm set", 10, "goem", 11, 2000);
    case kZelExcitationWavelength:
      status("Setting excitation wavelength");
      return setWavelength(steps, value, 0, " wlsx set", 6, "goex", 7, 5000);
    case kZelReadExcitation:
      return steps.exchange("crex load p", 12, 2000);
    case kZelReadEmission:
      return steps.exchange("crem load p", 13, 2000);
    case kZelScanSpeed:
      status("Setting scan speed");
      return steps.exchange(link::signedText(std::lround(value)) + " wlscan set", 14, 2000);
    case kZelScanMode:
      status("Setting scan mode");
      return steps.exchange(value == 0 ? "2 mode set" : "1 mode set", 15, 2000);
    case kZelFixedEmission:
      status("Setting fixed wavelength");
      return steps.moveExchange(tenths(value) + " wlem set", 16, 2000);
    case kZelFixedExcitation:
      status("Setting fixed wavelength");
      return steps.moveExchange(tenths(value) + " wlex set", 17, 2000);
    case kZelStartExFirst:
      status("Setting start wavelength");
      return twoEnds(steps, value, " exst set", 18, " emst set", 19);
    case kZelStartEmFirst:
      status("Setting start wavelength");
      return twoEnds(steps, value, " emst set", 19, " exst set", 18);
    case kZelEndExFirst:
      status("Setting end wavelength");
      return twoEnds(steps, value, " exed set", 20, " emed set", 21);
    case kZelEndEmFirst:
      status("Setting end wavelength");
      return twoEnds(steps, value, " emed set", 21, " exed set", 20);
    case kZelMeasure:
      return steps.exchange("meas ", 22, 2000);
    case kZelStop:
      status("Stopping scan");
      return steps.exchange("stop ", 23, kStopTimeoutMs, 1, kZel250LongReplyCapMs);
    case kZelReadExcitationSlit:
      return readSlit(steps, "ex", 24, 25);
    case kZelReadEmissionSlit:
      return readSlit(steps, "em", 26, 27);
    default:
      return kSerialBadReply;
  }
}

// The dispatcher over one caller's steps (a move's read and its command share them).
std::int16_t sendCommand(Steps& steps, std::int16_t code, std::int16_t connect, double value) {
  if (steps.ended()) return kZel250CommandEnded;
  // The port carries one command at a time.
  if (link::exchangeWaiting()) return core::kSerialPortBusy;
  core::gSerialDevice = core::kSerialZel250;
  if (connect == 1 || !gZel250Connected) connectAndInitialise(steps);
  if (steps.ended()) return kZel250CommandEnded;
  if (!gZel250Connected)
    return core::gSerialStatus == kSerialAccepted ? kSerialBadReply : core::gSerialStatus;
  const std::int16_t st = runOperation(steps, code, value);
  core::HideStatusMessage();
  return st;
}

// Whole nanometres where a monochromator stands, without the offset; nothing when the
// instrument could not say.
std::optional<std::int16_t> readStanding(Steps& steps, std::int16_t monochromator) {
  if (!gZel250Connected) return std::nullopt;
  const std::int16_t st =
      sendCommand(steps, monochromator == 0 ? kZelReadExcitation : kZelReadEmission, 0, 0);
  if (st != kSerialAccepted) return std::nullopt;
  const double v =
      core::RoundHalfEven(std::fabs(link::readNumber(core::gSerialReply).value_or(0) / 10));
  if (v == 0) return std::int16_t{0};
  return static_cast<std::int16_t>(clampNm(v - offsetOf(monochromator)));
}

// As ReadZel250Wavelength.
std::int16_t readWavelength(Steps& steps, std::int16_t monochromator) {
  return readStanding(steps, monochromator).value_or(std::int16_t{kLowNm});
}

}  // namespace

namespace {

// A move refused because another command holds the port: nothing went out, and the user is told
// so as for the mover's refusals.
std::int16_t refusedWhenBusy(std::int16_t status, const char* what) {
  if (status != core::kSerialPortBusy) return status;
  link::SayFailure(status, "ZEL-250", what);
  return kZel250MoveRefused;
}

// The one place a ZEL-250 move records where the monochromator stands: once the instrument took
// it, before the move ends, after the wait. A move refused or not acknowledged leaves the record as it was; one
// acknowledged is recorded even when its caller stopped during it, since the grating went there.
std::int16_t recordTaken(DriverRecord& found, const Steps& steps, std::int16_t status,
                         std::int16_t monochromator, std::int16_t nm) {
  if (steps.moveTaken()) {
    found.position().wavelengths()[monochromator != 0 ? 1 : 0] = static_cast<float>(nm);
  }
  return status;
}

// A grating move by its go: as recordTaken, but a go that went out and was not acknowledged (its
// reply late or garbled) may still have turned the grating, so where the instrument then says it
// stands is read, inside the move, and recorded, whether or not its caller still wants the
// command; a read that fails leaves the record as it was.
std::int16_t recordGo(DriverRecord& found, Steps& steps, std::int16_t status,
                      std::int16_t monochromator, std::int16_t nm) {
  if (steps.moveSent() && !steps.moveTaken()) {
    // A caller that stopped (or went) during the go ended its run, not the grating's move: the
    // read is the record's own, and goes by no caller's road.
    Steps own(kEveryExchange);
    Steps& reading = steps.ended() ? own : steps;
    if (const std::optional<std::int16_t> at = readStanding(reading, monochromator))
      found.position().wavelengths()[monochromator != 0 ? 1 : 0] = static_cast<float>(*at);
    // The move's outcome is the go's, for the callers that look at the link's status too.
    core::gSerialStatus = status;
    return status;
  }
  return recordTaken(found, steps, status, monochromator, nm);
}

}  // namespace

std::int16_t SendZel250Command(std::int16_t code, std::int16_t connect, double value,
                               const Zel250Road& road) {
  Steps steps(road);
  return sendCommand(steps, code, connect, value);
}

bool Zel250ReplyEnds(std::int16_t id, const std::string& reply) {
  const std::size_t n = reply.size();
  switch (id) {
    case 7:
    case 11:
      return n >= 3 && reply[n - 3] == 'r';
    case 23:
      return reply.find('a') != std::string::npos;
    default:
      return true;
  }
}

void ParseZel250Reply() {
  const std::string s = link::takeInput();
  const std::size_t n = s.size();
  std::int16_t& status = core::gSerialStatus;
  const std::int16_t id = core::gSerialExpectedReply;
  switch (id) {
    case 1:
      core::gSerialReply = s.substr(0, 6);
      status = kSerialAccepted;
      return;
    case 2:
      if (n >= 3) {
        core::gSerialReply = s.substr(0, n - 2);
        status = kSerialAccepted;
      } else {
        status = kSerialBadReply;
      }
      return;
    case 7:
    case 11:
    case 23: {
      if (Zel250ReplyEnds(id, s)) {
        status = kSerialAccepted;
      } else {
        // Not the final line yet: the wait goes on, bounded by the command's time-out again.
        spectro::RestartSerialReplyTimeout();
      }
      return;
    }
    case 12:
    case 13:
      if (n > 2) core::gSerialReply = s.substr(0, n - 2);
      status = n > 2 && replyIsNumber() ? kSerialAccepted : kSerialBadReply;
      return;
    case 24:
    case 25:
    case 26:
    case 27:
      if (n == 3) core::gSerialReply = s.substr(0, 1);
      status = n == 3 && replyIsNumber() ? kSerialAccepted : kSerialBadReply;
      return;
    default:
      if ((id >= 3 && id <= 6) || (id >= 8 && id <= 10) || (id >= 14 && id <= 22)) {
        status = n == 3 && s[0] == 'r' ? kSerialAccepted : kSerialBadReply;
        return;
      }
      platform::Beep();
      status = kSerialBadReply;
  }
}

std::int16_t ConfigureZel250EmissionSlit(const Zel250Road& road) {
  return SendZel250Command(kZelEmissionSlit, 0, 0, road);
}
std::int16_t ConfigureZel250ExcitationSlit(const Zel250Road& road) {
  return SendZel250Command(kZelExcitationSlit, 0, 0, road);
}
std::int16_t SetZel250EmissionWavelength(DriverRecord& found, std::int16_t nm,
                                         const MotionClaim* by, const Zel250Road& road) {
  const std::optional<MonochromatorMotion::Move> move = found.beginMove(by);
  if (!move) return kZel250MoveRefused;
  // The read, the target and the go are one command: a caller gone in the read sends neither.
  Steps steps(road);
  const std::int16_t current = readWavelength(steps, 1);
  if (steps.ended()) return kZel250CommandEnded;
  if (nm == 0 && current == 0) {
    found.position().wavelengths()[1] = 0;
    return kSerialAccepted;
  }
  const std::int16_t st = sendCommand(steps, kZelEmissionWavelength, 0, nm);
  return recordGo(found, steps, refusedWhenBusy(st, "emission wavelength"), 1, nm);
}
std::int16_t SetZel250ExcitationWavelength(DriverRecord& found, std::int16_t nm,
                                           const MotionClaim* by, const Zel250Road& road) {
  const std::optional<MonochromatorMotion::Move> move = found.beginMove(by);
  if (!move) return kZel250MoveRefused;
  Steps steps(road);
  const std::int16_t st = sendCommand(steps, kZelExcitationWavelength, 0, nm);
  return recordGo(found, steps, refusedWhenBusy(st, "excitation wavelength"), 0, nm);
}
std::int16_t SetZel250ScanSpeed(std::int16_t speed, const Zel250Road& road) {
  return SendZel250Command(kZelScanSpeed, 0, speed, road);
}
std::int16_t SetZel250ScanMode(std::int16_t fixedMonochromator, const Zel250Road& road) {
  return SendZel250Command(kZelScanMode, 0, fixedMonochromator, road);
}
std::int16_t SetZel250FixedWavelength(DriverRecord& found, std::int16_t fixedMonochromator,
                                      std::int16_t nm, const MotionClaim* by,
                                      const Zel250Road& road) {
  const std::optional<MonochromatorMotion::Move> move = found.beginMove(by);
  if (!move) return kZel250MoveRefused;
  const bool emission = fixedMonochromator == 1;
  Steps steps(road);
  const std::int16_t st =
      sendCommand(steps, emission ? kZelFixedEmission : kZelFixedExcitation, 0, nm);
  return recordTaken(found, steps,
                     refusedWhenBusy(st, emission ? "emission wavelength" : "excitation wavelength"),
                     emission ? 1 : 0, nm);
}
std::int16_t SetZel250StartWavelength(std::int16_t fixedMonochromator, std::int16_t nm,
                                      const Zel250Road& road) {
  return SendZel250Command(fixedMonochromator == 1 ? kZelStartExFirst : kZelStartEmFirst, 0, nm,
                           road);
}
std::int16_t SetZel250EndWavelength(std::int16_t fixedMonochromator, std::int16_t nm,
                                    const Zel250Road& road) {
  return SendZel250Command(fixedMonochromator == 1 ? kZelEndExFirst : kZelEndEmFirst, 0, nm,
                           road);
}
std::int16_t StartZel250Scan(const Zel250Road& road) {
  return SendZel250Command(kZelMeasure, 0, 0, road);
}
std::int16_t StopZel250Scan(const Zel250Road& road) {
  return SendZel250Command(kZelStop, 0, 0, road);
}
void PostZel250Stop() {
  // Its reply (the sweep comes to rest first) is drained before the next command, waited for as
  // long as the stop's own exchange waits for its first byte, twice.
  if (gZel250Connected) PostSerialCommand("stop \r", 2 * kStopTimeoutMs);
}

std::int16_t ReadZel250Wavelength(std::int16_t monochromator) {
  Steps steps(kEveryExchange);
  return readWavelength(steps, monochromator);
}

std::optional<std::int16_t> ReadZel250SlitState(std::int16_t emission) {
  if (!gZel250Connected) return std::nullopt;
  const std::int16_t st =
      SendZel250Command(emission != 0 ? kZelReadEmissionSlit : kZelReadExcitationSlit, 0);
  if (st != kSerialAccepted) return std::nullopt;
  const auto v = link::readNumber(core::gSerialReply);
  if (!v || *v < 0 || *v > 3) return std::nullopt;
  return static_cast<std::int16_t>(*v);
}

bool CheckZel250Wavelength(std::int32_t value, std::int16_t monochromator, std::int16_t addOffset,
                           std::int16_t zeroAllowed) {
  if (zeroAllowed == 1 && value == 0) return true;
  double v = value;
  if (addOffset == 1) v = core::RoundHalfEven(v + offsetOf(monochromator));
  if (v >= kLowNm && v <= kHighNm) return true;
  platform::MsgBox(monochromator == 1 ? "Detection wavelength out of range [0,200...1010]"
                                      : "Illumination wavelength out of range [0,200...1010]");
  return false;
}

void OpenZel250Link() {
  if (!link::openPort(gScanSettings.ComNumber, "4800,n,8,2")) {
    platform::MsgBox("Unable to open serial port. ZEL-250 initialization canceled");
    return;
  }
  core::WaitCursorGuard hourglass;
  SendZel250Command(kZelConnect, 1);
  if (!gZel250Connected) return;
  // A slit whose read fails keeps the state last known.
  if (const auto em = ReadZel250SlitState(1)) gScanSettings.SlitState[0] = *em;
  if (const auto ex = ReadZel250SlitState(0)) gScanSettings.SlitState[1] = *ex;
  // Closed slits give no light: open them at 10 nm, the emission slit first. A slit the
  // instrument did not acknowledge stays known as closed.
  if (gScanSettings.SlitState[0] == 0) {
    gScanSettings.SlitState[0] = 2;
    if (ConfigureZel250EmissionSlit() != kSerialAccepted) gScanSettings.SlitState[0] = 0;
  }
  if (gScanSettings.SlitState[1] == 0) {
    gScanSettings.SlitState[1] = 2;
    if (ConfigureZel250ExcitationSlit() != kSerialAccepted) gScanSettings.SlitState[1] = 0;
  }
}

void InitZel250(platform::Board& board) {
  ResetAdaptorCaches();
  platform::DigitalIO& dio = board.digitalIO();
  for (int line = 0; line <= 2; ++line) dio.writeLine(0, line, 0);
  OpenZel250Link();
  LoadWavePulseTable();
}

void ReadZel250Modes(DriverRecord& found) {
  using core::ReadIniInt16;
  const std::string& p = core::gProfilePath;
  gWavelengthStep = 1;
  found.emissionMonoInUse = core::kTrue;
  const auto mode1 = [](std::int16_t v) {
    return v == 0 || v == 1 || v == 2 ? v : std::int16_t{0};
  };
  const auto mode2 = [](std::int16_t v) { return v == 0 || v == 8 ? v : std::int16_t{0}; };
  auto& scope = Records().scope;
  scope.Mode1 = mode1(ReadIniInt16("Scope", "Mode1", 0, p));
  scope.Mode2 = mode2(ReadIniInt16("Scope", "Mode2", 0, p));
  scope.Displaymode = ReadIniInt16("Scope", "Displaymode", 1, p);
  scope.Displaymode2 = ReadIniInt16("Scope", "Displaymode2", 1, p);
  scope.MeasureMode = ReadIniInt16("Scope", "MeasureMode", 1, p);
  scope.MeasureMode2 = ReadIniInt16("Scope", "MeasureMode2", 1, p);
  auto& chart = Records().chart;
  chart.Mode1 = mode1(ReadIniInt16("ChartRecorder", "Mode1", 0, p));
  chart.Mode2 = mode2(ReadIniInt16("ChartRecorder", "Mode2", 0, p));
  chart.Displaymode = ReadIniInt16("ChartRecorder", "Displaymode", 1, p);
  chart.MeasureMode = ReadIniInt16("ChartRecorder", "MeasureMode", 1, p);
  chart.Displaymode2 = ReadIniInt16("ChartRecorder", "Displaymode2", 1, p);
  chart.MeasureMode2 = ReadIniInt16("ChartRecorder", "MeasureMode2", 1, p);
  gScanSettings.Mode = ReadIniInt16("Spectrometer", "Mode", 0, p);
}

}  // namespace spectro
