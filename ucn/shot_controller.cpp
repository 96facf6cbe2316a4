#include "ucn/shot_controller.h"

namespace ucn {

namespace {

const MixingWindows*& mixingWindows() {
  static const MixingWindows* windows = nullptr;
  return windows;
}

}  // namespace

ShotController::ControllerState ShotController::controllerState() const {
  if (!link_.UcnConnected) return ControllerState::LinkDown;
  if (!link_.UcnAutoMode) return ControllerState::Manual;
  return link_.UcnRunning ? ControllerState::AutomaticRunning : ControllerState::AutomaticIdle;
}

bool ShotController::requestShot() {
  if (cooling()) return false;
  emit shotRequested();
  return true;
}

void ShotController::requestStop() {
  emit stopRequested();
}

void ShotController::setShotState(ShotState state) {
  // The acquisition windows read shot mode and readiness by name.
  gShotModeOn = state != ShotState::Off ? -1 : 0;
  if (state != ShotState::Off) gShotReady = state == ShotState::Ready ? -1 : 0;
  if (state == shot_) return;
  shot_ = state;
  emit shotStateChanged(state);
}

void ShotController::showStatus(const std::string& caption, std::int32_t color) {
  emit shotStatusChanged(caption, color);
}

void ShotController::showControls(bool run, bool stop) {
  setRunEnabled(run);
  emit stopEnabledChanged(stop);
}

void ShotController::showEndAndAutorun(bool enabled) {
  emit endEnabledChanged(enabled);
  emit autorunEnabledChanged(enabled);
}

void ShotController::setRunEnabled(bool enabled) {
  runEnabled_ = enabled;
  emit runEnabledChanged(enabled);
}

void ShotController::resetState() {
  link_ = UcnLinkState{};
  control_ = ShotControlState{};
  shot_ = ShotState::Off;
  linkLost_ = false;
  gShotModeOn = 0;
  gShotReady = 0;
}

void ShotController::reset() {
  resetState();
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
