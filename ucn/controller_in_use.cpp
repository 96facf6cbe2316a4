#include "ucn/controller_in_use.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/missing_seam.h"

namespace ucn {
namespace {

// The program's controller, built and installed by the program at start-up (tests install
// their own).
ShotController* gInstalled = nullptr;

}  // namespace

ShotController& Shots() {
  if (gInstalled) return *gInstalled;
  platform::ReportMissingSeam("ucn::Shots");
  std::fprintf(stderr, "No shot controller is installed\n");
  std::abort();
}

ShotController* InstallShotController(ShotController* controller) {
  return std::exchange(gInstalled, controller);
}

bool ShotControllerInstalled() {
  return gInstalled != nullptr;
}

}  // namespace ucn
