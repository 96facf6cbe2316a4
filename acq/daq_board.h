#pragma once
// The layer between the acquisition windows and the data-acquisition board.

namespace acq {

// Starts the board: test, single-point inputs, analog outputs and digital port for the
// installed spectrometer. Called at start-up and after the device installation.
void InitDAQBoard();

}  // namespace acq
