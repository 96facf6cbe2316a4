#pragma once
// Steps that the README's recipes share, as a user takes them: each acts only through the
// program's menus, buttons and boxes, and throws WalkStopped when a step cannot be done.

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench_walk.h"
#include "data/trace_file.h"
#include "walker.h"

namespace walk {

// A control by its object name, or by its caption; within the window named `window` if given.
Find Named(const char* name, const char* window = "");
Find Captioned(const char* caption, const char* window = "");

// A file of the fixtures put into the folder under `name`.
std::function<void(const std::string&)> Fixture(const char* fixture, std::string name);

// Option > Install > Device...: the boxes ticked, then OK.
// With `waitClose` false the walk goes on while the installation's OK still runs (it opens
// the configuration of an instrument that has one).
void Install(User& u, const std::vector<const char*>& boxes, bool waitClose = true);

// The ZEL-450 installed (with `others`): its advanced configuration measures the motor speed and
// shows the DEK-450 on set 1 and the DEK-250 on set 2; its OK closes it.
void InstallZel450(User& u, const std::vector<const char*>& others = {});

// The row of a table whose header reads `header`, or -1.
int RowOf(User& u, const Find& table, const QString& header);

// The points of a two-column text file: x and y.
std::vector<std::pair<double, double>> ReadPoints(const std::string& path);

// Saves the active graph window's traces by its File menu's `item`, under a name in the folder
// the program started in, and reads the file back.
data::TraceData SaveActiveTrace(const BenchWalk& w, User& u, const std::string& name,
                                const char* item = "Save As...");

// The X of the highest point.
double PeakAt(const data::TraceData& t);

// Syringes brings the controller on line (the jog window opened and closed again); Mixing
// Sequence opens the program editor, where a phase of 200 ms, 50 µl on syringes 1 and 2 and
// Synchro 1 turned On by a double click is typed; Shots > Multiple (or the editor's button
// `load`, Shots > Single) loads it for shots.
void LoadShotProgram(User& u, const char* load = "bMultipleShots");

// Run in the shot control: "Running", then "Ready".
void FireShot(User& u);

// Runs a spectrum in the spectra window and waits for its end.
void RunSpectrum(User& u);

// Device > Transient Recorder with the QTR-200 installed: its connection panel reads
// "Connection OK" and "Channel Ready"; its OK opens the kinetics window.
void ConnectQtr200(User& u);

// Every button shown under the control `area` (a toolbar, a frame) shows its whole caption: it is
// at least as wide as its caption needs.
void ExpectWholeCaptions(User& u, const Find& area);

// Device > Transient Recorder opens the kinetics window; its Acquisition Setup has the boxes of
// `ticked` (by name) ticked, those of `cleared` cleared, then OK.
void SetUpKinetics(User& u, const std::vector<const char*>& ticked,
                   const std::vector<const char*>& cleared = {});

}  // namespace walk
