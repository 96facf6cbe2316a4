#pragma once
// The simulated bench (fxqtr200 --sim-bench): the instrument simulators run inside the program
// on threads of their own, each serial one on a pseudo-terminal that the program's own driver
// opens as its COM port; the syringe controller's synchro line triggers the simulated board.
// The potentiostat simulator serves 127.0.0.1 on free ports, which the potentiostat library is
// pointed at, with synthetic firmware in a private folder. The simulated board carries the
// ZEL-450/200 optics (reference switches, DEK sets, detectors that follow a spectrum) and the
// Peltier controller, whose thermal model takes the set-point from the output the installed
// devices carry it on and feeds the temperature inputs.

#include <string>
#include <vector>

namespace app {

inline constexpr const char* kSimBenchOption = "--sim-bench";
// With the bench: the syringe controller works as a titrator for this session.
inline constexpr const char* kSimTitratorOption = "--sim-titrator";
// With the bench: the QTR-200 conductimeter installed for this session (it takes the kinetics
// window over), its address 127.0.0.1 and the bench's technique files in the settings folder.
inline constexpr const char* kSimBenchQtr200Option = "--sim-qtr200";
// With or without --sim-bench: the J-810 simulated on the spectrometer's port, not the ZEL-250.
inline constexpr const char* kSimBenchJ810Option = "--sim-bench-j810";

// True for the bench's own options (the ones above and --sim-bench-j810), which name no file.
bool IsSimBenchOption(const std::string& argument);
// True when the arguments ask for the bench.
bool SimBenchRequested(const std::vector<std::string>& arguments);
bool SimBenchQtr200Requested(const std::vector<std::string>& arguments);
// The instruments on the simulated board (the ZEL-450/200 optics with its DEK sets, the Peltier
// controller), and the diode array's boot files in `startFolder`, the folder the program starts
// in (a file already there is kept). Called before start-up, which asks the board for its
// detectors. False, with the reason in `why`, when a boot file cannot be written; the rest of the
// bench is in place all the same.
bool PrepareSimBench(const std::string& startFolder, std::string* why = nullptr);
// Starts the simulators and points their COM ports at them (the controller's port is
// [UcnPort] Number); places the board's instruments unless PrepareSimBench did. Ends with the
// application. False when a simulator cannot start. Called after the settings are read and
// before the potentiostat library is first used.
bool StartSimBench(bool qtr200 = false);
void StopSimBench();
// The serial spectrometer's simulator, when the arguments ask for the bench: the ZEL-250, or the
// J-810 with --sim-bench-j810 (which asks for it alone too). Started before the settings are
// read; RouteSpectrometerBench then points the spectrometer's "COM Number" at it. StopSimBench
// ends it.
void StartSpectrometerBench(const std::vector<std::string>& arguments);
void RouteSpectrometerBench(int comNumber);
// Lets the bench's Peltier controller follow its set-point for that many seconds (its timer
// does so on the real clock). Its temperature in °C, or NaN without a bench.
void StepSimBenchPeltier(double seconds);
double SimBenchPeltierTemperature();
// Turns the titrator mode on for the session when the arguments ask for it and the mixer
// allows it (the settings file is left as it is).
void StartBenchTitratorMode(const std::vector<std::string>& arguments);

}  // namespace app
