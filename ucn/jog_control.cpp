/*
 * Carries out the manual syringe actions: selecting, jogging, resetting, and showing or setting
 * the volume limits. It does not talk to the controller itself but raises requests in the link
 * state, which the poll acts on; selecting and resetting then wait until the request reads 0, the
 * link is lost or the deadline passes. Positions and limits are kept in motor steps and converted
 * by the syringe's step volume for display.
 */
#include "ucn/jog_control.h"

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "core/vb_text.h"
#include "platform/beep.h"
#include "ucn/catalogues.h"
#include "ucn/link_state.h"
#include "ucn/poll_wait.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace ucn {

namespace {

int waitDeadlineMs() {
  // The setting counts as at least one second, so the shortest deadline is 6000 ms.
  return std::max<int>(1, gUcnReceiveTimeout) * 1000 + 5000;
}

bool valid(int k) {
  return k >= 1 && k <= kMaxPositions;
}

}  // namespace

void SelectSyringe(ShotController& shots, std::int16_t k) {
  if (k == gJogSyringe) return;
  LinkOf(shots).UcnSelectRequest = k;
  WaitForPoll([&shots] { return LinkOf(shots).UcnSelectRequest == 0 || !LinkOf(shots).UcnConnected; },
              waitDeadlineMs());
  // Takes the motor the link state holds as selected, not k, since the wait may also have ended by
  // a lost link or the deadline.
  gJogSyringe = LinkOf(shots).SelectedMotor;
}

bool StartJog(ShotController& shots, std::int16_t action, bool limitsOn) {
  const int k = gJogSyringe;
  if (!valid(k) || gManualSpeed < 1 || gManualSpeed > 6) {
    platform::Beep();
    return false;
  }
  // u is the number of steps of one jog at the current speed. Up lowers the position towards 0 and
  // down raises it towards the limit: at p = 50 with u = 10, one step up leaves 40, but ten would
  // give -50 and are refused when limitsOn is set.
  const double u = LinkOf(shots).JogSteps[gManualSpeed];
  const double p = LinkOf(shots).SyringePositions[k];
  const double limit = gVolumeLimits[k];
  std::int32_t count = 0;
  bool refused = false;
  switch (action) {
    case kJogUp:
      count = 1;
      refused = p - u < 0;
      break;
    case kJogTenUp:
      count = 10;
      refused = p - 10 * u < 0;
      break;
    case kJogDown:
      count = -1;
      refused = p + u > limit;
      break;
    case kJogTenDown:
      count = -10;
      refused = p + 10 * u > limit;
      break;
    default:
      return false;
  }
  if (limitsOn && refused) {
    platform::Beep();
    return false;
  }
  // The sign gives the direction: the poll steps positive for a count above 0 and negative for one
  // below.
  LinkOf(shots).UcnJogCount = count;
  return true;
}

std::string ResetConfirmText(std::int16_t k) {
  return "Confirm reset syringe number" + core::VbStrText(k);
}

void ResetAllSyringes(ShotController& shots) {
  for (int k = 1; k <= std::clamp<int>(gSyringeCount, 0, kMaxPositions); ++k) {
    SelectSyringe(shots, static_cast<std::int16_t>(k));
    // There is a single request field for all syringes, so each reset is waited for before the
    // next is raised.
    LinkOf(shots).UcnResetRequest = static_cast<std::int16_t>(k);
    WaitForPoll([&shots] { return LinkOf(shots).UcnResetRequest == 0 || !LinkOf(shots).UcnConnected; },
                waitDeadlineMs());
  }
}

SyringeLevel SyringeLevelOf(ShotController& shots, std::int16_t k) {
  SyringeLevel level;
  if (!valid(k)) return level;
  const float p = LinkOf(shots).SyringePositions[k];
  const auto travel = static_cast<float>(gSyringeTravel[k]);
  // A position outside the travel means the syringe has no valid reference; its volume is then not
  // computed.
  level.referenced = p >= 0 && p <= travel;
  if (!level.referenced) {
    level.volume = "Ref ?";
    return level;
  }
  level.volume = core::ShownNumber(p * SyringeStepVolume(k), "0");
  // Full travel gives a gauge of 88, half travel 44.
  level.gauge = travel > 0 ? static_cast<int>(core::RoundHalfEven(p * 100.0 * 0.88 / travel)) : 0;
  return level;
}

std::string JogSpeedText(ShotController& shots) {
  const int k = valid(gJogSyringe) ? gJogSyringe : 1;
  const int level = std::clamp<int>(gManualSpeed, 1, 6);
  if (LinkOf(shots).JogPeriods[level] <= 0) return {};
  float flow = static_cast<float>(SyringeStepVolume(static_cast<std::int16_t>(k)) /
                                  static_cast<double>(LinkOf(shots).JogPeriods[level]) * 10000000.0);
  std::string unit = core::gEastAsianLocale ? " ul/s" : " \xB5l/s";
  // From 1000 on the unit changes: 1500 microlitres per second is shown as 1.5 ml/s.
  if (flow >= 1000) {
    flow *= 0.001f;
    unit = " ml/s";
  }
  return core::ShownNumber(flow, "0.0") + unit;
}

bool SetVolumeLimitFromText(std::int16_t k, const std::string& text) {
  if (!valid(k)) return false;
  // The box shows the limit to the whole microlitre: its own text given back keeps the limit,
  // which read back from that rounded text would move by up to half a microlitre.
  if (text == VolumeLimitText(k)) return true;
  const float step = SyringeStepVolume(k);
  // Converts the typed volume to steps; a step volume of 0 would divide by zero, so it gives a
  // limit of 0 instead.
  const double v = step > 0 ? core::TypedValue(text) / step : 0;
  // A limit below the empty syringe is refused like one beyond its travel.
  if (!(v >= 0 && v <= gSyringeTravel[k])) {
    platform::Beep();
    return false;
  }
  gVolumeLimits[k] = static_cast<std::int32_t>(core::RoundHalfEven(v));
  return true;
}

int MarkerTopForLimit(std::int16_t k, int topMin, int topMax) {
  if (!valid(k) || gSyringeTravel[k] <= 0) return topMin;
  // Maps the limit linearly onto the marker's range: half the travel between 100 and 300 gives
  // 200.
  const double top = topMin + (topMax - topMin) * gVolumeLimits[k] / gSyringeTravel[k];
  return std::clamp(static_cast<int>(top), topMin, topMax);
}

void SetVolumeLimitFromMarker(std::int16_t k, int top, int topMin, int topMax) {
  if (!valid(k) || topMax <= topMin) return;
  top = std::clamp(top, topMin, topMax);
  // The reverse mapping: top 150 between 100 and 300 with a travel of 8000 gives 50 * 8000 / 200 =
  // 2000 steps.
  gVolumeLimits[k] = static_cast<std::int32_t>(
      core::RoundHalfEven((top - topMin) * gSyringeTravel[k] / (topMax - topMin)));
}

// SetVolumeLimitFromText compares the typed text with this one, so a change of format here also
// changes when a limit counts as unaltered.
std::string VolumeLimitText(std::int16_t k) {
  if (!valid(k)) return {};
  return core::ShownNumber(gVolumeLimits[k] * static_cast<double>(SyringeStepVolume(k)), "0");
}

}  // namespace ucn
