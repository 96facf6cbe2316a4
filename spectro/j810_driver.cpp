#include "spectro/j810_driver.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "core/status_message.h"
#include "core/vb_text.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/process_reset.h"
#include "spectro/j810_fields.h"
#include "spectro/monochromator_motion.h"
#include "spectro/serial_link.h"
#include "spectro/setup_records.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_port.h"

namespace spectro {
namespace {

using core::kSerialAccepted;
using core::kSerialBadReply;
using link::exchange;

// The records' taker of the measurement that waits, for as long as it waits.
J810RecordSink gMeasurementRecords;
// A measurement's wait holds the port (the drivers that started it know it waits); a Stop of
// theirs meanwhile ends the wait, and "JB" follows it.
bool gStopAfterMeasurement = false;
// A wait a test left unended (its sink holds what that test captured) is not the next test's.
const bool kMeasurementRegistered =
    platform::RegisterResettable("spectro J-810 measurement wait", platform::kResetDrivers, [] {
      gMeasurementRecords = nullptr;
      gStopAfterMeasurement = false;
    });
// The time-out of "JB".
constexpr std::int32_t kStopTimeoutMs = 2000;

// The self-check's lamp command, sent as every lamp command is (switchLamp).
constexpr std::string_view kLampOn = "SJ1";

// Each self-check of the start-up: status text (empty: unchanged), command, reply id, time-out,
// title, and the messages of the reply texts that name a fault.
struct SelfCheck {
  const char* status;
  const char* command;
  std::int16_t replyId;
  std::int32_t timeoutMs;
  const char* title;
  std::vector<std::pair<const char*, const char*>> faults;
};

// Every lamp command goes out here: the state the instrument acknowledged is the one kept, whoever
// switched it (the panel, or the connect's own self-check).
std::int16_t switchLamp(DriverRecord& found, std::int16_t state) {
  const std::int16_t st = exchange("SJ" + link::dotText(state), 3, 10000);
  if (st == kSerialAccepted) found.j810Lamp() = state;
  return st;
}

void connectAndCheck(DriverRecord& found) {
  while (true) {
    core::ShowStatusMessage("CONNECTING J810");
    const std::int16_t st = exchange("AZ", 1, 2000);
    core::HideStatusMessage();
    platform::MsgResult answer;
    if (st != kSerialAccepted) {
      answer = platform::MsgBox("J810 doesn't respond. Check the serial link.",
                                platform::MsgButtons::RetryCancel);
      found.j810Connected() = core::kFalse;
    } else if (core::gSerialReply != "00") {
      answer = platform::MsgBox("J810 initialization error .", platform::MsgButtons::RetryCancel);
    } else {
      found.j810Connected() = core::kTrue;
      break;
    }
    if (answer != platform::MsgResult::Retry) break;
  }
  if (found.j810Connected()) {
    const SelfCheck checks[] = {
        {"CHECKING LAMP", kLampOn.data(), 3, 10000, "", {{"A0", "Lamp burned out."}}},
        {"", "AE", 2, 2000, "", {}},
        {"CHECKING A/D",
         "CA",
         4,
         2000,
         " A/D Check",
         {{"50", "Result exceeded normal range."},
          {"51", "Result under normal range."},
          {"52", "Could not get A/D result."}}},
        {"CHECKING AMP",
         "CB",
         5,
         5000,
         " Amp Check",
         {{"50", "Result exceeded normal range."},
          {"51", "Result under normal range."},
          {"52", "Could not get result."}}},
        {"CHECKING LAMP", "CJ", 8, 5000, " Lamp Check", {{"0", "Lamp is OFF."}}},
        {"INITIALIZING WAVELENGTH",
         "CH",
         19,
         30000,
         " Wavelength initialization",
         {{"70", "Initialization timeout."},
          {"71", "Did not detect rough adjustment sensor."},
          {"72", "Did not detect fine adjustment sensor."},
          {"21", "Detected open-side limiter on slit."},
          {"10", "Slit timeout or other problem."}}},
        {"", "PMTscan", 23, 2000, "", {}},
        {"", "PR1", 25, 2000, "", {}},
    };
    for (const SelfCheck& c : checks) {
      if (*c.status) core::ShowStatusMessage(c.status);
      const std::int16_t st =
          kLampOn == c.command ? switchLamp(found, 1) : exchange(c.command, c.replyId, c.timeoutMs);
      if (st != kSerialAccepted) continue;
      if (c.replyId == 2) ShowJ810Alarms(core::gSerialReply);
      for (const auto& [reply, text] : c.faults) {
        if (core::gSerialReply == reply) {
          platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::None, c.title);
        }
      }
    }
  }
  core::HideStatusMessage();
}

std::int16_t runOperation(DriverRecord& found, std::int16_t code, double value,
                          const std::string& text) {
  const std::string number = link::dotText(value);
  switch (code) {
    case 1:
      return core::gSerialStatus;
    case 3:
      core::ShowStatusMessage("SETTING HT");
      return exchange("PH" + number, 13, 2000);
    case 4:
      core::ShowStatusMessage("SETTING SLITS");
      return exchange("PB" + number, 15, 30000);
    case 5: {
      core::ShowStatusMessage("SETTING WAVELENGTH");
      const std::int16_t st = exchange("PW" + number, 16, 2000);
      if (st != kSerialAccepted) return st;
      // Each chunk without the final status restarts the 30 s; the move is capped overall.
      return exchange("JW" + number, 17, 30000, 1, kJ810MoveCapMs);
    }
    case 6:
      core::ShowStatusMessage("SETTING SHUTTER");
      return exchange("PF" + number, 14, 2000);
    case 7:
      return exchange("BW", 11, 2000);
    case 8:
      return exchange("AH", 12, 2000);
    case 9:
      return exchange("AB", 10, 2000);
    case 10:
      return exchange("AF", 9, 2000);
    case 11:
      return exchange("PS" + number, 21, 2000);
    case 12:
      return exchange("CJ", 8, 5000);
    case 13:
      return switchLamp(found, static_cast<std::int16_t>(value));
    case 14:
      return exchange(value == 0 ? "PNnone" : "PNext", 24, 2000);
    case 15:
      return exchange("PY" + number, 26, 2000);
    case 16:
      return exchange("PO" + number, 27, 2000);
    case 17:
      return exchange("PT" + number, 28, 2000);
    case 18: {
      const double ms =
          std::clamp(gJ810MeasurementPeriod * gJ810MeasurementPoints * 1000.0, 0.0, 86.4e6);
      // Armed for its trigger the instrument is silent until the shot, however long that takes
      // (Stop ends the wait); the measurement's limit runs from its first record.
      return exchange("JS", 30, gJ810MeasurementTrigger ? kNoFirstByteTimeOut : 2000, 1,
                      static_cast<std::int32_t>(ms) + kJ810MeasurementSlackMs);
    }
    case 19:
      return exchange("JB", 31, kStopTimeoutMs);
    case 20:
      return exchange("JR", 32, 2000);
    case 21:
      return exchange("PD" + text, 33, 2000);
    case 22:
      return exchange("PG" + number, 22, 2000);
    default:
      return kSerialBadReply;
  }
}

std::optional<float> readValue(DriverRecord& found, std::int16_t code) {
  if (SendJ810Command(found, code, 0) != kSerialAccepted) return std::nullopt;
  const auto v = link::readNumber(core::gSerialReply);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

std::optional<std::int16_t> readFlag(DriverRecord& found, std::int16_t code) {
  const auto v = readValue(found, code);
  if (!v || std::fabs(*v) > 32767) return std::nullopt;
  return static_cast<std::int16_t>(core::RoundHalfEven(*v));
}

// The text without its first and last character.
std::string inner(const std::string& s) {
  return s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();
}

}  // namespace

std::int16_t SendJ810Command(DriverRecord& found, std::int16_t code, std::int16_t connect,
                             double value, const std::string& text) {
  if (link::exchangeWaiting()) return core::kSerialPortBusy;
  core::gSerialDevice = core::kSerialJ810;
  if (connect == 1 || !found.j810Connected()) connectAndCheck(found);
  if (!found.j810Connected()) {
    return core::gSerialStatus == kSerialAccepted ? kSerialBadReply : core::gSerialStatus;
  }
  const std::int16_t st = runOperation(found, code, value, text);
  core::HideStatusMessage();
  return st;
}

bool J810ReplyEnds(std::int16_t id, const std::string& reply) {
  const std::size_t n = reply.size();
  switch (id) {
    case 17:
      return n >= 4 && reply[n - 4] == 'Z';
    case 30:
      return false;
    default:
      return true;
  }
}

void ParseJ810Reply() {
  const std::string s = link::takeInput();
  const std::size_t n = s.size();
  std::int16_t& status = core::gSerialStatus;
  const std::int16_t id = core::gSerialExpectedReply;
  const char first = n > 0 ? s[0] : '\0';
  // The characters from the second on: none of a reply that brought no byte, which is refused.
  const auto afterFirst = [&](std::size_t count) {
    return n > 0 ? s.substr(1, count) : std::string();
  };
  const auto judge = [&](bool ok, const std::string& kept) {
    if (ok) core::gSerialReply = kept;
    status = ok ? kSerialAccepted : kSerialBadReply;
  };
  switch (id) {
    case 2:
      return judge(first == 'Z' && n >= 3, inner(s));
    case 8:
      return judge(first == 'X' && n == 3, afterFirst(1));
    case 9:
    case 10:
    case 11:
    case 12:
      return judge(first == 'X' && n >= 2, inner(s));
    case 17:
      if (!J810ReplyEnds(id, s)) {
        spectro::RestartSerialReplyTimeout();  // the grating still moves
      } else {
        status = s.compare(n - 3, 2, "00") == 0 ? kSerialAccepted : kSerialBadReply;
      }
      return;
    case 30:
      // Measurement records go to whoever started the measurement; it ends the wait.
      if (gMeasurementRecords) gMeasurementRecords(s);
      return;
    case 31:
      status = kSerialAccepted;
      return;
    case 32:
      return judge(first == 'W' && n >= 3, inner(s));
    default:
      // Status records; "PR1" (25) is judged like the others.
      if (id == 1 || (id >= 3 && id <= 7) || (id >= 13 && id <= 16) || (id >= 18 && id <= 28) ||
          id == 33) {
        return judge(first == 'Z' && n == 4, afterFirst(2));
      }
      platform::Beep();
      status = kSerialBadReply;
  }
}

std::int16_t SetJ810HighVoltage(DriverRecord& found, double volts) {
  return SendJ810Command(found, 3, 0, volts);
}
std::int16_t SetJ810Bandwidth(DriverRecord& found) {
  return SendJ810Command(found, 4, 0, gScanSettings.J810Bandwidth);
}
std::int16_t SetJ810Shutter(DriverRecord& found, std::int16_t state) {
  return SendJ810Command(found, 6, 0, state);
}
std::int16_t SetJ810Sensitivity(DriverRecord& found, std::int16_t gainCode) {
  return SendJ810Command(found, 11, 0, gainCode);
}
std::int16_t SetJ810Lamp(DriverRecord& found, std::int16_t state) {
  return SendJ810Command(found, 13, 0, state);
}
std::int16_t SetJ810DataChannels(DriverRecord& found, const std::string& channels) {
  return SendJ810Command(found, 21, 0, 0, channels);
}
std::int16_t SetJ810PgValue(DriverRecord& found, std::int16_t value) {
  return SendJ810Command(found, 22, 0, value);
}
std::int16_t StartJ810Measurement(DriverRecord& found, J810RecordSink records) {
  // A command refused because another waits must not take that one's records away.
  if (link::exchangeWaiting()) return core::kSerialPortBusy;
  gMeasurementRecords = std::move(records);
  found.j810MeasurementWaits = true;
  gStopAfterMeasurement = false;
  const std::int16_t st = SendJ810Command(found, 18, 0);
  found.j810MeasurementWaits = false;
  gMeasurementRecords = nullptr;
  if (std::exchange(gStopAfterMeasurement, false)) SendJ810Command(found, 19, 0);
  return st;
}
bool J810MeasurementWaits(DriverRecord& found) {
  return found.j810MeasurementWaits;
}

std::int16_t StopJ810Measurement(DriverRecord& found) {
  if (found.j810MeasurementWaits) {
    gStopAfterMeasurement = true;
    AbortSerialCommand();
    return core::kSerialWaiting;
  }
  return SendJ810Command(found, 19, 0);
}

void PostJ810Stop(DriverRecord& found) {
  // Connecting would ask questions: a J-810 that never answered is measuring nothing.
  if (!found.j810Connected()) return;
  if (found.j810MeasurementWaits) {
    // The posted stop goes in place of the one the measurement's start would send and wait for.
    gStopAfterMeasurement = false;
    AbortSerialCommand();
  }
  // Its reply is waited for, before the next command, as long as its own exchange would wait.
  PostSerialCommand("JB\r", 2 * kStopTimeoutMs);
}

std::int16_t SetJ810AcquisitionParams(DriverRecord& found, double period, std::int32_t points,
                                      std::int16_t trigger, const std::function<bool()>& goesOn) {
  gJ810MeasurementPeriod = period;
  gJ810MeasurementPoints = points;
  gJ810MeasurementTrigger = trigger != 0 ? core::kTrue : core::kFalse;
  const std::pair<std::int16_t, double> steps[] = {
      {15, period}, {17, std::clamp(period, 0.0005, 32.768)}, {16, points}, {14, trigger}};
  std::int16_t st = kSerialAccepted;
  for (const auto& [code, value] : steps) {
    st = SendJ810Command(found, code, 0, value);
    if (st != kSerialAccepted || (goesOn && !goesOn())) break;
  }
  return st;
}

std::optional<float> ReadJ810Wavelength(DriverRecord& found) {
  const std::optional<float> nm = readValue(found, 7);
  if (nm) found.j810WavelengthKnown() = true;
  return nm;
}

J810Move MoveJ810Wavelength(DriverRecord& found, float& nm) {
  if (found.j810MeasurementWaits) {
    platform::MsgBox(kMonochromatorsClaimedText, platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation);
    return J810Move::Refused;
  }
  // The command, the read-back of a move not acknowledged and the record are one move: no other
  // move begins before where the grating stands is known and recorded.
  const std::optional<MonochromatorMotion::Move> move = found.beginMove();
  if (!move) return J810Move::Refused;
  const std::int16_t st = SendJ810Command(found, 5, 0, nm);
  if (st == core::kSerialPortBusy) {
    // Another command holds the port: nothing went out and the grating stands where it stood.
    link::SayFailure(st, "J-810", "wavelength");
    return J810Move::Refused;
  }
  if (st == core::kSerialAccepted) {
    found.j810WavelengthKnown() = true;
    found.position().wavelengths()[0] = nm;
    return J810Move::Taken;
  }
  // The link could not be opened: nothing went out.
  if (!found.j810Connected()) return J810Move::Refused;
  const std::optional<float> at = ReadJ810Wavelength(found);
  if (!at) {
    found.j810WavelengthKnown() = false;
    return J810Move::Unknown;
  }
  nm = *at;
  found.position().wavelengths()[0] = nm;
  return J810Move::Unconfirmed;
}

void SayJ810Move(J810Move move, float nm) {
  if (move == J810Move::Unconfirmed) {
    platform::MsgBox(
        "The J-810 did not confirm the move: it stands at " + core::ShownNumber(nm) + " nm.",
        platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
  } else if (move == J810Move::Unknown) {
    platform::MsgBox(kJ810WavelengthUnknownText, platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation);
  }
}
std::optional<float> ReadJ810HighVoltage(DriverRecord& found) {
  return readValue(found, 8);
}
std::optional<float> ReadJ810Bandwidth(DriverRecord& found) {
  return readValue(found, 9);
}
std::optional<std::int16_t> ReadJ810Shutter(DriverRecord& found) {
  return readFlag(found, 10);
}
std::optional<std::int16_t> ReadJ810LampState(DriverRecord& found) {
  const std::optional<std::int16_t> lamp = readFlag(found, 12);
  if (lamp) found.j810Lamp() = *lamp;
  return lamp;
}

bool ReadJ810Meters(DriverRecord& found) {
  if (SendJ810Command(found, 20, 0) != kSerialAccepted) return false;
  const std::string& body = core::gSerialReply;
  std::array<float, 3> m{GetJ810HexField(body, 1), GetJ810HexField(body, 2),
                         GetJ810HexField(body, 3)};
  const float divisor = GetJ810HexField(body, 4);
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (divisor != 0) m[i] /= divisor;
    gJ810Meters[i] = RemoveJ810Offset(m[i]);
  }
  return true;
}

bool CheckJ810Wavelength(float nm) {
  if (nm >= 165 && nm <= 1100) return true;
  platform::MsgBox("Wavelength out of range [165...1100]");
  return false;
}

bool CheckJ810Bandwidth(float nm) {
  if (nm >= 1 && nm <= 20) return true;
  platform::MsgBox("Bandwidth out of range [1...20 nm]");
  return false;
}

void ShowJ810Alarms(const std::string& reply) {
  const double v = link::readNumber(reply).value_or(0);
  if (!(std::fabs(v) < 2e9)) return;
  const auto bits = static_cast<long long>(core::RoundHalfEven(v));
  std::string text;
  if (bits & 1) text += "Abnormal lamp temperature\r\n";
  if (bits & 2) text += "Insufficient lamp coolant flow\r\n";
  if (bits & 16) text += "Water leak in sample chamber\r\n";
  if (bits & 32) text += " Insufficient nitrogen flow";
  if (!text.empty())
    platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::None, " Warning");
}

