#include "ucn/shot_controller.h"

namespace ucn {

namespace {

const MixingWindows*& mixingWindows() {
  static const MixingWindows* windows = nullptr;
  return windows;
}

}  // namespace

void ShotController::setRunEnabled(bool enabled) {
  runEnabled_ = enabled;
  emit runEnabledChanged(enabled);
}

void ShotController::requestShot() {
  emit shotRequested();
}

void ShotController::requestStop() {
  emit stopRequested();
}

void ShotController::reset() {
  runEnabled_ = false;
  disconnect();
}

ShotController& Shots() {
  static ShotController controller;
  return controller;
}

void SetMixingWindows(const MixingWindows* windows) {
  mixingWindows() = windows;
}

const MixingWindows* InstalledMixingWindows() {
  return mixingWindows();
}

}  // namespace ucn
