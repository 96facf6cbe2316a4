#pragma once
// The modal set-up dialogs that the kinetics window's bSetup shows: the acquisition set-up
// SetUp3 for the window's instruments (its OK calls InitDMA on the window) and the conductimetry
// dialog condspectrum. Each
// dialog's code installs the routine that shows it; while none is installed nothing is shown.
// Emptied before every test (acq/setup_dialogs.cpp).

#include <functional>

namespace graph {
class GraphWindow;
}  // namespace graph

namespace acq {

class KineticsInstruments;

struct SetupDialogs {
  std::function<void(graph::GraphWindow& caller, KineticsInstruments& instruments)> showSetUp3;
  std::function<void(graph::GraphWindow& caller)> showCondSpectrum;
};

extern SetupDialogs gSetupDialogs;

}  // namespace acq
