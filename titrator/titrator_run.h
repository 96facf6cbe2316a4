#pragma once
// The titrator run: the lines fired one shot after the other on a 500 ms clock. Each shot's
// one-shot program is built from the line's volumes and the steps, compiled and downloaded by
// the controller link, and fired through the poll's request flags of the controller the run is
// handed. The run window shows the state this class keeps and calls tick() from its timer; tests
// call it directly.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/run_life.h"
#include "titrator/peltier.h"
#include "ucn/mixing_program.h"

namespace platform {
class Clock;
}

namespace ucn {
class ShotController;
}

namespace titrator {

// The titrator run window's Run (gRun pressed): starts the titration run. The run window
// listens on titrator/run_events.h while it is open; without it nothing runs.
void PressTitratorRun();
// The kinetics run recording the titration ended before its last point: the titrator run pauses
// (its own Pause), and the run window says why.
void CutTitratorRun(const std::string& why);

// Status panel colours.
inline constexpr std::int32_t kStatusGrey = 12632256;
inline constexpr std::int32_t kStatusOrange = 8438015;
inline constexpr std::int32_t kStatusRed = 255;
inline constexpr std::int32_t kStatusCyan = 16776960;
inline constexpr const char* kReadyCaption = "R E A D Y   ! !";
// What the run window adds to the reason of a cut.
inline constexpr const char* kCutPausedText =
    "The titrator run is paused: Run goes on with the next line, Stop ends the titration.";

// How long Stop and closing wait for a running shot or a tick under way.
inline constexpr int kRunStopDeadlineMs = 30000;

// A run over no controller fires nothing: its first shot says so and the run stops.
inline constexpr const char* kNoControllerText =
    "No syringe controller: the titrator cannot fire its lines !";

class TitratorRun {
 public:
  // Over the program's syringe controller (null: none).
  explicit TitratorRun(ucn::ShotController* shots);
  // Stops what the run started: the shot it fired and the controller's automatic mode.
  ~TitratorRun();
  // Its compile step works on its own controller.
  TitratorRun(const TitratorRun&) = delete;
  TitratorRun& operator=(const TitratorRun&) = delete;

  // --- Form state ---------------------------------------------------------------------------
  std::int16_t CurLine = 1;
  std::int16_t RepeatLine = 1;
  bool TimerBusy = false;
  bool PauseRequested = false;
  bool Paused = false;
  bool HalfSecondToggle = false;
  double ElapsedSeconds = 0;
  bool TimerEnabled = false;
  // Stop waits for the running shot to end: the run may go meanwhile, and still owes the
  // controller its leave of automatic mode.
  bool Stopping = false;

  // --- Panels --------------------------------------------------------------------------------
  std::string pCurLine = "1", pRepeat = "1", pRunTime = "0:0:0";
  std::string statusCaption;
  std::int32_t statusColor = kStatusGrey;

  // The run clock's time source. Null: the steady clock.
  void setClock(platform::Clock* clock) { clock_ = clock; }

  // --- What the window and the link provide --------------------------------------------------
  // CompileAndLoadProgram with the matrix, its rows and columns (default: the controller link).
  std::function<bool(const ucn::PhaseCells&, std::int16_t rows, std::int16_t cols)> compile;
  std::function<void(std::int16_t tenths)> waitTenths;  // default: the link's WaitTenths
  std::function<void(int line)> selectLine;             // shows the line in the editor
  std::function<void()> statusChanged;                  // repaint of pStatus
  std::function<void()> panelsChanged;                  // pCurLine, pRepeat, pRunTime

  // Builds the program of line L into cells; false after a message.
  bool BuildShotProgram(std::int16_t L, ucn::PhaseCells& cells);
  bool ShotLine(std::int16_t L);
  void IncCurLine();
  // Shot time of (line, repeat) in whole seconds of the run clock.
  double ShotTime(std::int16_t line, std::int16_t repeat) const;
  void tick();
  // False when the run went in the handler of its status.
  bool updateStatus();

  // The buttons' handlers (value: pressed).
  void runClick(bool value);
  void pauseClick(bool value);
  // The recording was cut while the run goes: it pauses as by Pause. True when it does. A run
  // that has taken lines keeps the cut (gTitrationCut), paused by the user already or not.
  bool cut();
  // The next Run starts again at line 1 (the kinetics run records the titration anew).
  void startAgain();
  // Stop: the clock stopped, a running shot stopped (waited for up to the deadline) and
  // automatic mode left.
  void stop();

 private:
  void shotFailed();
  bool controllerBusy() const;
  std::int64_t nowMs() const;

  // Every call that lets events run goes through it: the window may delete the run there. A turn
  // for each Run and each Stop: a tick back from a line's download goes no further once the run
  // was stopped meanwhile, even when Run came after the Stop.
  platform::RunLife<TitratorRun> life_;
  ucn::ShotController* shots_;
  platform::Clock* clock_ = nullptr;
  // The time the run clock reads 0, moved on by the time spent paused. The clock follows the
  // time that passes, also while a tick waits for a download and ticks are skipped.
  std::int64_t clockOriginMs_ = 0;
};

}  // namespace titrator
