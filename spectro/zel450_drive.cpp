/*
 * Drives the two monochromator steppers through the board's digital lines and pulse generator,
 * searches their reference edges, and starts the spectrometer with its saved settings and detector
 * sets. Moves come down to setDirection and StepMotor; the functions ending in Within expect a
 * Move already begun, and the others begin one on the driver's mover first. The position record
 * ties it together: whole steps, displayed wavelengths, direction levels, a lost flag for each
 * stepper and one readiness flag for both. A failed board call marks its stepper lost, and moves
 * are refused until a reference search or SetMonochromatorPosition clears that.
 */
#include "spectro/zel450_drive.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>

#include "core/app_state.h"
#include "core/settings_access.h"
#include "core/status_message.h"
#include "core/vb_text.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "spectro/dek_sets.h"
#include "spectro/driver_wait.h"
#include "spectro/high_voltage_outputs.h"
#include "spectro/monochromator_motion.h"
#include "spectro/setup_records.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"

namespace spectro {
namespace {

// Flags are compared with exactly -1, so a flag holding 1 does not count as set.
constexpr std::int16_t kTrue = -1;
// 160 steps are 10 nm; longer moves show a status message while they last.
constexpr int kLongMoveSteps = 160;
// 200 coarse rounds of 80 steps make 16000 steps, or 1000 nm, more than the 820 nm wavelength
// range, so a search that starts far up can still reach the switch.
constexpr int kSearchRounds = 200;
constexpr int kDirectionSettleMs = 250;
constexpr int kDetectionDeadlineMs = 2000;
constexpr int kDetectionTickMs = 100;

// Board counter setting that selects the counted source, and the sources of the three
// detector-set readings (the first is set before the detection starts).
constexpr int kCounterSourceSetting = 5;
constexpr std::int32_t kDek250Set1Source = 4;
constexpr std::int32_t kDek250Set2Source = 3;
// A detector set is present when its reading counts at most this many pulses.
constexpr std::int32_t kDekPresentMaxCount = 100;
constexpr int kDetectionReadings = 3;

// One detection tick: reads the count of the set being tested (DEK-450 on set 1, DEK-250 on
// set 1, DEK-250 on set 2, in that order) and selects the next source, or ends the counting
// after the third. Returns the ticks done.
int detectionReading(DekSetPresence& sets, platform::Counter& counter, int step) {
  std::int32_t count = 0;
  // A reading the board could not make finds no detector set.
  const bool read = counter.readCount(count) == platform::kBoardOk;
  counter.stop();
  // count may still be 0 after a failed read and would pass the threshold by itself, so read is
  // tested as well.
  const std::int16_t present = read && count <= kDekPresentMaxCount ? kTrue : std::int16_t{0};
  switch (step) {
    case 0:
      sets.Dek450OnSet1 = present;
      counter.setSetting(kCounterSourceSetting, kDek250Set1Source);
      break;
    case 1:
      sets.Dek250OnSet1 = present;
      counter.setSetting(kCounterSourceSetting, kDek250Set2Source);
      break;
    case 2:
      sets.Dek250OnSet2 = present;
      break;
    default:
      break;
  }
  ++step;
  if (step >= kDetectionReadings) {
    // The next source was selected above, before configure and start, so the coming interval
    // counts the new set. After the third reading the counter is left reset.
    counter.reset();
  } else {
    counter.configure();
    counter.start();
  }
  return step;
}

int stepLine(std::int16_t m) {
  return m == 0 ? 4 : 6;
}

// A board call failed while monochromator m moved: where its stepper stopped is no longer known.
bool boardFailed(MonochromatorPosition& at, std::int16_t m, platform::BoardStatus status) {
  // True means failure, so callers can chain it and leave at once. The readiness is shared and
  // drops for both monochromators, while the lost flag falls only on the one that moved.
  if (status == platform::kBoardOk) return false;
  at.ready() = 0;
  at.lost[m == 0 ? 0 : 1] = true;
  platform::MsgBox("Monochromator drive stopped: " + platform::BoardStatusText(status),
                   platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
  return true;
}

// Puts the direction level out through the pulse generator, which is reset and started again on
// every call. m indexes the direction record and must be 0 or 1.
bool setDirection(platform::Board& board, DriverRecord& found, std::int16_t m, int mode,
                  std::int16_t level) {
  MonochromatorPosition& at = found.position();
  platform::PulseGenerator& pulse = board.pulseGenerator();
  pulse.reset();
  pulse.selectCounter(1 - m);
  pulse.setSetting(1, 0);
  pulse.setSetting(2, 100000);
  pulse.setMode(mode);
  if (boardFailed(at, m, pulse.configure()) || boardFailed(at, m, pulse.start())) return false;
  std::int16_t& current = at.direction[static_cast<std::size_t>(m)];
  // The settling wait is spent only when the level differs from the recorded one, so repeated
  // calls in the same direction, as in the search rounds, cost no 250 ms each.
  if (current != level) {
    current = level;
    DriverWait(kDirectionSettleMs);
  }
  return true;
}

// The reference line of m; nothing on a board failure.
std::optional<bool> referenceLine(platform::Board& board, MonochromatorPosition& at,
                                  std::int16_t m) {
  int value = 0;
  if (boardFailed(at, m, board.digitalIO().readLine(0, m == 0 ? 5 : 7, value))) {
    return std::nullopt;
  }
  return value != 0;
}

// The step count brought in line with a wavelength that was set without a move.
void syncSteps(MonochromatorPosition& at, std::int16_t m) {
  // A difference under one step is left alone, which keeps the true count of a move that ended
  // between steps. With 8000 steps (500 nm), a wavelength of 500.03 gives 0.48 step and changes
  // nothing; 500.1 gives 1.6 steps and sets the count to 8001.
  const auto i = static_cast<std::size_t>(m);
  const float counted = static_cast<float>(at.steps[i]) / kStepsPerNm;
  const float nm = at.wavelengths()[i];
  if (WavelengthToSteps(counted, nm) != 0) {
    at.steps[i] = static_cast<std::int32_t>(std::floor(nm * kStepsPerNm));
  }
}

// Down n + backlash, then up by the backlash: n steps down, reached from below.
bool downFromBelow(platform::Board& board, DriverRecord& found, std::int16_t m,
                   std::int32_t n) {
  // For n = 160 this is 208 steps down and 48 up. The chain stops at the first failure, so the
  // motor may then stand anywhere along the way.
  return SetMotorDirectionDown(board, found, m) && StepMotor(board, found, m, n + kBacklashSteps) &&
         SetMotorDirectionUp(board, found, m) && StepMotor(board, found, m, kBacklashSteps);
}

}  // namespace

// The sign is lost here, so the caller chooses the direction. The fraction is dropped: 500 to
// 500.1 nm is 1.6 steps and gives 1.
std::int32_t WavelengthToSteps(float a, float b) {
  return static_cast<std::int32_t>(std::floor(std::fabs(double{a} - double{b}) * kStepsPerNm));
}

bool SetMotorDirectionDown(platform::Board& board, DriverRecord& found, std::int16_t m) {
  return setDirection(board, found, m, 1, 1);
}

bool SetMotorDirectionUp(platform::Board& board, DriverRecord& found, std::int16_t m) {
  return setDirection(board, found, m, 2, 0);
}

// One step is the line written high, then low. Speed comes from writing each level speedFactor
// times: a factor of 5 makes 10 writes a step, and a larger factor a slower motor. The step count
// in the position record is not touched; callers keep it.
bool StepMotor(platform::Board& board, DriverRecord& found, std::int16_t m,
               std::int32_t n) {
  MonochromatorPosition& at = found.position();
  platform::DigitalIO& dio = board.digitalIO();
  const int line = stepLine(m);
  // A factor of 0 or less would write nothing and lose the steps silently, so at least one write
  // per level is made.
  const int repeat = std::max<int>(found.speedFactor(), 1);
  for (std::int32_t step = 0; step < n; ++step) {
    for (int level : {1, 0}) {
      for (int i = 0; i < repeat; ++i) {
        if (boardFailed(at, m, dio.writeLine(0, line, level))) return false;
      }
    }
  }
  return true;
}

bool MoveMonochromatorWithin(const MonochromatorMotion::Move&, platform::Board& board,
                             DriverRecord& found, std::int16_t m, float nm) {
  // An emission monochromator not in use counts as success, with neither a step nor a new
  // wavelength recorded.
  if (m == 1 && found.emissionMonoInUse != kTrue) return true;
  const auto i = static_cast<std::size_t>(m == 0 ? 0 : 1);
  MonochromatorPosition& at = found.position();
  // Steps counted from where nobody knows would land anywhere: the operation that lost the
  // stepper has said so already.
  if (!at.known(m)) return false;
  // The start is taken from the step count, not from the displayed wavelength, so rounding does
  // not add up. From 8000 steps to 400.3 nm, n is 1595 and the count becomes 6405 (400.3125 nm),
  // while the wavelength shows 400.3. The next move starts from 6405.
  syncSteps(at, static_cast<std::int16_t>(i));
  const float from = static_cast<float>(at.steps[i]) / kStepsPerNm;
  const std::int32_t n = WavelengthToSteps(from, nm);
  if (n > kLongMoveSteps) core::ShowStatusMessage("Setting wavelength");
  bool ok;
  if (from > nm) {
    ok = downFromBelow(board, found, m, n);
    // The count changes only when the whole move went through. After a failure it is stale, but
    // boardFailed has marked the stepper lost, so no later move starts from it.
    if (ok) at.steps[i] -= n;
  } else {
    ok = SetMotorDirectionUp(board, found, m) && StepMotor(board, found, m, n);
    if (ok) at.steps[i] += n;
  }
  if (n > kLongMoveSteps) core::HideStatusMessage();
  if (ok) at.wavelengths()[i] = nm;
  return ok;
}

std::string PositionUnknownText(std::int16_t m) {
  return std::string(m == 1 ? "Emission" : "Excitation") +
         " monochromator position unknown: its drive stopped during a move, or its reference "
         "was not found. Search its reference again (Initialization, in the spectrometer "
         "advanced settings) before moving it.";
}

bool MoveMonochromator(platform::Board& board, DriverRecord& found, std::int16_t m, float nm,
                       const MotionClaim* by) {
  // Tested before the mover is asked, so a monochromator not in use succeeds even while another
  // move is under way.
  if (m == 1 && found.emissionMonoInUse != kTrue) return true;
  std::optional<MonochromatorMotion::Move> move = found.beginMove(by);
  if (!move) return false;
  if (!found.position().known(m)) {
    // Refused before a step: the box lets events run, and the mover is free meanwhile.
    move.reset();
    platform::MsgBox(PositionUnknownText(m), platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation);
    return false;
  }
  const bool moved = MoveMonochromatorWithin(*move, board, found, m, nm);
  // The mover is released before the panel refresh, so whatever the refresh sets off does not find
  // this move still under way.
  move.reset();
  // Stopped part-way, wherever the move came from (a box, a panel, a run's step): the boxes show
  // that nobody knows where the monochromator stands.
  if (!moved) UpdateSpectrometerPanel();
  return moved;
}

// Steps and wavelength are set together, so syncSteps finds nothing to correct: 546.1 nm gives
// 8737 steps from 8737.6. The readiness flag stays as it was.
void SetMonochromatorPosition(DriverRecord& found, std::int16_t m, float nm) {
  const auto i = static_cast<std::size_t>(m == 0 ? 0 : 1);
  MonochromatorPosition& at = found.position();
  at.wavelengths()[i] = nm;
  at.steps[i] = static_cast<std::int32_t>(std::floor(nm * kStepsPerNm));
  at.lost[i] = false;
}

bool ApplyReferenceOffset(platform::Board& board, DriverRecord& found, std::int16_t m) {
  const std::int32_t n = WavelengthToSteps(0, gCalibrationOffset[m == 0 ? 0 : 1]);
  if (gCalibrationNegative == kTrue) return downFromBelow(board, found, m, n);
  return SetMotorDirectionUp(board, found, m) && StepMotor(board, found, m, n);
}

namespace {

enum class ReferenceSearch { Found, NotFound, BoardFailed };

constexpr const char* kReferenceNotFoundText = "Impossible to initialize monochromator.";

void reportReferenceNotFound() {
  platform::MsgBox(kReferenceNotFoundText, platform::MsgButtons::Ok, platform::MsgIcon::None,
                   " Monochromator reference ");
}

// Finds the switch edge in ever finer steps. With the line off it goes down by 80 until the line
// comes on, up by 10 until it goes off, then down by 1 until it comes on again. That last edge is
// the reference, so it is met going down in single steps whatever the start. Both high voltages
// are at 0 for the whole search.
ReferenceSearch searchReference(const MonochromatorMotion::Move& move, platform::Board& board,
                                DriverRecord& found, std::int16_t m) {
  SetHighVoltageSet1(board, 0);
  SetHighVoltageSet2(board, 0);
  const auto i = static_cast<std::size_t>(m == 0 ? 0 : 1);
  MonochromatorPosition& at = found.position();
  bool atReference = false;
  bool failed = false;
  std::optional<bool> line = referenceLine(board, at, m);
  failed = !line;
  // Starting with the line already on, the coarse descent is skipped and the motor backs up by 10
  // at once.
  int s = line && *line ? 10 : 80;
  for (int round = 0; !failed && !atReference && round < kSearchRounds; ++round) {
    if (!*line) {
      if (!SetMotorDirectionDown(board, found, m) || !StepMotor(board, found, m, s) ||
          !(line = referenceLine(board, at, m))) {
        failed = true;
      } else if (*line) {
        // Only an edge met in single steps counts; a hit at 80 or 10 steps may have overshot it.
        if (s == 1) atReference = true;
        s = s == 80 ? 10 : 1;
      }
    } else {
      if (!SetMotorDirectionUp(board, found, m) || !StepMotor(board, found, m, s) ||
          !(line = referenceLine(board, at, m))) {
        failed = true;
      } else if (!*line) {
        s = 1;
      }
    }
  }
  ReferenceSearch result = failed ? ReferenceSearch::BoardFailed : ReferenceSearch::NotFound;
  // Its rounds stepped the motor down with no edge to count from: nobody knows where it stands.
  if (!failed && !atReference) at.lost[i] = true;
  if (atReference && ApplyReferenceOffset(board, found, m)) {
    // The wavelength from before the search is kept and returned to. Count and wavelength must
    // both be zero and the lost flag cleared first, or the move would be counted from the old
    // position or refused.
    const float w = at.wavelengths()[i];
    at.wavelengths()[i] = 0;
    at.steps[i] = 0;
    at.lost[i] = false;
    result = MoveMonochromatorWithin(move, board, found, m, w) ? ReferenceSearch::Found
                                                               : ReferenceSearch::BoardFailed;
  }
  // Reached on every outcome, since failures leave the loop through a flag rather than a return;
  // otherwise the detectors would stay without voltage.
  const HighVoltageState& hv = gHighVoltage;
  SetHighVoltageSet1(board, hv.volts[0]);
  SetHighVoltageSet2(board, hv.volts[1]);
  return result;
}

}  // namespace

bool FindMonochromatorReferenceWithin(const MonochromatorMotion::Move& move, platform::Board& board,
                                      DriverRecord& found, std::int16_t m) {
  const ReferenceSearch result = searchReference(move, board, found, m);
  // A board failure is not reported here, because boardFailed has already shown its message.
  if (result == ReferenceSearch::NotFound) reportReferenceNotFound();
  return result == ReferenceSearch::Found;
}

bool FindMonochromatorReference(platform::Board& board, DriverRecord& found, std::int16_t m) {
  const std::optional<MonochromatorMotion::Move> move = found.beginMove();
  return move && FindMonochromatorReferenceWithin(*move, board, found, m);
}

void SearchReferenceForReadinessWithin(const MonochromatorMotion::Move& move,
                                       platform::Board& board, DriverRecord& found,
                                       std::int16_t m) {
  // The single flag takes the result of m alone, replacing what an earlier search of either
  // monochromator left.
  found.position().ready() = FindMonochromatorReferenceWithin(move, board, found, m) ? kTrue : 0;
}

void SearchReferenceForReadiness(platform::Board& board, DriverRecord& found, std::int16_t m) {
  const std::optional<MonochromatorMotion::Move> move = found.beginMove();
  if (move) SearchReferenceForReadinessWithin(*move, board, found, m);
}

void InitMonochromators(platform::Board& board, DriverRecord& found) {
  const MonochromatorPosition& at = found.position();
  // A stepper lost since the readiness was last set (the advanced settings search one
  // monochromator) is searched again too.
  const bool lost = !at.known(0) || (found.emissionMonoInUse == kTrue && !at.known(1));
  if (at.ready() == kTrue && !lost) return;
  const std::optional<MonochromatorMotion::Move> move = found.beginMove();
  if (!move) return;
  CloseZel450Shutter(board, found);
  core::ShowStatusMessage("Excitation initialization in progress");
  const ReferenceSearch r0 = searchReference(*move, board, found, 0);
  // Starts as Found so that an unused emission monochromator does not hold back the readiness. The
  // emission search runs even when the excitation search failed.
  ReferenceSearch r1 = ReferenceSearch::Found;
  if (found.emissionMonoInUse == kTrue) {
    core::ShowStatusMessage("Emission initialization in progress");
    r1 = searchReference(*move, board, found, 1);
  }
  if (r0 == ReferenceSearch::Found && r1 == ReferenceSearch::Found)
    found.position().ready() = kTrue;
  core::HideStatusMessage();
  // One message for the opening, however many of the two searches failed.
  if (r0 == ReferenceSearch::NotFound || r1 == ReferenceSearch::NotFound) {
    reportReferenceNotFound();
  }
}

// With an offset of 2.5, a value of 818 becomes 820.5, rounds to the even 820 and passes; 819
// becomes 821.5, rounds to 822 and is refused. An allowed 0 passes before the offset is added.
bool CheckZel450Wavelength(std::int32_t value, std::int16_t m, std::int16_t addOffset,
                           std::int16_t zeroAllowed) {
  if (zeroAllowed == 1 && value == 0) return true;
  double v = value;
  if (addOffset == 1) v = core::RoundHalfEven(gCalibrationOffset[m == 1 ? 1 : 0] + v);
  if (v >= 0 && v <= 820) return true;
  platform::MsgBox(std::string(m == 1 ? "Detection" : "Illumination") +
                   " wavelength out of mechanical range [0...820]");
  return false;
}

void ReadZel450Settings(DriverRecord& found) {
  using core::ReadIniInt16;
  const std::string& p = core::gProfilePath;
  const std::string& s = core::gSystemSettingsPath;
  const float step = core::ReadIniSingle("Spectrometer", "WavelengthByStep", 1, s);
  // A saved step of 0 would make the step buttons move nothing, so it becomes 1.
  gWavelengthStep = step == 0 ? 1 : step;
  // The choice saved for this spectrometer: a ZEL-250 or J-810 used earlier in the session left
  // its own value here.
  found.emissionMonoInUse = ReadIniInt16("Spectrometer", "UseEmissionMonochromator", 0, s);
  const SetupRecords& records = Records();
  auto& scope = records.scope;
  scope.Mode1 = ReadIniInt16("Scope", "Mode1", 0, p);
  scope.Mode2 = ReadIniInt16("Scope", "Mode2", 0, p);
  scope.Displaymode = ReadIniInt16("Scope", "Displaymode", 1, p);
  scope.MeasureMode = ReadIniInt16("Scope", "MeasureMode", 1, p);
  scope.Displaymode2 = ReadIniInt16("Scope", "Displaymode2", 1, p);
  scope.MeasureMode2 = ReadIniInt16("Scope", "MeasureMode2", 1, p);
  auto& chart = records.chart;
  chart.Mode1 = ReadIniInt16("ChartRecorder", "Mode1", 0, p);
  chart.Mode2 = ReadIniInt16("ChartRecorder", "Mode2", 0, p);
  chart.Displaymode = ReadIniInt16("ChartRecorder", "Displaymode", 1, p);
  chart.MeasureMode = ReadIniInt16("ChartRecorder", "MeasureMode", 1, p);
  chart.Displaymode2 = ReadIniInt16("ChartRecorder", "Displaymode2", 1, p);
  chart.MeasureMode2 = ReadIniInt16("ChartRecorder", "MeasureMode2", 1, p);
  gScanSettings.Mode = ReadIniInt16("Spectrometer", "Mode", 0, p);
  gZel450ShutterMode = ReadIniInt16("Spectrometer", "ShutterMode", 0, p);
  // Any nonzero entry is stored as -1, because ApplyReferenceOffset compares with exactly that.
  gCalibrationNegative = ReadIniInt16("Spectrometer", "CalibrationNegative", 0, s) != 0 ? kTrue : 0;
  // Clearing the readiness makes the next InitMonochromators search the references again.
  found.position().ready() = 0;
  auto& gain = records.adaptor.PhotodiodeGain;
  // gain is a reference, so the lower limit of 1 is also written back to the adaptor record.
  if (gain < 1) gain = 1;
  found.dekControl().RefDiodeGain = gain;
}

void ResetBoardAndDetectDek(platform::Board& board, DriverRecord& found) {
  platform::PulseGenerator& pulse = board.pulseGenerator();
  pulse.setSetting(13, 0);
  pulse.selectCounter(1);
  platform::Counter& counter = board.counter();
  // A board that fails here ends the detection with the recorded sets unchanged.
  if (board.analogInput().reset() != platform::kBoardOk ||
      board.analogOutputPoint().configure() != platform::kBoardOk ||
      counter.reset() != platform::kBoardOk) {
    return;
  }
  found.dekDetectionTicks = 0;
  counter.setSetting(3, 2);
  counter.setSetting(4, 5);
  counter.setSetting(5, 0);
  counter.setSetting(21, 0);
  counter.setSetting(12, 1);
  if (counter.configure() != platform::kBoardOk || counter.start() != platform::kBoardOk) return;
  platform::Clock* clock = DriverClock();
  if (!clock) return;
  // One reading every 100 ms on a timer of the detection's own.
  platform::ClockTimer tick;
  tick.setClock(clock);
  tick.setInterval(kDetectionTickMs);
  int step = 0;
  QObject::connect(&tick, &platform::ClockTimer::timeout, [&] {
    // The timer is started again only after the counter has been restarted for the next set, and
    // no longer after the third reading. Three readings need about 300 ms, well inside the 2000 ms
    // deadline.
    step = detectionReading(found.dekSets, counter, step);
    if (step < kDetectionReadings) tick.start();
  });
  tick.start();
  clock->waitUntil([&step] { return step >= kDetectionReadings; }, kDetectionDeadlineMs);
  // The handler holds step and counter by reference, so the timer is stopped before they go out of
  // scope.
  tick.stop();
  // Fewer than 3 ticks here means the wait ended before all sets were read.
  found.dekDetectionTicks = static_cast<std::int16_t>(step);
}

// The settings come first: they supply the gain that the control write uses and the modes that are
// checked against the detected sets.
void InitZel450(platform::Board& board, DriverRecord& found) {
  ReadZel450Settings(found);
  WriteDek250Set2Control(board, found.dekControl());
  ResetBoardAndDetectDek(board, found);
  const DekSetPresence& dek = found.dekSets;
  auto& scope = Records().scope;
  auto& chart = Records().chart;
  // Modes up to 2 are kept with any detector; a higher one must be in the list or falls back to 0.
  const auto limit = [](std::int16_t& mode, std::initializer_list<std::int16_t> kept) {
    if (mode <= 2) return;
    for (std::int16_t k : kept) {
      if (mode == k) return;
    }
    mode = 0;
  };
  // True in every case but a DEK-450 alone on set 1. Mode 4 therefore survives with only a DEK-450
  // there, and becomes 0 with a DEK-250 or with nothing detected.
  if (dek.Dek250OnSet1 == kTrue || (dek.Dek250OnSet1 != kTrue && dek.Dek450OnSet1 != kTrue)) {
    limit(scope.Mode1, {});
    limit(chart.Mode1, {});
  }
  if (dek.Dek450OnSet1 == kTrue) {
    limit(scope.Mode1, {4, 8, 5});
    limit(chart.Mode1, {4, 8});
  }
  if (dek.Dek250OnSet2 == kTrue || dek.Dek450OnSet1 == kTrue) {
    limit(scope.Mode2, {});
    limit(chart.Mode2, {});
  } else {
    // Stricter than limit: modes 1 and 2 are also set to 0 here, leaving 0, 4 and 8.
    for (std::int16_t* mode : {&scope.Mode2, &chart.Mode2}) {
      if (*mode != 0 && *mode != 4 && *mode != 8) *mode = 0;
    }
  }
  OpenZel450Shutter(board, found, 0);
}

void InitZel200(platform::Board& board, DriverRecord& found) {
  ReadZel450Settings(found);
  ResetBoardAndDetectDek(board, found);
  if (found.dekSets.Dek250OnSet1 == kTrue) {
    const SetupRecords& records = Records();
    if (records.scope.Mode1 > 2) records.scope.Mode1 = 0;
    if (records.chart.Mode1 > 2) records.chart.Mode1 = 0;
  }
  // Cleared whatever the third reading found, so later code sees no DEK-250 on set 2.
  found.dekSets.Dek250OnSet2 = 0;
}

}  // namespace spectro
