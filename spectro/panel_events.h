#pragma once
// What the spectrometer drivers tell the main window's spectrometer frame: the instrument's
// state changed and the frame is to show it again. The frame connects while it exists; with
// nothing connected the refresh does nothing (no frame, tests).

#include <QObject>
#include <string>
#include <vector>

namespace spectro {

class PanelEvents : public QObject {
  Q_OBJECT

 public:
  // The names of the signals something is connected to.
  std::vector<std::string> connectedSignals() const;

 signals:
  // Shows the installed instrument's state in the frame.
  void refreshWanted();
};

// The one object of the process.
PanelEvents& PanelSignals();

}  // namespace spectro
