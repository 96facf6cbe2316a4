#pragma once
// The automatic titration sequence: from the concentrations at the start and the end, the step
// and the titrated volume, one line per step with the volume that changes the concentration by
// one step (push it in with syringe A, pull it out with syringe B).

#include <functional>
#include <string>

#include "titrator/titrator_grid.h"

namespace ucn {
class ShotController;
}

namespace titrator {

// The texts of the frame's boxes and its mode option (kept in gAutoSequenceBoxes).
struct AutoSequenceBoxes {
  bool sampleMode = true;  // Optionsamp, else Optiontit
  std::string sampleiniconc = "8";
  std::string Samplefconc = "2";
  std::string titiniconc = "0";
  std::string titfconc = "6";
  std::string titconc = "8";
  std::string stepconc = "0.2";
  std::string voltotitr = "2";
};

// The box a refusal gives the focus to.
enum class SequenceFocus { None, Volume, Step };

// createseq.Click: refuses with a message (focus set for the first two), or writes the lines
// into the grid in the one-column layout and defines gAutoTitration. The program is not marked
// modified. The start times follow, the lines checked against the contents the controller
// reported (null: none). `mayReplace`, when given, is asked once the boxes passed their checks,
// before the lines are replaced: false keeps them, and the result is false.
bool CreateSequence(TitratorGrid& grid, const AutoSequenceBoxes& boxes, SequenceFocus& focus,
                    const ucn::ShotController* shots, const std::function<bool()>& mayReplace = {});

}  // namespace titrator