void OpenJ810Link(DriverRecord& found) {
  if (!link::openPort(gScanSettings.ComNumber, "38400,n,8,2")) {
    platform::MsgBox("Unable to open serial port. J-810 initialization canceled");
    return;
  }
  SendJ810Command(found, 1, 1);
  if (!found.j810Connected()) return;
  SetJ810PgValue(found, 3);
  SetJ810DataChannels(found, "CD,DC,HT,AUX1");
  if (const auto bw = ReadJ810Bandwidth(found)) gScanSettings.J810Bandwidth = *bw;
  if (const auto nm = ReadJ810Wavelength(found)) found.position().wavelengths()[0] = *nm;
  if (const auto shutter = ReadJ810Shutter(found)) gScanSettings.J810Shutter = *shutter;
}

void InitJ810(DriverRecord& found) {
  OpenJ810Link(found);
}

void ReadJ810Settings(DriverRecord& found, bool boardPresent) {
  using core::ReadIniInt16;
  const std::string& p = core::gProfilePath;
  gWavelengthStep = 1;
  found.emissionMonoInUse = core::kFalse;
  auto& scope = Records().scope;
  scope.Mode1 = ReadIniInt16("Scope", "Mode1", 0, p);
  scope.Mode2 = ReadIniInt16("Scope", "Mode2", 0, p);
  scope.TimeBasesNb = 1;
  for (std::size_t i = 1; i <= 3; ++i) scope.Period[i] = std::max(scope.Period[i], 0.0005f);
  if (scope.Mode1 != 0) scope.Mode1 = 4;
  scope.Mode2 = 0;
  auto& chart = Records().chart;
  chart.Mode1 = ReadIniInt16("ChartRecorder", "Mode1", 0, p);
  chart.Mode2 = ReadIniInt16("ChartRecorder", "Mode2", 0, p);
  if (chart.Mode1 != 0) chart.Mode1 = 4;
  chart.Mode2 = 0;
  // The sensitivity divides the CD: only the instrument's three codes are taken.
  const std::int16_t gain = ReadIniInt16("J810", "CDGain", 10, p);
  gScanSettings.CDGain = gain == 200 || gain == 10 || gain == 1 ? gain : std::int16_t{10};
  if (!boardPresent) {
    scope.ChannelCount = 1;
    scope.ChCount = 1;
    chart.ChannelsCount = 1;
  }
}

}  // namespace spectro
