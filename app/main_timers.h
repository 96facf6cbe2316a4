#pragma once
// Work of two of the main window's timers: Timerucn, which counts down the three tick
// countdowns, and the one-shot tool timer Timertool, whose caller chooses what its tick does:
//   1  detector-set detection of the ZEL-450 start-up (100 ms): one counter reading per tick,
//      three in all (DEK-450 on set 1, DEK-250 on set 1, DEK-250 on set 2);
//   2  a wait of the ZEL-450/200 driver, 3 a shutter or settling wait: gToolTimerElapsed;
//   4  the J-810 measurement command, once the J-810's trigger record has come.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace app {

// Tool timer modes.
inline constexpr std::int16_t kToolDetectDekSets = 1;
inline constexpr std::int16_t kToolDriverWait = 2;
inline constexpr std::int16_t kToolSettleWait = 3;
inline constexpr std::int16_t kToolJ810Measure = 4;

// Board counter setting that selects the counted source, and the sources of the three
// detector-set readings (the first is set by the ZEL-450 start-up).
inline constexpr int kCounterSourceSetting = 5;
inline constexpr std::int32_t kDek450Set1Source = 0;
inline constexpr std::int32_t kDek250Set1Source = 4;
inline constexpr std::int32_t kDek250Set2Source = 3;
// A detector set is present when its reading counts at most this many pulses.
inline constexpr std::int32_t kDekPresentMaxCount = 100;

// One Timerucn tick: each countdown above 0 goes down by one.
void CountDownTicks();

class ToolTimer : public QObject {
  Q_OBJECT
 public:
  explicit ToolTimer(QObject* parent = nullptr);
  ~ToolTimer() override;

  QTimer Timertool;
  void Timertool_Timer();

  // The J-810 measurement command of mode 4 (the driver's StartJ810Measurement unless
  // replaced); returns the previous one.
  std::function<void()> setJ810Measurement(std::function<void()> start);

 private:
  void detectionReading();

  std::function<void()> startJ810Measurement_;
};

// The main window's tool timer, null while there is none.
ToolTimer* CurrentToolTimer();
ToolTimer* SetCurrentToolTimer(ToolTimer* timer);

// Gives the tool timer its mode and interval and enables it (nothing without a tool timer).
void StartToolTimer(std::int16_t mode, int intervalMs);
// Modes 2 and 3: clears gToolTimerElapsed, starts the timer and lets events run until the tick
// has set it. False when it was not set within the interval and a second more (the timer is
// then stopped).
bool WaitToolTimer(std::int16_t mode, int intervalMs);

// Gives the spectrometer drivers the tool timer and the global-mode settings reader.
void InstallDriverLinks();

}  // namespace app
