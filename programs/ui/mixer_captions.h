#pragma once

namespace programs {

// Captions the main window's mixer model, cuvette and delay-line labels from the current mixer.
void ShowMixerCaptions();

}  // namespace programs
