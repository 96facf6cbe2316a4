#pragma once
// The keys of the Acquire Spectra window that do not depend on its widgets: the Ctrl + letter
// commands and the hidden key sequence that shows the raw pulse display.

#include <cstdint>

namespace spectra {

enum class SpectraKeyCommand {
  None,
  Run,
  Stop,
  DisplayAll,
  Average,
  Redraw,
  ShowHideBlank,
  UseAsBlank,
  GetBlankFile,
  SaveBlankAs,
  ShowHideBaseLine,
};

// The command of Ctrl + the letter (key code, upper case); None for any other key.
SpectraKeyCommand CtrlKeyCommand(int keyCode);

// The hidden sequence: P, U and L step the state 0 -> 1 -> 2 -> 3, K, J and H step it back
// 3 -> 2 -> 1 -> 0, each only from the state it belongs to. True when the key is one of the six
// letters (whether or not it moved the state).
bool StepHiddenKeyState(std::int16_t& state, int keyCode);

}  // namespace spectra
