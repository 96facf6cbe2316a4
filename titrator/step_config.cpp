/*
 * Checks the step dialog's rows and flow rates and stores them in the shared titrator state.
 * ApplyStepConfiguration sets the rates first, then StoreTitratorSteps rounds them for each
 * syringe step and compares them with FlowRange. CurrentStepRows goes the other way, from stored
 * steps back to dialog texts.
 */
#include "titrator/step_config.h"

#include <cmath>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/typed_number.h"
#include "platform/msgbox.h"
#include "titrator/titrator_startup.h"
#include "titrator/titrator_state.h"
#include "ucn/catalogues.h"
#include "ucn/ucn_state.h"

namespace titrator {
namespace {

// The constant false lets a caller show the message and refuse in one return statement.
bool stepError(const std::string& text) {
  platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, "Step error");
  return false;
}

std::int32_t roundedRate(float rate) {
  const double r = core::RoundHalfEven(rate);
  // Written as a negated test so that NaN also gives 0 instead of reaching the cast.
  if (!(r > -2147483648.0 && r < 2147483647.0)) return 0;
  return static_cast<std::int32_t>(r);
}

}  // namespace

// The speed entries divide, so a larger entry means a slower flow: a step volume of 0.5 with an
// entry of 1000 gives 500. A bound stays 0 when its entry is not positive, and both do for a
// position out of range.
void FlowRange(int position, double& minimum, double& maximum) {
  minimum = maximum = 0;
  if (position < 1 || position > ucn::kMaxPositions) return;
  const double s = ucn::SyringeStepVolume(static_cast<std::int16_t>(position));
  const auto p = static_cast<std::size_t>(position);
  if (ucn::gSpeedMin[p] > 0) minimum = s / ucn::gSpeedMin[p] * 1e6;
  if (ucn::gSpeedMax[p] > 0) maximum = s / ucn::gSpeedMax[p] * 1e6;
}

bool StoreTitratorSteps(const StepRows& rows) {
  TitratorSteps& s = gTitratorSteps;
  s.StepAction.fill(kNone);
  s.StepParam.fill(0);
  s.ActionUsed.fill(core::kFalse);
  // Stays 0 until every row has passed, so a refusal leaves no step counted even though earlier
  // rows are already stored.
  s.StepCount = 0;
  int count = kMaxSteps;
  for (int k = 1; k <= kMaxSteps; ++k) {
    const StepRow& row = rows[static_cast<std::size_t>(k - 1)];
    const int a = row.action;
    if (a < 0 || a > kNone) return stepError("error  5 : Invalid procedure call or argument");
    const auto i = static_cast<std::size_t>(k - 1);
    s.StepAction[i] = static_cast<std::uint8_t>(a);
    s.ActionUsed[static_cast<std::size_t>(a)] = core::kTrue;
    if (a == kNone) {
      // The first empty action ends the list: with kNone in row 3 the count is 2, and later rows
      // are not looked at.
      count = k - 1;
      break;
    }
    if (a <= kPushB) {
      const bool pull = a == kPullA || a == kPullB;
      s.StepParam[i] = roundedRate(pull ? gPullFlowRate : gPushFlowRate);
      // Relies on the order of the action codes: those of syringe A go up to kPushA, those of B
      // follow up to kPushB.
      const int position = a <= kPushA ? gSyringeA : gSyringeB;
      double lo = 0, hi = 0;
      FlowRange(position, lo, hi);
      // The rounded rate is what gets checked, since that is the value stored.
      if (s.StepParam[i] < lo || s.StepParam[i] > hi) {
        return stepError("Step" + MsgNumber(k) + " flow rate must be within [ " +
                         core::ShownNumber(lo, "0.0##") + " ul/s, " +
                         core::ShownNumber(hi, "0.0##") + " \xB5l/s] !");
      }
    } else if (a == kWait || a == kMeasure) {
      // A number beyond the range of a double is none: it overflows, never reads 0.
      const double d = core::RoundHalfEven(data::TypedBoxNumber(row.minutes) * 60 +
                                           data::TypedBoxNumber(row.seconds));
      if (!(d > -2147483649.0 && d < 2147483648.0)) return stepError("error  6 : Overflow");
      // Tested after rounding: 1 min 30 s is stored as 90, while 0.5 s rounds to 0 and is refused.
      if (d < 1) return stepError("Step" + MsgNumber(k) + " duration must be >= 1s, ");
      s.StepParam[i] = static_cast<std::int32_t>(d);
    }
  }
  s.StepCount = static_cast<std::int16_t>(count);
  if (count > 0) return true;
  return stepError("No step defined !");
}

bool ApplyStepConfiguration(const std::string& pushFlow, const std::string& pullFlow,
                            const StepRows& rows) {
  bool close = false;
  const double push = SafeVal(pushFlow), pull = SafeVal(pullFlow);
  // The rates are kept in single precision (per litre): one it cannot hold is refused.
  core::TypedSingles narrow;
  // From ml/s to µl/s, the unit of FlowRange: 0.05 becomes 50.
  const float pushRate = narrow(push * 1000, "Push flow rate", pushFlow);
  const float pullRate = narrow(pull * 1000, "Pull Flow rate", pullFlow);
  if (pull == 0 || push == 0) {
    platform::MsgBox("Incorrect flow rate.");
  } else if (narrow.refused()) {
    platform::MsgBox(narrow.refusal());
  } else {
    // Both rates are replaced together, and before the steps are stored, because
    // StoreTitratorSteps reads them from these globals.
    gPushFlowRate = pushRate;
    gPullFlowRate = pullRate;
    close = StoreTitratorSteps(rows);
  }
  SaveTitratorSettings();
  return close;
}

StepRows CurrentStepRows(const StepRows& previous) {
  // Starting from the previous rows keeps the time texts of rows that are neither a wait nor a
  // measurement.
  StepRows rows = previous;
  for (int i = 0; i < kMaxSteps; ++i) {
    const auto k = static_cast<std::size_t>(i);
    rows[k].action = gTitratorSteps.StepAction[k];
    if (rows[k].action == kWait || rows[k].action == kMeasure) {
      // A stored 90 s shows as 1 minute and 30 seconds.
      rows[k].minutes = std::to_string(gTitratorSteps.StepParam[k] / 60);
      rows[k].seconds = std::to_string(gTitratorSteps.StepParam[k] % 60);
    }
  }
  return rows;
}

}  // namespace titrator
