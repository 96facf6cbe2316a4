#pragma once
// The simulated bench (fxqtr200 --sim-bench): the instrument simulators run inside the program
// on threads of their own, each serial one on a pseudo-terminal that the program's own driver
// opens as its COM port; the syringe controller's synchro line triggers the simulated board.

#include <string>
#include <vector>

namespace app {

inline constexpr const char* kSimBenchOption = "--sim-bench";
// With the bench: the syringe controller works as a titrator for this session.
inline constexpr const char* kSimTitratorOption = "--sim-titrator";

// True when the arguments ask for the bench.
bool SimBenchRequested(const std::vector<std::string>& arguments);
// Starts the simulators and points their COM ports at them (the controller's port is
// [UcnPort] Number). Ends with the application. False when a simulator cannot start.
bool StartSimBench();
void StopSimBench();
// Turns the titrator mode on for the session when the arguments ask for it and the mixer
// allows it (the settings file is left as it is).
void StartBenchTitratorMode(const std::vector<std::string>& arguments);

}  // namespace app
