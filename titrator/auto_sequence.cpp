/*
 * Turns the typed concentrations into titration lines, each of which moves the concentration by
 * the same step. The checks come first and touch neither the grid nor gAutoTitration. Once they
 * pass and the caller agrees, the lines are written, RefreshLineTimes works out their start times,
 * and gAutoTitration records the values used.
 */
#include "titrator/auto_sequence.h"

#include <cmath>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/typed_number.h"
#include "platform/msgbox.h"
#include "titrator/line_checks.h"
#include "titrator/titrator_files.h"
#include "titrator/titrator_program.h"
#include "titrator/titrator_state.h"

namespace titrator {

bool CreateSequence(TitratorGrid& grid, const AutoSequenceBoxes& boxes, SequenceFocus& focus,
                    const ucn::ShotController* shots, const std::function<bool()>& mayReplace) {
  focus = SequenceFocus::None;
  const auto refuse = [](const std::string& text) {
    platform::MsgBox(text);
    return false;
  };
  // Every number is kept in single precision: the boxes go through the narrowing typed singles
  // take before anything is checked, and one it cannot hold is refused, naming it.
  const bool sample = boxes.sampleMode;
  core::TypedSingles narrow;
  const auto single = [&narrow](const std::string& typed, std::string_view name) {
    return narrow(data::TypedBoxNumber(typed), name, typed);
  };
  const float V = single(boxes.voltotitr, "Volume to titrate");
  const float c = single(boxes.stepconc, "Concentration step");
  const float a = sample ? single(boxes.sampleiniconc, "Initial concentration")
                         : single(boxes.titconc, "Titrant concentration");
  const float f = sample ? single(boxes.Samplefconc, "Final concentration")
                         : single(boxes.titfconc, "Final concentration");
  // Read in sample mode too, because gAutoTitration stores it in both modes.
  const float titrant = single(boxes.titconc, "Titrant concentration");
  if (narrow.refused()) return refuse(narrow.refusal());
  if (V == 0) {
    focus = SequenceFocus::Volume;
    return refuse("Incorrect titration volume");
  }
  if (c == 0) {
    focus = SequenceFocus::Step;
    return refuse("Incorrect concentration step");
  }
  if (static_cast<float>(a - c) < f) return refuse("Final concentration is too high");
  const float nPrime = sample ? (a - f) / c : f / c;
  // Rounding absorbs the single-precision error of the division: 8 down to 2 by 0.2 gives 30
  // lines. The count stays a double through the range tests, so NaN or a huge value is refused
  // before the cast to int.
  const double n = core::RoundHalfEven(nPrime);
  if (!(n >= 1)) return refuse("Incorrect concentration values.");
  if (n > kLastLine) {
    return refuse("Impossible to create more than " + MsgNumber(kLastLine) + " steps.");
  }
  if (n < 10) return refuse("Impossible to create less than 10 steps.");
  const int lines = static_cast<int>(n);
  // A sample diluted to zero or below would need an infinite or a negative volume.
  if (sample && static_cast<float>(a - c * static_cast<float>(lines)) <= 0) {
    return refuse("Final concentration is too low");
  }
  if (mayReplace && !mayReplace()) return false;

  // With this flag set, TestLine takes column 2 for syringe B as well, so it must be set before
  // the times are refreshed.
  gSyr2As1 = core::kTrue;
  LayOutVolumeColumns(grid, true);
  for (int j = 1; j <= lines; ++j) {
    const float left = a - c * static_cast<float>(j);
    const float v = V * c / left * 1000.0f;
    const double rounded = core::RoundHalfEven(v);
    grid.at(j, 2) = std::isfinite(rounded) && std::fabs(rounded) < 2e9
                        ? std::to_string(static_cast<long long>(rounded))
                        : std::string();
    grid.at(j, 3) = "1";
  }
  for (int r = lines + 1; r < kGridRows; ++r) {
    for (int col = 2; col < grid.Cols; ++col) grid.at(r, col).clear();
  }
  SelectGridLine(grid, lines);
  // Needs the lines in place. A line error shown here does not change the result: the sequence
  // stays.
  RefreshLineTimes(grid, shots);

  AutoTitration& t = gAutoTitration;
  t.Defined = core::kTrue;
  t.ConcentrationStep = c;
  t.StepNumber = static_cast<std::int16_t>(lines);
  t.VolumeToTitrate = V;
  t.TitrantConcentration = titrant;
  if (sample) {
    t.Mode = 1;
    t.InitialConcentration = a;
    // The concentration reached by whole steps, not the typed one: 2.05 typed gives 30 steps and 2
    // here.
    t.FinalConcentration = a - c * static_cast<float>(lines);
  } else {
    t.Mode = 2;
    t.InitialConcentration = 0;
    t.FinalConcentration = c * static_cast<float>(lines);
  }
  return true;
}

}  // namespace titrator
