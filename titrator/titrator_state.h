#pragma once
// Module-level state of the titrator and the temperature control.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "titrator/auto_sequence.h"
#include "titrator/titration_sequence.h"
#include "titrator/titrator_grid.h"
#include "titrator/titrator_program.h"

namespace titrator {

// --- Titrator program -------------------------------------------------------------------------
inline TitratorSteps gTitratorSteps;
inline AutoTitration gAutoTitration;
inline TitratorGrid gTitratorGrid;           // Grid1 of the lines editor
inline std::int16_t gTitratorLineCount = 0;  // valid lines the last complete check found
inline std::int16_t gSyringeA = 1;
inline std::int16_t gSyringeB = 2;
inline std::int16_t gSyr2As1 = -1;  // one volume column: syringe B moves syringe A's volume
// The automatic sequence frame's boxes, kept between its openings.
inline AutoSequenceBoxes gAutoSequenceBoxes;
inline std::array<std::string, 4> gActionNames{"Syr. 1 pull  ", "Syr. 1 push  ", "Syr. 2 pull  ",
                                               "Syr. 2 push  "};

// --- Windows ----------------------------------------------------------------------------------
inline std::int16_t gTitratorFormLoaded = 0;  // the lines editor is loaded (flag)
inline std::string gTitratorCaption = "Titrator - *.*";
// The folder of the last temperature sequence (.tpr) chosen in a Save As or Load dialog.
inline std::string gSequenceFolder;
inline std::int16_t gTitratorRunOpen = 0;  // the titrator run window is open (flag)
// The kinetics run that recorded a titration ended before its last point while the titrator had
// fired lines: the sample is no longer at line 1 (flag). A titration started again from line 1
// clears it.
inline std::int16_t gTitrationCut = 0;
inline float gPeltierTemperature = 0;  // °C, the last reading of the Peltier probe

// --- Peltier temperature controller -----------------------------------------------------------
// Volts per °C and volts at 0 °C of V = slope x T + offset; both 0 until ResetPeltier has run.
inline float gPeltierSlope = 0;
inline float gPeltierOffset = 0;
inline float gPeltierSetPoint = 20;  // the current set-point, °C

// --- Titrator mode ----------------------------------------------------------------------------
// The syringe controller works as a titrator ([Titrator] UseTitrator of fxucn.ini) (flag).
inline std::int16_t gTitratorMode = 0;
// [Titrator] PushFlowRate and PullFlowRate, µl/s.
inline float gPushFlowRate = 100;
inline float gPullFlowRate = 100;

// Puts every value above back to its start-of-process value (tests).
void ResetTitratorState();

}  // namespace titrator
