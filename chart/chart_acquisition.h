#pragma once
// One chart recorder run, without widgets: the board timing of the set-up, the record files,
// the detectors and the board at Run, the data events turned into strip points, Pause and
// Resume, the slow mode's timer and the end of the run (warnings, record files completed and
// read back, or the strips trimmed). The window asks the user what the run needs to know,
// starts it, maps its state to its controls and draws what its signals report.
//
// The board, what is installed, the spectrometer's detectors and shutter and the ZEL-250 adaptor
// come from the instruments the run is handed: the run hears the board's data, error and warning
// events from Run to the end of the run. The slow mode's timer runs on the given clock. The run
// holds the instruments' right to acquire from Run to the end: no other acquisition starts
// meanwhile.

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "chart/chart_markers.h"
#include "chart/chart_record.h"
#include "chart/chart_run.h"
#include "chart/chart_settings.h"
#include "daq/acquired_block.h"
#include "daq/acquisition_right.h"
#include "daq/board_listener.h"
#include "daq/mode_instruments.h"
#include "data/plot_set.h"
#include "platform/clock.h"
#include "platform/run_life.h"

namespace platform {
class Board;
}

namespace chart {

class ChartAcquisition : public QObject {
  Q_OBJECT
 public:
  enum class State { Idle, WaitingForTrigger, Running, Paused };
  // How a message is shown: a board failure (critical, untitled), a record file that could not
  // be written (critical), a warning, or a board error or warning event (a plain box, after
  // which the run ends).
  enum class MessageKind { BoardError, WriteError, Warning, BoardEvent };

  // The run works on the window's instruments, set-up, strips and markers; they outlive it.
  ChartAcquisition(daq::ModeInstruments& instruments, ChartSettings& settings, data::PlotSet& plots,
                   ChartMarkers& markers, QObject* parent = nullptr);
  ~ChartAcquisition() override;

  // Null: the steady clock.
  void setClock(platform::Clock* clock);

  // The questions of a run, answered by the window.
  // True: the displayed traces may go (none unsaved, or the user let them go). Unset: true.
  std::function<bool()> confirmDiscardUnsaved;
  // True: the record file at path, which already exists, may be rewritten. Unset: false.
  std::function<bool(const std::string& path)> confirmOverwrite;

  // The board timing of the set-up (its points adjusted to whole blocks); the stored values
  // stay when the board refuses the size. Idle only.
  void prepare();

  struct StartRequest {
    bool Record = false;  // keep the run in record files
    std::string Comment;  // the sample comment of the traces
  };
  enum class StartResult {
    Busy,     // another acquisition runs: nothing happens
    Refused,  // the user kept the unsaved data, the board refused the size or the record files
              // could not be made: nothing changed
    Started,  // the run started (and may have ended at once on a board failure, which it
              // reported)
  };
  StartResult start(const StartRequest& request);
  // Pause while running, Resume while paused; nothing in the other states.
  void pauseOrResume();
  // Ends a run waiting for its trigger or running; a paused run waits for Resume first.
  void stop();
  // A board error reported during the run.
  void boardError() { stop(); }
  // A data event of the board (the run hears the board's own from Run to the end).
  void acquireddata(const daq::AcquiredBlock& block);
  // The run hears the board's events.
  bool hearsBoard() const { return boardEvents_.listening(); }
  // The slow mode's timer (the window's timer calls it; tests call it directly).
  void tick();

  // What a data event needs of the display.
  void setLogY(bool on) { logY_ = on; }

  State state() const { return state_; }
  bool active() const { return state_ != State::Idle; }
  bool recording() const { return recording_; }
  const ChartRunState& counters() const { return run_; }
  const ChartTiming& timing() const { return run_.Timing; }
  const ChartRecordFiles& recordFiles() const { return records_; }
  platform::ClockTimer& timer() { return timer_; }

 signals:
  // Every signal is sent inside the run's life (its last parameter): a handler may let events
  // run, stop the run, start it again or delete it, and the run asks after each one whether its
  // turn is still on before it goes further.
  //
  // The state moved (Run, Pause, Resume, the first real block after the trigger, the end) from
  // previous: a run starts when it leaves Idle and ends when it comes back.
  void stateChanged(chart::ChartAcquisition::State state, chart::ChartAcquisition::State previous,
                    const platform::RunLife<ChartAcquisition>::Emit&);
  // The record files of a run are made and named in the slots: the markers start again.
  void recordsOpened(const platform::RunLife<ChartAcquisition>::Emit&);
  // A data event added points to the strips; with redraw the strips are to be drawn and the
  // read-outs refreshed.
  void pointsAdded(std::int32_t newPoints, bool redraw,
                   const platform::RunLife<ChartAcquisition>::Emit&);
  // Progress of the run at a redraw, before its points: points acquired and the time they
  // span, s.
  void progress(std::int32_t acquired, double seconds,
                const platform::RunLife<ChartAcquisition>::Emit&);
  void message(const std::string& text, chart::ChartAcquisition::MessageKind kind,
               const platform::RunLife<ChartAcquisition>::Emit&);
  // After the end: acquired = 0 when no point came (the strips are as they were); otherwise the
  // slots hold the run (read back from the record files, or the trimmed strips). readBack tells
  // which.
  void ended(std::int32_t acquired, bool readBack,
             const platform::RunLife<ChartAcquisition>::Emit&);

 private:
  // Stop, and the turn it ended: true afterwards while no other run began and the run is there.
  platform::RunTurn stopRun();
  // A new turn, in the new state: false when the run went in its handler, or a Stop or Run
  // there began another turn, so that what follows goes no further.
  [[nodiscard]] bool setState(State s);
  // The folder of the record files is there or made: false when it cannot be (its message
  // shown); empty when the run went during the message.
  std::optional<bool> recordFolderUsable();
  // False when refused (its message shown); empty when the run went during a message, the
  // overwrite question or the handler of the files' opening.
  std::optional<bool> openRecordFiles(const std::string& comment);
  // False: the run was deleted during a message, or another began there.
  bool closeRecordFiles();
  bool readBackRecordFiles();
  // Shows a message (its box lets events run): false when the run went in it, or a Stop or Run
  // there began another turn, so that what follows goes no further.
  [[nodiscard]] bool tell(const std::string& text, MessageKind kind);
  // The board's refusal shown; false as tell() is.
  [[nodiscard]] bool reportBoard(platform::BoardStatus status, const char* context);
  void boardEvent(const std::string& text);
  void startTimer(int ms);
  void stopTimer();
  bool openShutter();
  void closeShutter();

  platform::Board& board() { return instruments_.board(); }

  daq::ModeInstruments& instruments_;
  // Every call that lets events run goes through it: the run may be deleted there. A turn for
  // each change of state (a start, a stop, a pause or a resume): a wait that lets events run
  // tells by it its own run from one stopped and started again meanwhile.
  platform::RunLife<ChartAcquisition> life_;
  daq::AcquisitionHold hold_;
  ChartSettings& settings_;
  data::PlotSet& plots_;
  ChartMarkers& markers_;
  platform::ClockTimer timer_;
  ChartRunState run_;
  ChartRecordFiles records_;
  State state_ = State::Idle;
  bool recording_ = false;
  bool logY_ = false;
  bool timerRunning_ = false;        // the slow mode's timer is to keep firing
  bool shutterTickPending_ = false;  // slow mode: the shutter is open, the start is next
  std::int16_t tickCountdown_ = 0;
  std::string writeFailure_;
  daq::BoardListener boardEvents_{*this};
};

}  // namespace chart
