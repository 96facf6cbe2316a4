#pragma once
// Checks of the titration lines and their start times: one shot of a line is simulated through
// the steps (its length and how far it moves each syringe), the next line's start time follows,
// and the volumes are compared with the syringe contents the controller last reported.

#include <cstdint>

#include "titrator/titrator_grid.h"

namespace titrator {

// TestLine results.
inline constexpr std::uint8_t kLineValid = 0;
inline constexpr std::uint8_t kLineEmpty = 1;  // empty or outside the grid
inline constexpr std::uint8_t kLineWrong = 2;  // a message has been shown
// TestVol results.
inline constexpr std::uint8_t kVolFits = 0;
inline constexpr std::uint8_t kVolTooLittle = 3;  // not enough to push
inline constexpr std::uint8_t kVolNoRoom = 4;     // not enough free room to pull

// The length of one shot of a line and how it moves the syringes, from the steps.
struct ShotTiming {
  double T = 0;  // shot time, s
  double P = 0;  // pumping time, s
  double M = 0;  // measurement time, s
  double balanceA = 0, balanceB = 0;
  double highA = 0, lowA = 0, highB = 0, lowB = 0;
  std::int32_t period = 1;  // D: whole seconds, at least 1
};
ShotTiming SimulateShot(double vA, double vB);

// Checks line i and writes the start time of line i + 1; net changes in µl of one shot.
std::uint8_t TestLine(TitratorGrid& grid, int i, double& netA, double& netB);
// Whether a change of content of v µl fits the syringe at position p now.
std::uint8_t TestVol(double v, int p);
// All lines of syringe k (1 = A, 2 = B) against its reported position; messages titled with
// the editor's caption.
bool CheckSyringeRange(const TitratorGrid& grid, int k);
// The titration from line 1: truncated at the first line that is not valid; sets
// gTitratorLineCount.
bool CheckTitratorLines(TitratorGrid& grid);
// Recomputes the start times and blanks those after the last valid line's successor.
void RefreshLineTimes(TitratorGrid& grid);

}  // namespace titrator
