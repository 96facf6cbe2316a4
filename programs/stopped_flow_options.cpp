/*
 * Converts between the flow limits typed in ml/s and the microstep periods the settings keep, and
 * checks and stores the other options with them. A flow is the step volume times 1000 divided by
 * the period in microseconds, so the longest period gives the lowest flow and gSpeedMin holds the
 * larger number. CheckOptions changes no setting and must have passed before CommitOptions runs,
 * because the commit divides by typed flows and narrows typed numbers without refusing any. Models
 * 13 and 14 take pulse values and a typed delay volume where the others take a hard stop lead.
 */
#include "programs/stopped_flow_options.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "programs/program_model.h"
#include "ucn/catalogues.h"
#include "ucn/ucn_state.h"

namespace programs {

namespace {

int model() {
  return std::clamp<int>(ucn::gMixerModel, 0, ucn::kMixerModelCount - 1);
}

bool lockModel() {
  return model() == 13 || model() == 14;
}

// The clamp comes before the cast because converting a number beyond 32 bits is undefined: a
// quotient of 3e9 becomes 2147483647.
std::int32_t whole(double v) {
  return static_cast<std::int32_t>(std::clamp(core::RoundHalfEven(v), -2147483648.0, 2147483647.0));
}

int syringes() {
  return std::clamp<int>(ucn::gSyringeCount, 1, ucn::kMaxPositions);
}

}  // namespace

// A divider below 1 counts as 1, so the division holds. Divider 10 gives 6553, divider 1 gives
// 65530, and divider 4 gives 10 / 4 = 2.5, which rounds to the even 2 and so to 13106.
std::int32_t DefaultSpeedMin(int k) {
  const int divider = std::max<int>(ucn::gMotorDividers[std::clamp(k, 1, 5)], 1);
  return 6553 * static_cast<std::int32_t>(core::RoundHalfEven(10.0 / divider));
}

float FlowFloor(int k) {
  const float v = ucn::SyringeStepVolume(static_cast<std::int16_t>(k));
  return v * 1000 / static_cast<float>(DefaultSpeedMin(k));
}

// Zero when there is no positive default period. CheckOptions then refuses an edited higher limit,
// and CommitOptions skips its correction to the ceiling.
float FlowCeiling(int k) {
  const float v = ucn::SyringeStepVolume(static_cast<std::int16_t>(k));
  return ucn::gSpeedMaxDefault > 0 ? v * 1000 / ucn::gSpeedMaxDefault : 0;
}

namespace {

// The volume of the delay line typed for models 13 and 14, in single precision through `narrow`.
float DelayVolume(const OptionsForm& f, core::TypedSingles& narrow) {
  return narrow(LeadingNumber(f.delayVolume), "Delay Line 1", f.delayVolume);
}

}  // namespace

std::optional<OptionsRefusal> CheckOptions(const OptionsForm& f, bool ratioOpen) {
  using Field = OptionsRefusal::Field;
  // Only a positive volume is tested, as CommitOptions ignores any other and keeps the stored one.
  // The narrowed number is dropped here; only the refusal counts.
  if (!ratioOpen && lockModel() && LeadingNumber(f.delayVolume) > 0) {
    core::TypedSingles narrow;
    DelayVolume(f, narrow);
    if (narrow.refused()) return OptionsRefusal{Field::Typed, 0, narrow.refusal(), ""};
  }
  if (!lockModel()) {
    const float lead = static_cast<float>(LeadingNumber(f.lead));
    if (lead < 0 || lead > 5)
      return OptionsRefusal{Field::Lead, 0, "Hard Stop Lead must \rbe within [0, 5]",
                            core::ShownNumber(ucn::gHardStopLead)};
  } else if (!(LeadingNumber(f.pulseFlow) > 0 && LeadingNumber(f.pulseDuration) > 0 &&
               LeadingNumber(f.pulseVolume) > 0) ||
             core::RoundHalfEven(LeadingNumber(f.pulseFlow)) > 32767 ||
             core::RoundHalfEven(LeadingNumber(f.pulseDuration)) > 2147483647.0 ||
             core::RoundHalfEven(LeadingNumber(f.pulseVolume)) > 2147483647.0) {
    // The upper bounds are those of the 16-bit flow and the 32-bit duration and volume that the
    // commit writes. They apply to the rounded number: 32767.4 passes as 32767, while 32767.5
    // rounds to 32768 and is refused.
    return OptionsRefusal{Field::Pulse, 0, "Pulse parameters must be > 0", ""};
  }
  for (int k = 1; k <= syringes(); ++k) {
    const double v = ucn::SyringeStepVolume(static_cast<std::int16_t>(k));
    // An unedited limit is rebuilt from its period, so that an edited one can still be compared
    // with it. A step volume of 0.02 and a period of 1000 give 0.02 ml/s; a period of 0 or less
    // gives 0.
    const std::int32_t periodMin = f.lowDefault[k] ? DefaultSpeedMin(k) : ucn::gSpeedMin[k];
    const std::int32_t periodMax = f.highDefault[k] ? ucn::gSpeedMaxDefault : ucn::gSpeedMax[k];
    const double low =
        f.lowChanged[k] ? LeadingNumber(f.low[k]) : (periodMin > 0 ? v * 1000 / periodMin : 0);
    const double high =
        f.highChanged[k] ? LeadingNumber(f.high[k]) : (periodMax > 0 ? v * 1000 / periodMax : 0);
    // Compared in single precision, as the floor is: a double 0.1 lies just below the float
    // nearest to 0.1 and would be refused at the limit itself.
    if (f.lowChanged[k] && (static_cast<float>(low) < FlowFloor(k) || low > high || low <= 0)) {
      return OptionsRefusal{
          Field::Low, k,
          "Flow rate lower limit must \rbe within [" +
              core::ShownNumber(FlowFloor(k), "##0.######") + "; " +
              core::ShownNumber(high, "##0.######") + "]",
          core::ShownNumber(ucn::gSpeedMin[k] > 0 ? v * 1000 / ucn::gSpeedMin[k] : 0.0, "##0.###")};
    }
    if (f.highChanged[k] &&
        (static_cast<float>(high) > FlowCeiling(k) || low > high || high <= 0)) {
      std::string shown =
          core::ShownNumber(ucn::gSpeedMax[k] > 0 ? v * 1000 / ucn::gSpeedMax[k] : 0.0, "##0.###");
      // Three decimals can round the stored flow up past the ceiling, and the stored flow can lie
      // above it already; the box then gets the ceiling.
      if (static_cast<float>(LeadingNumber(shown)) > FlowCeiling(k))
        shown = core::ShownNumber(FlowCeiling(k), "##0.###");
      return OptionsRefusal{Field::High, k,
                            "Flow rate higher limit must \rbe within [" +
                                core::ShownNumber(low, "##0.######") + "; " +
                                core::ShownNumber(FlowCeiling(k), "##0.######") + "]",
                            shown};
    }
  }
  return std::nullopt;
}

bool CommitOptions(const OptionsForm& f, bool ratioOpen) {
  const int m = model();
  ucn::gSelectedCuvette =
      static_cast<std::int16_t>(std::clamp(f.cuvette, 0, ucn::kCuvetteCount - 1));
  ucn::gUseQLXMixer = f.qlx ? -1 : 0;
  ucn::gKeepHSclosed = f.keepClosed ? -1 : 0;
  // While the ratio window is open, the delay lines, automatic modes and hard stop keep their
  // settings.
  if (ratioOpen) {
    ucn::gUseSynchroOut = f.useSynchroOut ? -1 : 0;
  } else {
    int dl1 = f.dl1, dl2 = f.dl2;
    if (m == 1 || m == 2 || m == 9 || m == 10) {
      dl1 = f.dl1 + 1;
      dl2 = ucn::gDelayLine2;
    } else if (m == 5) {
      dl1 = f.dl1 + 1;
      dl2 = f.dl2 + 1;
    }
    ucn::gDelayLine1 = static_cast<std::int16_t>(std::max(dl1, 0));
    ucn::gDelayLine2 = static_cast<std::int16_t>(std::max(dl2, 0));
    if (lockModel()) {
      if (LeadingNumber(f.delayVolume) > 0) {
        core::TypedSingles held;  // CheckOptions refused what it cannot hold
        ucn::gPulseDelayVolume = DelayVolume(f, held);
        ucn::gMixerVolumes.own[1][m] = ucn::gPulseDelayVolume;
      }
    }
    if (ucn::HasEjectionDelayLine(static_cast<std::int16_t>(m)) != 0 && ucn::gFreezeQuench != 0)
      ucn::gEjectionDelayLine = static_cast<std::int16_t>(std::clamp(f.edl + 1, 1, 5));
    ucn::gAutoAcceleration = f.autoAcceleration ? -1 : 0;
    ucn::gAutoPulse = f.autoPulse ? -1 : 0;
    ucn::gHardStop = f.hardStopAuto ? -1 : 0;
    ucn::gManualHardStop = f.hardStopManual ? -1 : 0;
  }
  if (!lockModel()) {
    // Kept to one decimal: 2.25 becomes 22.5, rounds to the even 22 and is stored as 2.2.
    ucn::gHardStopLead = static_cast<float>(core::RoundHalfEven(LeadingNumber(f.lead) * 10) / 10);
  }
  ucn::gOverheatingProtection = f.heatProtection ? -1 : 0;
  const bool pulse = lockModel();
  if (pulse) {
    ucn::gMaxFlowPulse = static_cast<std::int16_t>(whole(LeadingNumber(f.pulseFlow)));
    ucn::gPulseDuration = whole(LeadingNumber(f.pulseDuration));
    ucn::gPulseVolMax = whole(LeadingNumber(f.pulseVolume));
  }
  for (int k = 1; k <= syringes(); ++k) {
    const double v = ucn::SyringeStepVolume(static_cast<std::int16_t>(k));
    // An edited box wins over the default flag. The flow turns back into a period: a step volume
    // of 0.02 at 0.04 ml/s gives 20 / 0.04 = 500. With neither flag the stored period stays, but
    // still passes the range correction below.
    if (f.lowChanged[k]) {
      ucn::gSpeedMin[k] = whole(v * 1000 / LeadingNumber(f.low[k]));
    } else if (f.lowDefault[k]) {
      ucn::gSpeedMin[k] = DefaultSpeedMin(k);
    }
    if (f.highChanged[k]) {
      ucn::gSpeedMax[k] = whole(v * 1000 / LeadingNumber(f.high[k]));
    } else if (f.highDefault[k]) {
      ucn::gSpeedMax[k] = ucn::gSpeedMaxDefault;
    }
    // Limits outside what the motor can do are brought into its range (the defaults are the
    // ends of that range).
    if (!f.lowDefault[k] && FlowFloor(k) > 0 && ucn::gSpeedMin[k] > 0 &&
        v * 1000 / ucn::gSpeedMin[k] < FlowFloor(k))
      ucn::gSpeedMin[k] = whole(v * 1000 / FlowFloor(k));
    if (!f.highDefault[k] && FlowCeiling(k) > 0 && ucn::gSpeedMax[k] > 0 &&
        v * 1000 / ucn::gSpeedMax[k] > FlowCeiling(k))
      ucn::gSpeedMax[k] = whole(v * 1000 / FlowCeiling(k));
  }
  ucn::ApplySyringeTypes();
  return pulse;
}

}  // namespace programs
