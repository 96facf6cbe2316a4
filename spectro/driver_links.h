#pragma once
// What the monochromator drive and the detector sets need from above: the reading of the
// global-mode settings, which the program installs at start-up.

#include <functional>

namespace spectro {

struct DriverLinks {
  std::function<void()> readGlobalModeSettings;
};
inline DriverLinks gDriverLinks;

}  // namespace spectro
