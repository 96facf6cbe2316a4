// Every command of every window the program opens, walked from a fresh folder as a user takes
// it (command_walk.h): the main window alone, analysis windows over a trace, a 3-D data set and
// a huge trace, each acquisition window, the Peltier window, the editors and the conductimetry
// window.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bench_walk.h"
#include "command_walk.h"
#include "loaded_traces.h"
#include "recipe_steps.h"

namespace walk {
namespace {

// The window a file named on the command line opens in.
void AnalysisWindow(User& u, const std::string& = {}) {
  u.waitForControl(Named("Graph1"), Wait::Instrument);
}

// A trace of more than 8000 points, which stays in its file.
void HugeTrace(const std::string& folder) {
  std::vector<double> x, y;
  for (int i = 0; i < 9000; ++i) {
    x.push_back(i * 1e-3);
    y.push_back(i < 3000 ? 0.1 : 0.1 + 3.0 * (1 - std::exp(-25 * (i - 3000) * 1e-3)));
  }
  fxtest::WriteBinaryTrace(folder + "/huge.fxw", x, y, 1e-3f);
}

// Device > the item, once `install` installed the devices: the window walked opens.
std::function<void(User&, const std::string&)> Device(std::function<void(User&)> install,
                                                       const char* item, const char* control,
                                                       const char* window) {
  return [install, item, control, window](User& u, const std::string&) {
    install(u);
    u.menu({"&Device", item});
    u.waitForControl(Named(control, window), Wait::Instrument);
  };
}
// ... installed by ticking their boxes.
std::function<void(User&, const std::string&)> Device(std::vector<const char*> devices,
                                                       const char* item, const char* control,
                                                       const char* window) {
  return Device([devices](User& u) { Install(u, devices); }, item, control, window);
}

// The sequence button of the stopped-flow panel: its editor (the titrator's in titrator mode)
// opens.
void SequenceEditor(User& u, const char* window) {
  Install(u, {"External device", "Use stopped flow"});
  u.click(Named("bsequence"));
  u.waitForControl(Named("Grid1", window));
}

// The main window with no other window open, the bench's devices installed: its Device menu,
// the stopped-flow toolbar and the spectrometer's settings are offered.
const WindowKind kMainAlone{{},
                            {},
                            [](User& u, const std::string&) {
                              InstallZel450(u, {"Use stopped flow",
                                                "Peltier temperature controller"});
                            },
                            "startMDI"};
const WindowKind kAnalysisTrace{{"t.fxw"}, Fixture("kinetic_step.fxw", "t.fxw"), AnalysisWindow,
                                "Graph1"};
// A 3-D data set, loaded as a user loads one: File > Load data file, "3D file", its name.
const WindowKind kAnalysisDataSet{{},
                                  Fixture("set_3x4.fx3a", "s.fx3a"),
                                  [](User& u, const std::string& folder) {
                                    u.menu({"&File", "&Load data file"});
                                    u.waitForControl(Named("OK", "LoadFile"));
                                    u.tick(Named("Opt_3d", "LoadFile"));
                                    u.type(Named("FilesNames", "LoadFile"),
                                           QString::fromStdString(folder + "/s.fx3a"));
                                    u.click(Named("OK", "LoadFile"));
                                    AnalysisWindow(u);
                                  },
                                  "Graph1"};
const WindowKind kAnalysisHugeTrace{{"huge.fxw"}, HugeTrace, AnalysisWindow, "Graph1"};
const WindowKind kKinetics{
    {}, {}, Device({"External device"}, "&Transient Recorder (kinetics)", "brun", "Graph3"), "Graph3"};
const WindowKind kZel250Spectra{
    {}, {}, Device({"ZEL-250"}, "Scanning spectrometer (ZEL-250)", "gRun", "GraphSP"), "GraphSP"};
const WindowKind kZel450Spectra{{},
                                {},
                                Device([](User& u) { InstallZel450(u); },
                                       "Scanning spectrometer (ZEL-450)", "gRun", "GraphSP"),
                                "GraphSP"};
const WindowKind kDiodeArray{{},
                             {},
                             [](User& u, const std::string&) {
                               Install(u, {"ORVEX diode array"}, false);
                               u.click(Named("OK", "ConfigDAD"));
                               u.waitFor([] { return !Locate(Find::Named("InstallDevice")); },
                                         "the installation to close");
                               u.menu({"&Device", "&Diode Array Spectrometer"});
                               u.waitForControl(Named("brun", "GraphDAD"), Wait::Instrument);
                               // Its 2-D view: the 3-D view's first drawing on a virtual
                               // display's software OpenGL holds the program for a minute.
                               u.click(Named("CommandD", "GraphDAD"));
                               u.waitForControl(Named("Framedark", "GraphDAD"));
                             },
                             "GraphDAD"};
const WindowKind kChart{{}, {}, Device({"External device"}, "&Chart Recorder", "brun", "Graph5"), "Graph5"};
const WindowKind kScanKinetic{
    {},
    {},
    Device([](User& u) { InstallZel450(u, {"Use stopped flow"}); }, "&Global Mode", "Graphgk", ""),
    "Graphgk"};
const WindowKind kPeltier{{},
                          {},
                          Device({"External device", "Peltier temperature controller"},
                                 "&Peltier temperature controller", "tref", "TempReg"),
                          "TempReg"};
const WindowKind kTitrator{{"--sim-titrator"},
                           {},
                           [](User& u, const std::string&) { SequenceEditor(u, "Titrator"); },
                           "Titrator"};
const WindowKind kProgramEditor{{},
                                {},
                                [](User& u, const std::string&) { SequenceEditor(u, "Prgstd"); },
                                "Prgstd"};
const WindowKind kFormulaEditor{{"t.fxw"},
                                Fixture("kinetic_step.fxw", "t.fxw"),
                                [](User& u, const std::string&) {
                                  AnalysisWindow(u);
                                  u.menu({"&Tools", "Sim&plex"});
                                  u.click(Named("bEdit", "splx"));
                                  u.waitForControl(Named("bClose", "EditSplx"));
                                },
                                "EditSplx"};
const WindowKind kConductimetry{
    {"--sim-qtr200"}, {}, [](User& u, const std::string&) { ConnectQtr200(u); }, "Graph3"};

TEST_F(BenchWalk, CommandsMainWindow) {
  WalkCommands(*this, kMainAlone);
}
TEST_F(BenchWalk, CommandsAnalysisTrace) {
  WalkCommands(*this, kAnalysisTrace);
}
TEST_F(BenchWalk, CommandsAnalysisDataSet) {
  WalkCommands(*this, kAnalysisDataSet);
}
TEST_F(BenchWalk, CommandsAnalysisHugeTrace) {
  WalkCommands(*this, kAnalysisHugeTrace);
}
TEST_F(BenchWalk, CommandsKinetics) {
  WalkCommands(*this, kKinetics);
}
TEST_F(BenchWalk, CommandsZel250Spectra) {
  WalkCommands(*this, kZel250Spectra);
}
TEST_F(BenchWalk, CommandsZel450Spectra) {
  WalkCommands(*this, kZel450Spectra);
}
TEST_F(BenchWalk, CommandsDiodeArray) {
  WalkCommands(*this, kDiodeArray);
}
TEST_F(BenchWalk, CommandsChart) {
  WalkCommands(*this, kChart);
}
TEST_F(BenchWalk, CommandsScanKinetic) {
  WalkCommands(*this, kScanKinetic);
}
TEST_F(BenchWalk, CommandsPeltier) {
  WalkCommands(*this, kPeltier);
}
TEST_F(BenchWalk, CommandsTitrator) {
  WalkCommands(*this, kTitrator);
}
TEST_F(BenchWalk, CommandsProgramEditor) {
  WalkCommands(*this, kProgramEditor);
}
TEST_F(BenchWalk, CommandsFormulaEditor) {
  WalkCommands(*this, kFormulaEditor);
}
TEST_F(BenchWalk, CommandsConductimetry) {
  WalkCommands(*this, kConductimetry);
}

}  // namespace
}  // namespace walk
