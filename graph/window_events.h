#pragma once
// What the graph windows and the routines that serve them announce to the application: a
// window needs its Device menu, the spectrometer panel and the detector mode are to follow the
// window that is now active, a status text is to be shown or taken away. The application
// connects at start-up; nothing happens while nothing is connected (tests).

#include <string>

#include "platform/signal_hub.h"

namespace graph {

class GraphWindow;

class WindowEvents : public platform::SignalHub {
  Q_OBJECT

 signals:
  // A window being set up wants its Device menu and entries from the installed devices.
  void deviceMenusNeeded(graph::GraphWindow& window);
  // The active graph window changed or closed: the spectrometer panel shows the new state.
  void spectrometerPanelStale();
  // The last window of a kind closed: a ZEL-450 applies its detector-set mode again.
  void detectorModeStale();
  // Shows the text in the main window's status label in place of the meter frame; hides it.
  // Handlers run no events.
  void statusMessageShown(const std::string& text);
  // Handlers run no events.
  void statusMessageHidden();
};

// The one object of the process.
WindowEvents& WindowSignals();

}  // namespace graph
