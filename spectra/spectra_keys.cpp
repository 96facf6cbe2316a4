/*
 * Maps key codes to commands with a switch, and to moves of a small state with a transition table.
 * The two are independent: U and H have a meaning in both.
 */
#include "spectra/spectra_keys.h"

#include <array>

namespace spectra {

namespace {

struct HiddenStep {
  int key;
  std::int16_t from;
  std::int16_t to;
};

constexpr std::array<HiddenStep, 6> kHiddenSteps{{
    {'P', 0, 1},
    {'U', 1, 2},
    {'L', 2, 3},
    {'K', 3, 2},
    {'J', 2, 1},
    {'H', 1, 0},
}};

}  // namespace

SpectraKeyCommand CtrlKeyCommand(int keyCode) {
  switch (keyCode) {
    case 'R':
      return SpectraKeyCommand::Run;
    case 'S':
      return SpectraKeyCommand::Stop;
    case 'D':
      return SpectraKeyCommand::DisplayAll;
    case 'A':
      return SpectraKeyCommand::Average;
    case 'E':
      return SpectraKeyCommand::Redraw;
    case 'O':
    case 'I':
      return SpectraKeyCommand::ShowHideBlank;
    case 'U':
      return SpectraKeyCommand::UseAsBlank;
    case 'G':
      return SpectraKeyCommand::GetBlankFile;
    case 'V':
      return SpectraKeyCommand::SaveBlankAs;
    case 'H':
      return SpectraKeyCommand::ShowHideBaseLine;
    default:
      return SpectraKeyCommand::None;
  }
}

// The caller owns the state. U in state 1 moves it to 2; U in state 0 leaves it at 0 and still
// returns true. The break ends the search after a move, so one press makes one step.
bool StepHiddenKeyState(std::int16_t& state, int keyCode) {
  bool known = false;
  for (const HiddenStep& step : kHiddenSteps) {
    if (step.key != keyCode) continue;
    known = true;
    if (state == step.from) {
      state = step.to;
      break;
    }
  }
  return known;
}

}  // namespace spectra
