#include "app/main_timers.h"

#include <algorithm>
#include <utility>

#include "acq/daq_board.h"
#include "app/program_state.h"
#include "core/app_state.h"
#include "platform/event_wait.h"
#include "scankin/scankin_settings_file.h"
#include "spectro/driver_links.h"
#include "spectro/j810_driver.h"
#include "spectro/spectro_state.h"
#include "spectro/zel250_driver.h"

namespace app {
namespace {

constexpr int kToolWaitSlackMs = 1000;

void countDown(std::int16_t& ticks) {
  if (ticks > 0) --ticks;
}

}  // namespace

void CountDownTicks() {
  countDown(core::gTickCountdown1);
  countDown(core::gTickCountdown2);
  countDown(core::gTickCountdown3);
}

ToolTimer::ToolTimer(QObject* parent)
    : QObject(parent), startJ810Measurement_(spectro::StartJ810Measurement) {
  Timertool.setObjectName("Timertool");
  connect(&Timertool, &QTimer::timeout, this, &ToolTimer::Timertool_Timer);
}

ToolTimer::~ToolTimer() {
  if (gCurrentToolTimer == this) gCurrentToolTimer = nullptr;
}

std::function<void()> ToolTimer::setJ810Measurement(std::function<void()> start) {
  return std::exchange(startJ810Measurement_, std::move(start));
}

void ToolTimer::detectionReading() {
  platform::Counter& counter = acq::BoardInUse().counter();
  std::int32_t count = 0;
  // A reading the board could not make finds no detector set.
  const bool read = counter.readCount(count) == platform::kBoardOk;
  counter.stop();
  const std::int16_t present = read && count <= kDekPresentMaxCount ? core::kTrue : core::kFalse;
  spectro::DekSetPresence& sets = spectro::gDekSetPresent;
  switch (core::gToolTimerStep) {
    case 0:
      sets.Dek450OnSet1 = present;
      counter.setSetting(kCounterSourceSetting, kDek250Set1Source);
      break;
    case 1:
      sets.Dek250OnSet1 = present;
      counter.setSetting(kCounterSourceSetting, kDek250Set2Source);
      break;
    case 2:
      sets.Dek250OnSet2 = present;
      break;
    default:
      break;
  }
  ++core::gToolTimerStep;
  if (core::gToolTimerStep >= 3) {
    Timertool.stop();
    counter.reset();
  } else {
    counter.configure();
    counter.start();
  }
}

void ToolTimer::Timertool_Timer() {
  switch (core::gToolTimerMode) {
    case kToolDetectDekSets:
      detectionReading();
      break;
    case kToolDriverWait:
    case kToolSettleWait:
      core::gToolTimerElapsed = core::kTrue;
      Timertool.stop();
      break;
    case kToolJ810Measure:
      Timertool.stop();
      if (startJ810Measurement_) startJ810Measurement_();
      break;
    default:
      break;
  }
}

ToolTimer* CurrentToolTimer() {
  return gCurrentToolTimer;
}

ToolTimer* SetCurrentToolTimer(ToolTimer* timer) {
  return std::exchange(gCurrentToolTimer, timer);
}

void StartToolTimer(std::int16_t mode, int intervalMs) {
  ToolTimer* tool = CurrentToolTimer();
  if (!tool) return;
  tool->Timertool.setInterval(std::max(intervalMs, 0));
  core::gToolTimerMode = mode;
  tool->Timertool.start();
}

bool WaitToolTimer(std::int16_t mode, int intervalMs) {
  core::gToolTimerElapsed = core::kFalse;
  StartToolTimer(mode, intervalMs);
  const auto result =
      platform::ProcessEventsUntil([] { return core::gToolTimerElapsed != core::kFalse; },
                                   std::max(intervalMs, 0) + kToolWaitSlackMs);
  if (result == platform::WaitResult::Done) return true;
  if (ToolTimer* tool = CurrentToolTimer()) tool->Timertool.stop();
  return false;
}

void InstallDriverLinks() {
  spectro::gDriverLinks.waitToolTimer = [](std::int16_t mode, int ms) {
    return WaitToolTimer(mode, ms);
  };
  spectro::gDriverLinks.startToolTimer = [](std::int16_t mode, int ms) {
    if (!CurrentToolTimer()) return false;
    StartToolTimer(mode, ms);
    return true;
  };
  spectro::gDriverLinks.stopToolTimer = [] {
    if (ToolTimer* tool = CurrentToolTimer()) tool->Timertool.stop();
  };
  spectro::gDriverLinks.readGlobalModeSettings = scankin::ReadGlobalModeSettings;
}

}  // namespace app
