#pragma once
// Checks of the titration lines and their start times: one shot of a line is simulated through
// the steps (its length and how far it moves each syringe), the next line's start time follows,
// and the volumes are compared with the syringe contents that the controller handed to the
// checks last reported (null: none; nothing is known of the syringes then).

#include <cstdint>

#include "titrator/titrator_grid.h"

namespace ucn {
class ShotController;
}

namespace titrator {

// TestLine results.
inline constexpr std::uint8_t kLineValid = 0;
inline constexpr std::uint8_t kLineEmpty = 1;  // empty or outside the grid
inline constexpr std::uint8_t kLineWrong = 2;  // a message has been shown
// TestVol results.
inline constexpr std::uint8_t kVolFits = 0;
inline constexpr std::uint8_t kVolTooLittle = 3;  // not enough to push
inline constexpr std::uint8_t kVolNoRoom = 4;     // not enough free room to pull

// The refusal of a check of the syringe contents over no controller.
inline constexpr const char* kNoControllerContentsText =
    "No syringe controller: the syringe volumes cannot be checked !";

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

// Checks line i and writes the start time of line i + 1; net changes in µl of one shot. The
// contents are checked only while the controller is on line.
std::uint8_t TestLine(TitratorGrid& grid, int i, double& netA, double& netB,
                      const ucn::ShotController* shots);
// Whether a change of content of v µl fits the syringe at position p now; over no controller
// only no change fits.
std::uint8_t TestVol(double v, int p, const ucn::ShotController* shots);
// All lines of syringe k (1 = A, 2 = B) against its reported position; messages titled with
// the editor's caption. Over no controller: refused with kNoControllerContentsText.
bool CheckSyringeRange(const TitratorGrid& grid, int k, const ucn::ShotController* shots);
// The titration from line 1: truncated at the first line that is not valid; sets
// gTitratorLineCount. Over no controller: refused with kNoControllerContentsText.
bool CheckTitratorLines(TitratorGrid& grid, const ucn::ShotController* shots);
// Recomputes the start times and blanks those after the last valid line's successor.
void RefreshLineTimes(TitratorGrid& grid, const ucn::ShotController* shots);

}  // namespace titrator
