#pragma once
// The main window's Mixing Sequence button as titrator mode labels it.

namespace titrator {

// "Titrator" in titrator mode, else "Mixing Sequence".
void ShowSequenceButtonCaption();

}  // namespace titrator
