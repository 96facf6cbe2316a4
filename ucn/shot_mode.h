#pragma once
// Shot mode: entered when a program is loaded for firing, left with the shot control's End.

#include <cstdint>
#include <string>

#include "ucn/mixing_program.h"

namespace ucn {

class ShotController;

// Shot mode on the controller given.
void EnterShotMode(ShotController& shots);
// Stops a running shot first (the wait ends when the shot has stopped, the link is down or at a
// deadline), then asks the controller to leave automatic mode; always returns.
void LeaveShotMode(ShotController& shots);
// The mixing windows of the controller given locked (false) or usable again.
void EnableMixingForms(ShotController& shots, bool enabled);

// The description texts of the phase program open in an editor of rows x cols cells (grid
// counts, header included); quench-flow mixers have none.
void BuildShotDescription(const PhaseCells& cells, std::int16_t gridRows, std::int16_t gridCols);
std::string FormatCell4(const std::string& cell);
void CommaToDot(std::string& text);

}  // namespace ucn
