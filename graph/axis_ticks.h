#pragma once
// Rounded major tick steps for an axis range, and the texts of the axis limit boxes.
//
// Axis limits are never rounded: an axis shows exactly the range it is given. Only the spacing
// of its major ticks is picked here, as 1, 2, 3 or 5 times a power of ten giving 5 to 11 ticks.

#include <string>
#include <string_view>

namespace graph {

// Step for the range min..max. A range narrower than 1e-300 (empty, reversed or vanishing) is
// widened in place to min - 1 .. min + 1 with a step of 0.2. The logarithmic flag does not
// change the step. Returns 0, leaving the limits as they were, when the arithmetic fails
// (infinite or NaN limits, or a span that overflows).
double ComputeAxisTicks(double& max, double& min, bool logAxis);

// The step a linear axis from lower to upper shows its ticks at, on whole multiples of it, for
// the major tick interval set on it: the interval, multiplied so that the axis never draws more
// than 200 ticks, or the tick rule's own step for the range where the interval would leave fewer
// than two multiples inside it (a range narrowed without a new step) or is no step at all.
double ShownTickStep(double lower, double upper, double interval);

// value rounded (halves to even) to the fewest decimals, 0 to 99 (else 100), that hold `step`
// to within 1e-10.
double RoundToStepDecimals(double value, double step);

// value rounded to `decimals` places, halves to the even neighbour.
double RoundToDecimals(double value, int decimals);

// Text of an axis limit: 4 significant digits, magnitudes below 1e-40 written "0".
std::string AxisLimitText(double value);

// A limit box's number: the leading number of the text, "." or "," as decimal mark, 0 when none.
double AxisLimitValue(std::string_view text);

// Text of a limit moved up (direction != 0) or down (direction 0) by one increment. A move too
// small to show in 4 significant digits and 3 decimals is replaced by 0.001, 0.01, 0.1 ... so
// that the limit always moves.
std::string StepLimitText(int direction, double value, double increment);

// Characters a limit box accepts as typed: digits, "." or ",", "-", "e" and Backspace. Enter (13)
// is handled by the caller before this test.
bool IsAxisLimitKey(int keyAscii);

}  // namespace graph
