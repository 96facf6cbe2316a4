#pragma once
// The read-outs beside a phase program: the phase panel of the current cell, the total volume
// per syringe, the cuvette dead time, the ageing times in the delay lines during the current
// phase, and the main window's mixer, cuvette and delay-line captions. Pure functions of the
// program cells and the grid's geometry; the editors put the texts into their labels.

#include <array>
#include <cstdint>
#include <string>

#include "ucn/mixing_program.h"

namespace programs {

struct PhasePanel {
  std::string phase, volume, flow;
};
// Current cell (row, col) of a grid with `gridCols` columns (label column included).
PhasePanel PhasePanelTexts(const ucn::PhaseCells& cells, int row, int col, int gridCols);

// PanelVolTot(1..5) captions.
std::array<std::string, 6> TotalVolumeTexts(const ucn::PhaseCells& cells, int gridCols);

// pDeadTimeCuve of the phase editor: "x.x ms", empty without an active phase.
std::string CuvetteDeadTimeText(const ucn::PhaseCells& cells, int gridCols);

struct DelayLineTimes {
  std::string dl1, dl2, edl;
  bool dl2Kept = false;  // the caption of delay line 2 is left as it was
};
DelayLineTimes DelayLineTimeTexts(const ucn::PhaseCells& cells, int gridCols, int col);

struct MixerCaptions {
  std::string mixer, cuvette, dl1, dl2, edl;
};
// titratorMode: the cuvette label is emptied in titrator mode.
MixerCaptions MixerCaptionTexts(bool titratorMode);

}  // namespace programs
