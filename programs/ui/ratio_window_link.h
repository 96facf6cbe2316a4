#pragma once
// The ratio mixing window mix1 as the other program windows reach it.

#include <string>

namespace ucn {
class ShotController;
}

namespace programs {

// Refusal of a shot where the program has no syringe controller.
inline constexpr const char* kNoControllerMessage =
    "No syringe controller: the mixing sequence cannot be run.";

// A ratio program was read from a file: mix1 reloads or opens with it, over the controller given
// (null: none).
void ShowRatioWindowForFile(const std::string& title, ucn::ShotController* shots);
// Shot mode locks its editing controls.
void EnableRatioWindow(bool enabled);
// Ratio mode exists for the stopped-flow models other than 6 and not in titrator mode.
bool CheckAdvancedModeAllowed();
// The main window's Mixing Sequence command in advanced mode.
void OpenRatioWindow(ucn::ShotController* shots);
void CloseRatioWindow();
// The open ratio window's total volume per shot.
bool OpenRatioWindowVolume(double& totalVolume);

}  // namespace programs
