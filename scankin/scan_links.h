#pragma once
// What the scan-kinetic window asks of the main window and of peer windows (its shots it asks of
// ucn::Shots()). The program installs these at start-up; an empty entry does nothing.

#include <functional>

class QWidget;

namespace scankin {

struct ScanKineticLinks {
  // The gain and offset set-up dialog Special, modal.
  std::function<void(QWidget* parent)> showSpecial;
};

inline ScanKineticLinks gScanKineticLinks;

}  // namespace scankin
