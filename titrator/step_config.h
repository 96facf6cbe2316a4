#pragma once
// The steps configuration: what every titration shot does, checked against the syringes'
// flow limits and stored in the steps, with the push and pull flow rates.

#include <array>
#include <cstdint>
#include <string>

#include "titrator/titrator_program.h"

namespace titrator {

// One row of the dialog: its action code (list index) and its minute and second boxes.
struct StepRow {
  int action = kNone;
  std::string minutes;
  std::string seconds;
};
using StepRows = std::array<StepRow, kMaxSteps>;

// Checks the rows and stores them in gTitratorSteps; false after a message ("Step error").
bool StoreTitratorSteps(const StepRows& rows);
// The dialog's OK: the flow rates (ml/s texts), then the steps; the [Titrator] settings are
// written in every case. True when the dialog may close.
bool ApplyStepConfiguration(const std::string& pushFlow, const std::string& pullFlow,
                            const StepRows& rows);
// The rows that show the current steps (minutes and seconds of waits and measurements).
StepRows CurrentStepRows(const StepRows& previous);
// The flow range in µl/s of the syringe at a position.
void FlowRange(int position, double& minimum, double& maximum);

}  // namespace titrator
