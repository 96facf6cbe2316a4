#pragma once
// What the scan-kinetic window asks of the main window and of peer windows. The program
// installs these at start-up; an empty entry does nothing.

#include <functional>

class QWidget;

namespace scankin {

struct ScanKineticLinks {
  // The main window's stopped-flow Run (bUCNRun.Click): downloads the mixing program when
  // needed and asks the controller for one shot.
  std::function<void()> runShot;
  // The main window's bUCNRun is enabled (R in shot mode presses it only then).
  std::function<bool()> runShotEnabled;
  // The gain and offset set-up dialog Special, modal.
  std::function<void(QWidget* parent)> showSpecial;
};

inline ScanKineticLinks gScanKineticLinks;

}  // namespace scankin
