/*
 * Fills the shared step list gTitratorSteps with a default shot and answers questions about it,
 * such as which actions it uses and how long it measures. SetTitratorSyringes picks the two
 * syringes, names their moves and reloads the list, so steps defined before are replaced. The
 * default lists take their flows from gPushFlowRate and gPullFlowRate when loaded, so those rates
 * must be set first. The text routines turn cell text into numbers and give 0 for what they cannot
 * read, without reporting an error.
 */
#include "titrator/titrator_program.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/typed_number.h"
#include "titrator/titrator_state.h"
#include "ucn/ucn_state.h"

namespace titrator {

// The flags are rebuilt from zero, so an action whose last step was removed loses its flag. Call
// this after each change of the steps or of StepCount.
void UpdateActionUsed(TitratorSteps& steps) {
  steps.ActionUsed.fill(core::kFalse);
  const int n = std::clamp<int>(steps.StepCount, 0, kMaxSteps);
  for (int i = 0; i < n; ++i) {
    // ActionUsed has eight entries; a code of 8 or more would write past its end.
    if (steps.StepAction[i] < 8) steps.ActionUsed[steps.StepAction[i]] = core::kTrue;
  }
}

// Codes 0 and 1 belong to syringe A, 2 and 3 to syringe B, and even codes pull: with gSyringeB at
// 4, code 3 gives "Syr. 4 push  ". Other codes give an empty text.
std::string ActionNameOf(int code) {
  if (code < 0 || code > 3) return {};
  const int k = code < 2 ? gSyringeA : gSyringeB;
  return "Syr. " + std::to_string(k) + ((code % 2) == 0 ? " pull  " : " push  ");
}

void SetTitratorSyringes() {
  gSyringeA = 1;
  gSyringeB = ucn::gSyringeCount;
  gSyr2As1 = core::kTrue;
  // The names read gSyringeA and gSyringeB, so both must be set before this loop.
  for (int c = 0; c < 4; ++c) gActionNames[static_cast<std::size_t>(c)] = ActionNameOf(c);
  LoadTriggerSteps();
}

namespace {

std::int32_t roundedFlow(float rate) {
  const double r = core::RoundHalfEven(rate);
  // Written as a negation so that NaN, which fails every comparison, gives 0 like a negative rate.
  if (!(r >= 0)) return 0;
  return r > 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(r);
}

// With the trigger the list has six steps, without it five, the measurement moving up to the fifth
// place. Slots past StepCount become kNone.
void loadDefaultSteps(bool trigger) {
  TitratorSteps& s = gTitratorSteps;
  const std::int32_t push = roundedFlow(gPushFlowRate);
  const std::int32_t pull = roundedFlow(gPullFlowRate);
  s.StepAction[0] = kPushA;
  s.StepParam[0] = push;
  s.StepAction[1] = kWait;
  s.StepParam[1] = 10;
  s.StepAction[2] = kPullB;
  s.StepParam[2] = pull;
  s.StepAction[3] = kWait;
  s.StepParam[3] = 1;
  int next = 4;
  if (trigger) {
    s.StepAction[4] = kTrigger;
    s.StepParam[4] = 1;
    next = 5;
  }
  s.StepAction[static_cast<std::size_t>(next)] = kMeasure;
  s.StepParam[static_cast<std::size_t>(next)] = 20;
  s.StepCount = static_cast<std::int16_t>(next + 1);
  for (int i = next + 1; i < kMaxSteps; ++i) s.StepAction[static_cast<std::size_t>(i)] = kNone;
  UpdateActionUsed(s);
}

}  // namespace

void LoadTriggerSteps() {
  loadDefaultSteps(true);
}

void LoadUntriggeredSteps() {
  loadDefaultSteps(false);
}

std::int32_t TitratorMeasureTime() {
  const TitratorSteps& s = gTitratorSteps;
  std::int32_t t = -1;
  const int n = std::clamp<int>(s.StepCount, 0, kMaxSteps);
  for (int i = 0; i < n; ++i) {
    if (s.StepAction[static_cast<std::size_t>(i)] != kMeasure) continue;
    const std::int32_t d = s.StepParam[static_cast<std::size_t>(i)];
    // The loop goes on after a match, so a later measurement replaces an earlier one: 20 s gives
    // 19, and 2 s or less gives 1.
    t = d > 2 ? d - 1 : 1;
  }
  return t;
}

std::string SecondsToMinSecText(std::int32_t seconds) {
  // Rounding down, not toward zero, keeps the seconds within 0 to 59 for negative times too: -30
  // becomes minute -1 and second 30, written "-1:30".
  const std::int64_t m = static_cast<std::int64_t>(std::floor(seconds / 60.0));
  const std::int64_t r = seconds - 60 * m;
  std::string sec = std::to_string(r);
  if (sec.size() < 2) sec.insert(0, "0");
  return std::to_string(m) + ":" + sec;
}

namespace {

// A part of a start time read by the leading-number rules and rounded half to even.
bool readPart(std::string_view text, double& value) {
  double v = 0;
  if (!data::ReadTypedNumber(text, v)) return false;
  value = core::RoundHalfEven(v);
  return std::isfinite(value) && std::fabs(value) <= 2147483647.0;
}

}  // namespace

// Splits from the right, so the last part is the seconds however many there are: "1:02:03" gives
// 3600 + 120 + 3 = 3723. Each part is rounded before it is scaled. One unreadable part makes the
// whole time 0.
std::int32_t MinSecTextToSeconds(std::string_view text) {
  const std::size_t last = text.rfind(':');
  std::string_view secs = text, mins, hours;
  if (last != std::string_view::npos) {
    secs = text.substr(last + 1);
    const std::string_view left = text.substr(0, last);
    const std::size_t second = left.rfind(':');
    if (second == std::string_view::npos) {
      mins = left;
    } else {
      mins = left.substr(second + 1);
      hours = left.substr(0, second);
    }
  }
  std::string h;
  for (char c : hours) {
    if (c != ':') h.push_back(c);
  }
  double s = 0, m = 0, hv = 0;
  if (!readPart(secs, s) || !readPart(mins, m) || !readPart(h, hv)) return 0;
  const double total = hv * 3600 + m * 60 + s;
  // The sum is formed in double, so the range can be tested before the cast, which is undefined
  // for values outside 32 bits.
  if (std::fabs(hv * 3600) > 2147483647.0 || std::fabs(m * 60) > 2147483647.0 ||
      total > 2147483647.0 || total < -2147483648.0) {
    return 0;
  }
  return static_cast<std::int32_t>(total);
}

double SafeVal(std::string_view text) {
  double v = 0;
  if (!data::ReadTypedNumber(text, v) || !std::isfinite(v)) return 0;
  return v;
}

std::int32_t SafeLong(std::string_view text) {
  const double v = SafeVal(text);
  // Both limits are tested before the cast; between them a half goes to the even neighbour, 2.5 to
  // 2 and 3.5 to 4.
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(core::RoundHalfEven(v));
}

std::string MsgNumber(double value) {
  return core::VbStrText(value);
}

std::string VolumeUnitText() {
  // \xB5 is the micro sign as a single Latin-1 byte, not UTF-8.
  return core::gEastAsianLocale ? "(ul)" : "(\xB5l)";
}

}  // namespace titrator
