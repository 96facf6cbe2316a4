/*
 * Takes the board from its start-up test to a running buffered input. InitDAQBoard tests device 1,
 * sets up its single-point, output and digital parts and records in the core flags whether the
 * board is there. For a run, the channel list is built first, ConfigureAnalogInput puts it on the
 * control, SizeAcquisitionBuffer then counts the inputs found there to size the buffer, and
 * ConfigureAndStartInput comes last. Channel lists are 1-based with slot 0 unused, while the
 * board's channel text and the read positions count from 0.
 */
#include "daq/daq_board.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "core/vb_text.h"
#include "daq/daq_state.h"
#include "daq/setup_form.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "spectro/dek_sets.h"
#include "spectro/high_voltage_outputs.h"
#include "spectro/spectro_state.h"

namespace daq {

using platform::BoardStatus;
using platform::kBoardOk;

namespace {

// Sizes are computed in 64 bits but handed to the control as 32-bit counts, so this is the bound
// for both scans and buffer.
constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

// Turns an input number counted from 1 into the board's text counted from 0: input 8 gives "7".
std::string channelText(int input) {
  return std::to_string(input - 1);
}

// Number of inputs that a control's input list names.
int listedInputs(const platform::AnalogInput& control) {
  // A channel text that cannot be parsed adds nothing; sizeProblem counts at least one input in
  // any case.
  int n = 0;
  for (const auto& spec : control.channels()) {
    if (auto list = platform::ParseChannelText(spec.channels)) n += static_cast<int>(list->size());
  }
  return n;
}

// Board set-up after a successful test; the status of the first failing call (a warning,
// positive, does not stop it).
BoardStatus setUpBoard(platform::Board& board, const core::Installation& installed) {
  BoardStatus s = board.deviceTools().resetDevice(1);
  if (s < 0) return s;

  const bool zel450or200 = installed.scanningSpectrometer();
  platform::AnalogInputPoint& points = board.analogInputPoint();
  points.clearChannels();
  // The order of these inputs fixes the positions that ReadInputVoltage takes: position 0 is input
  // 1, up to 7 here or 3 with the shorter list.
  s = zel450or200 ? points.addChannels({"0:7", 10.0, -10.0, 2, platform::kNoCoupling})
                  : points.addChannels({"0:3", 10.0, -10.0, 1, 1});
  if (s < 0) return s;

  if (zel450or200 || installed.peltier) {
    platform::AnalogOutputPoint& outputs = board.analogOutputPoint();
    outputs.setChannels("0,1");
    outputs.setUpperLimit(10.0);
    if ((s = outputs.configure()) < 0) return s;
    // InitDAQBoard has already zeroed volts[0], so set 1 starts at 0 V; set 2 gets the value held
    // in the state.
    const spectro::HighVoltageState& hv = spectro::gHighVoltage;
    if ((s = spectro::SetHighVoltageSet1(board, hv.volts[0])) < 0) return s;
    if ((s = spectro::SetHighVoltageSet2(board, hv.volts[1])) < 0) return s;
  }

  platform::DigitalIO& dio = board.digitalIO();
  if ((s = dio.reset()) < 0) return s;
  if ((s = dio.setPortInput(0)) < 0) return s;
  // Lines 0 to 2 carry the serial words of the detector adaptor.
  if (installed.zel250 && (s = dio.setLineDirections(0, 7)) < 0) return s;

  if (zel450or200) {
    // The direction mask that follows the reset is 1 + 2 + 4 + 16 + 64 = 87, so it also covers the
    // three adaptor lines of mask 7 above.
    if ((s = dio.reset()) < 0) return s;
    // Lines 0, 1, 2, 4 and 6 are outputs: serial words, then the two monochromator steps.
    if ((s = dio.setLineDirections(0, 87)) < 0) return s;
    // Both step lines are driven low at once, so that they start from a known level.
    if ((s = dio.writeLine(0, 4, 0)) < 0) return s;
    if ((s = dio.writeLine(0, 6, 0)) < 0) return s;
  }
  // A warning left in s is dropped here, because InitDAQBoard takes any status other than kBoardOk
  // as a failed set-up.
  return kBoardOk;
}

void askAboutMissingBoard(platform::Board& board, BoardStatus status) {
  platform::MsgResult answer =
      platform::MsgBox(MissingBoardQuestion(status, board.deviceTools().errorText(status)),
                       platform::MsgButtons::YesNo, platform::MsgIcon::Question);
  // Yes also clears the ZEL-250 flags, since its adaptor is reached through the board. No leaves
  // the profile as it is, so the next start-up tests the board again. With an empty profile path
  // the answer lasts for this session only.
  const bool ignore = answer == platform::MsgResult::Yes;
  core::gUseBoard = ignore ? core::kFalse : core::kTrue;
  if (ignore) {
    core::gZel250Installed = core::kFalse;
    spectro::gZel250Connected = core::kFalse;
    // "Permanently": the next start-up must not look for the board again.
    if (!core::gProfilePath.empty()) {
      core::WriteIniValue("Install", "UseBoard", core::kFalse, core::gProfilePath);
    }
  }
  // The program goes on without the board, whatever the answer.
  core::gBoardPresent = core::kFalse;
}

}  // namespace

std::string MissingBoardQuestion(BoardStatus status, const std::string& boardText) {
  return "Acquisition board not found, do you want to ignore board permanently ? \r\n\r\n"
         "Error description : \r\n\r\nNumber : " +
         std::to_string(status) + "\r\nContext : " + boardText;
}

void InitDAQBoard(platform::Board& board, const core::Installation& installed) {
  // Done before the early return, so the set 1 voltage is 0 in the state even when no board is
  // used.
  spectro::gHighVoltage.volts[0] = 0;
  if (!installed.useBoard) {
    core::gBoardPresent = core::kFalse;
    return;
  }
  std::string typeName;
  BoardStatus test = board.deviceTools().queryDeviceType(1, typeName);
  if (test != kBoardOk) {
    askAboutMissingBoard(board, test);
    return;
  }
  core::gBoardPresent = core::kTrue;
  if (setUpBoard(board, installed) != kBoardOk) askAboutMissingBoard(board, test);
}

bool IsBoardFree(std::int16_t&, std::int16_t&) {
  return true;
}

bool CheckWavelengthRange(float wavelength, float low, float high, std::int16_t warn) {
  // Both bounds are accepted; a NaN fails the comparison and is refused like a value out of range.
  if (low <= wavelength && wavelength <= high) return true;
  platform::Beep();
  if (warn) {
    // The bounds in the general number form, with "." whatever the locale.
    platform::MsgBox("Wavelength must be within [" + core::ShownNumber(low) + ", " +
                         core::ShownNumber(high) + "]",
                     platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
  }
  return false;
}

void GetCheckedChannels(const AcquisitionSetupForm& form, std::array<std::int16_t, 5>& list,
                        std::int16_t& count) {
  count = 0;
  // With boxes 1 and 3 ticked, count is 2, list[1] is 1 and list[2] is 3. Slots past count keep
  // their old contents, so readers must stop at count.
  for (std::int16_t i = 1; i <= 4; ++i) {
    if (form.CN[i].Value) list[++count] = i;
  }
}

// Every check comes before clearChannels(), which is what keeps the control unchanged on a
// refusal. As slot 0 is unused, count must stay below the size of the list: nine slots take at
// most eight inputs.
BoardStatus ConfigureAnalogInput(const core::Installation& installed,
                                 platform::AnalogInput& control, std::span<const std::int16_t> list,
                                 std::int16_t count, double period, std::int16_t trigger) {
  // The list comes from the profile: check it before it names any input.
  if (count < 1 || static_cast<std::size_t>(count) >= list.size()) {
    return platform::kBoardBadChannel;
  }
  for (int n = 1; n <= count; ++n) {
    if (list[n] < 1 || list[n] > kBoardInputCount) return platform::kBoardBadChannel;
  }
  const std::int16_t inputMode = installed.zel450 ? 2 : 1;
  control.clearChannels();
  for (int n = 1; n <= count; ++n) {
    control.addChannels({channelText(list[n]), 10.0, -10.0, inputMode, 1});
  }
  // Input 3 alone puts "2" and then "3" on the control; input 8 alone puts "7" and then "6", as
  // there is no input 9. SizeAcquisitionBuffer then counts two inputs, so the partner's data have
  // room in the buffer.
  if (count == 1) {
    // The board reads two inputs at least; the requested one stays the first row.
    int partner = list[1] == 8 ? 7 : list[1] + 1;
    control.addChannels({channelText(partner), 10.0, -10.0, inputMode, 1});
  }
  control.setScaledData(true);
  control.setDataFormat(platform::kDataFormatVolts);
  if (trigger) {
    control.setStartCondition(platform::kStartDigitalEdge, platform::kTriggerLine,
                              platform::kTriggerEdgeCode);
  } else {
    control.setStartCondition(platform::kStartImmediate);
  }
  // The period is in seconds and must be positive: 0.001 s gives 1000 scans per second.
  control.setScanRate(1.0 / period);
  return kBoardOk;
}

// The context is set before each call, so on return it names the last one tried. Any status but
// kBoardOk from configure(), a warning included, is returned without starting the input.
BoardStatus ConfigureAndStartInput(platform::AnalogInput& control, const char*& context) {
  context = "Analog input configuration";
  BoardStatus status = control.configure();
  if (status != kBoardOk) return status;
  context = "Analog input start";
  return control.start();
}

std::string RunBoardFailureMessage(BoardStatus status, const std::string& context,
                                   const std::string& boardText) {
  return "Acquisition error : " + std::to_string(status) + "\r\n\r\nContext: " + context + "\r\n" +
         boardText;
}

// 1000 scans at 0.001 s last 1 s and get a buffer of 2000; at 0.00001 s they last 0.01 s and get
// 5000.
std::int64_t BufferScansFor(std::int64_t total, double period) {
  return static_cast<double>(total) * period >= 0.1 ? total * 2 : total * 5;
}

namespace {

std::optional<std::string> sizeProblem(std::int64_t total, std::int64_t buffer, int inputs) {
  if (total < 1) return std::string("There is nothing to acquire: the set-up gives no scan.");
  if (total > kMaxCount || buffer > kMaxCount) {
    return "The acquisition needs " + std::to_string(std::max(total, buffer)) +
           " scans, more than the board can count. Reduce the points or the sampling periods.";
  }
  // The count check above keeps this product within 64 bits. With two inputs a scan takes 16
  // bytes, so 67108864 scans fill the limit exactly and are still accepted.
  const std::int64_t bytes = buffer * std::max(inputs, 1) * std::int64_t{sizeof(double)};
  if (bytes > kMaxAcquisitionBufferBytes) {
    return "The acquisition needs a buffer of " + std::to_string(bytes >> 20) +
           " MB, more than the 1024 MB allowed. Reduce the points or the sampling periods.";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> AcquisitionSizeProblem(std::int64_t total, double period, int inputs) {
  // A total out of range is refused before BufferScansFor multiplies it, which could overflow for
  // a huge value. The buffer of 0 leaves the total as the number shown in the message.
  if (total < 1 || total > kMaxCount) return sizeProblem(total, 0, inputs);
  return sizeProblem(total, BufferScansFor(total, period), inputs);
}

// Works on local copies until all checks have passed. With period 0.001 s, blockTime 0.25 s, base
// 10 and total 1000, an event holds 250 scans, there are 4 events, and the buffer holds 2000
// scans.
bool SizeAcquisitionBuffer(platform::AnalogInput& control, double period, std::int32_t base,
                           std::int64_t& total, std::int32_t& perEvent, std::int32_t& events,
                           float blockTime, std::int16_t, std::int16_t paired) {
  auto refuse = [](const std::string& message) {
    platform::MsgBox(message, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    return false;
  };
  // Written as a negation so that a NaN period is refused too, before anything is divided by it.
  if (!(std::isfinite(period) && period > 0)) {
    return refuse("The sampling period must be a positive number of seconds.");
  }
  const int inputs = listedInputs(control);
  if (auto problem = AcquisitionSizeProblem(total, period, inputs)) return refuse(*problem);

  // Computed in 64 bits: a base below one scan would divide by zero.
  const double b = std::max<std::int32_t>(base, 1);
  const double minimum = b >= 2 ? b : 1;
  double pe = core::RoundHalfEven(static_cast<double>(blockTime) / period);
  // A quotient that is not finite becomes 0 and so falls back to the smallest event below.
  if (!std::isfinite(pe)) pe = 0;
  pe = core::RoundHalfEven(b * std::floor(pe / b));
  // An event shorter than one base group is raised to the minimum. One longer than the run is cut
  // to the total, and may then no longer be a multiple of base.
  if (pe < b || pe < 2) {
    pe = minimum;
  } else if (pe > static_cast<double>(total)) {
    pe = static_cast<double>(total);
  }
  auto pe64 = static_cast<std::int64_t>(pe);
  // Rounding can leave scans over: 1050 scans in events of 250 give 4.2, rounded to 4, and the
  // test below adds the fifth event. With total 5 and base 10, 0.5 rounds to 0 and is raised to 1.
  auto ev = static_cast<std::int64_t>(core::RoundHalfEven(static_cast<double>(total) / pe));
  if (ev * pe64 < total) ++ev;
  std::int64_t newTotal = total;
  if (paired) {
    // The halved event is cut back to a multiple of base: one event of 250 scans with base 100
    // becomes 125, then 100, so the two events hold 200 scans.
    if (ev == 1) {
      ev = 2;
      pe = core::RoundHalfEven(pe / 2);
      pe = core::RoundHalfEven(b * std::floor(pe / b));
      // Halving must not leave an event without scans.
      pe64 = std::max(static_cast<std::int64_t>(pe), static_cast<std::int64_t>(minimum));
    }
    // The paired total covers whole events only, so it can grow as well as shrink: 1050 scans in
    // five events of 250 become 1250.
    if (ev * pe64 != newTotal) newTotal = ev * pe64;
  }
  // The buffer holds at least one whole event.
  const std::int64_t buffer = std::max(BufferScansFor(newTotal, period), pe64);
  // Checked again because pairing may have changed the total, and a large base may have raised the
  // buffer to one whole event.
  if (auto problem = sizeProblem(newTotal, buffer, inputs)) return refuse(*problem);

  // The caller's values and the control are written only from here on, after the last refusal; the
  // checks above make the 32-bit casts fit.
  total = newTotal;
  perEvent = static_cast<std::int32_t>(pe64);
  events = static_cast<std::int32_t>(ev);
  control.setStopCondition(events == 1 ? platform::kStopAfterOneEvent : platform::kStopContinuous);
  control.setScansPerEvent(perEvent);
  control.setBufferSize(static_cast<std::int32_t>(buffer));
  return true;
}

BoardStatus ReadInputVoltage(platform::AnalogInputPoint& control, std::int16_t index,
                             double& volts) {
  std::vector<double> values;
  // Only negative statuses stop the read; a warning still delivers the value and returns kBoardOk.
  // On a failure volts keeps its old value.
  if (BoardStatus s = control.read(values); s < 0) return s;
  if (index < 0 || static_cast<std::size_t>(index) >= values.size()) {
    return platform::kBoardBadChannel;
  }
  volts = values[static_cast<std::size_t>(index)];
  return kBoardOk;
}

void AddTemperatureChannel(const core::Installation& installed, std::int16_t& count,
                           std::span<std::int16_t> list) {
  const std::int16_t t = TemperatureInputChannel(installed);
  // A count outside the list is clamped before it is used as an index. The list must have at least
  // its unused slot 0, or the upper bound would be below the lower one.
  const std::int16_t used =
      std::clamp<std::int16_t>(count, 0, static_cast<std::int16_t>(list.size() - 1));
  for (std::int16_t i = 1; i <= used; ++i) {
    if (list[i] == t) return;
  }
  // In a list of five slots, four inputs already fill it; the temperature is then left out and
  // SamplesTemperatureInput returns false.
  if (static_cast<std::size_t>(used) + 1 >= list.size()) return;  // no room left
  count = static_cast<std::int16_t>(used + 1);
  list[count] = t;
}

bool SamplesTemperatureInput(const core::Installation& installed, std::int16_t count,
                             std::span<const std::int16_t> list) {
  const std::int16_t t = TemperatureInputChannel(installed);
  // Uses the same clamp as AddTemperatureChannel, so both look at the same entries.
  const int used = std::clamp<int>(count, 0, static_cast<int>(list.size()) - 1);
  for (int i = 1; i <= used; ++i) {
    if (list[static_cast<std::size_t>(i)] == t) return true;
  }
  return false;
}

std::int16_t TemperatureInputChannel(const core::Installation& installed) {
  // Any of the other three devices beside the ZEL-450 moves the temperature to input 4. Adding and
  // looking up the channel both go through here, so they cannot disagree.
  if (installed.zel450 && !installed.zel250 && !installed.externalDevice && !installed.j810) {
    return 8;
  }
  return 4;
}

std::int16_t AnisotropyFormat(const core::Installation& installed,
                              const spectro::DekSetPresence& detectorSets) {
  return installed.zel450 && detectorSets.Dek450OnSet1 ? 1 : 2;
}

}  // namespace daq
