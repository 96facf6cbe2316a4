#pragma once
// The stopped-flow options as the options dialog edits them: what its controls hold, the checks
// of OK (all made before anything is stored) and the commit to the controller settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace programs {

// Flow limits of syringe k in ml/s: the lowest the motor can step and the highest the default
// shortest period allows.
float FlowFloor(int k);
float FlowCeiling(int k);
// The default longest microstep period of syringe k: 6553 us, ten times more on a motor with
// divider 1.
std::int32_t DefaultSpeedMin(int k);

// The dialog's controls at OK. List indexes are -1 without a selection.
struct OptionsForm {
  int cuvette = -1;
  bool qlx = false, keepClosed = false, useSynchroOut = false;
  int dl1 = -1, dl2 = -1, edl = -1;
  std::string delayVolume;  // models 13 and 14
  bool autoAcceleration = true, autoPulse = false, hardStopAuto = false, hardStopManual = false;
  std::string lead;
  bool heatProtection = false;
  std::string pulseFlow, pulseDuration, pulseVolume;
  std::array<std::string, 6> low, high;
  std::array<bool, 6> lowChanged{}, highChanged{};
  // Default filled the box and it was not edited since: OK stores the default period itself,
  // not the period of the rounded flow the box shows.
  std::array<bool, 6> lowDefault{}, highDefault{};
};

struct OptionsRefusal {
  // Typed: a box whose number single precision cannot hold, which keeps its text.
  enum class Field { Lead, Pulse, Low, High, Typed } field;
  int k = 0;
  std::string text;
  std::string shown;  // the text the refused box gets back
};

// The first check that fails, or nothing. ratioOpen: the ratio window is open.
std::optional<OptionsRefusal> CheckOptions(const OptionsForm& form, bool ratioOpen);
// Stores a checked form in the settings; true when the pulse keys are to be written.
bool CommitOptions(const OptionsForm& form, bool ratioOpen);

}  // namespace programs
