#pragma once
// Services of other subsystems that the graph-window initialisation calls: the window's Device
// menu (application core) and the spectrometer panel and monochromators (spectrometer
// drivers). Those subsystems install their routines here; an empty slot does nothing.

#include <functional>

namespace graph {

class GraphWindow;

struct GraphWindowServices {
  // Sets the window's Device menu and its entries from the installed devices.
  std::function<void(GraphWindow&)> updateDeviceMenus;
  // Board-acquisition windows (kinds 2 to 5): refreshes the main window's spectrometer panel
  // and, with a ZEL-450 or ZEL-200 installed, initialises the monochromators once per run.
  std::function<void(GraphWindow&)> prepareAcquisitionWindow;
};

inline GraphWindowServices gGraphWindowServices;

}  // namespace graph
