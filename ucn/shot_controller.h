#pragma once
// The syringe controller as the rest of the program sees it: one object owns the link's state
// (port, identity, motors, jog), the requests the poll serves, the status the controller last
// reported, the shot display's state and the poll's timer. Windows and runs ask it for shots,
// stops and the other requests through its methods, and read its state; it announces what
// happened (the controller's state, the shot status, the shots left, which shot controls can be
// used) by signals, which the windows connect to in order to paint their own controls. Nothing
// is shown while nothing is connected (tests).
//
// The program builds one at start-up, installs it (ucn/controller_in_use.h) and hands it to what
// it builds. Only this library writes its state.

#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "ucn/ucn_state.h"

namespace platform {
class SerialPort;
}

namespace ucn {

// The link's state: what the byte exchanges and the poll read and update. Booleans are held as
// -1 and 0, as the controller's settings hold them.
struct UcnLinkState {
  // Port and link.
  platform::SerialPort* UcnComm = nullptr;  // the main window's MSCommUCN, handed over at load
  std::int16_t UcnPortOpen = 0;             // controller mode on: the link opened the port
  int UcnHelloWaitMs = 10000;               // how long the hello of each try is waited for
  std::int16_t UcnConnected = 0;            // while 0 every exchange does nothing
  // Controller identity.
  std::int16_t UcnMotorsDetected = 0;
  std::string UcnIdentity;
  std::int16_t UcnPowerOffAllowed = 0;
  // Motors (1-based).
  PerPosition<std::int16_t> MotorBits{0, 1, 2, 4, 8, 16};
  PerPosition<float> SyringePositions{};  // microsteps
  PerPosition<std::int16_t> MotorMoving{};
  std::int16_t SelectedMotor = 1;
  // Jog speed levels 1..6 and the jog in progress.
  std::array<std::int32_t, 7> JogPeriods{};
  std::array<std::int32_t, 7> JogSteps{};
  std::int16_t JogSpeedSent = 4;
  std::int16_t JogSpeedResend = 0;
  std::int16_t UcnJogActive = 0;
  // Requests served by the poll, each cleared once served.
  std::int16_t UcnConnectRequest = 0;
  std::int16_t UcnResetRequest = 0;   // motor to reset, 0 none
  std::int16_t UcnSelectRequest = 0;  // motor to select, 0 none
  std::int32_t UcnJogCount = 0;       // pending jog steps, signed
  std::int16_t UcnHardStopWanted = -1;
  std::int16_t UcnHardStopSent = 0;
  std::int16_t UcnDownloadRequest = 0;
  std::int16_t UcnFireRequest = 0;  // fire the armed sequence (command 5)
  std::int16_t UcnStopRequest = 0;
  std::int16_t UcnLeaveAutoRequest = 0;
  // Status received from the controller.
  std::int16_t UcnReady = 0;
  std::int16_t UcnAutoMode = 0;  // a sequence is armed
  std::int16_t UcnRunning = 0;   // a shot runs
  std::int16_t UcnDownloadError = 0;
  std::int16_t UcnArmAfterDownload = 0;  // a downloaded sequence is in the controller
  std::int32_t UcnShotsLeft = 0;         // shots left in the syringes, as last reported
  // The controller's temperature is read at the next pass (the voltmeter asks every second).
  std::int16_t UcnTemperatureRequest = 0;
  // A poll pass runs (its own guard against re-entry).
  std::int16_t PollUcnActive = 0;
};

// The shot control's counters and flags beside the shot display's state.
struct ShotControlState {
  // Countdowns in 200 ms ticks (Timerucn): watchdog of a running shot, then length of cooling;
  // hold-off during which the poll leaves a running shot alone. 32-bit: no sequence length makes
  // them overflow.
  std::int32_t ShotCountdown = 0;
  std::int32_t PollHoldOff = 0;
  std::int16_t SingleShotMode = 0;  // the program was loaded for a single shot
  std::int16_t UcnPollBusy = 0;     // a Timer2 tick is running
  // The scan-kinetic run wants its next shot: the display gives it once the controller is ready.
  std::int16_t GlobalShotPending = 0;
};

class ShotController : public QObject {
  Q_OBJECT

 public:
  // The shot display while shot mode is on: waiting for a shot (Ready, also once no shot is
  // left), watching a shot that runs, cooling after it with the overheating protection. Off:
  // shot mode is off and the display does nothing.
  enum class ShotState { Off, Ready, Running, Cooling };
  // The controller as the poll sees it.
  enum class ControllerState { LinkDown, Manual, AutomaticIdle, AutomaticRunning };
  // What came of a shot asked for: requested, or why not.
  enum class ShotRequest {
    Requested,
    Cooling,     // the overheating protection holds the next shot back
    OffLine,     // the link is down: nothing would take the sequence or fire it
    Running,     // a shot runs
    NoShotLeft,  // the syringes are empty
    NotLoaded    // the program could not be downloaded and armed (after its message), or Stop
  };

  explicit ShotController(QObject* parent = nullptr);
  ~ShotController() override;

  // --- State (read only: this library writes it) ------------------------------------------
  const UcnLinkState& link() const { return link_; }
  const ShotControlState& shotControl() const { return control_; }

  // The serial port of the link (null: none; every exchange then finds the link down).
  void setPort(platform::SerialPort* port) { link_.UcnComm = port; }
  platform::SerialPort* port() const { return link_.UcnComm; }
  // The link is up with controller mode on: a request will be served.
  bool online() const { return link_.UcnConnected != 0 && link_.UcnPortOpen != 0; }
  bool connected() const { return link_.UcnConnected != 0; }
  bool autoMode() const { return link_.UcnAutoMode != 0; }
  bool running() const { return link_.UcnRunning != 0; }
  std::int32_t shotsLeft() const { return link_.UcnShotsLeft; }
  ControllerState controllerState() const;

  // --- Requests ---------------------------------------------------------------------------
  // Run: has the poll download the mixing program when no sequence is armed ("Loading"
  // meanwhile), then asks it to fire one shot. Refused while the controller cools, while it is
  // off line with a sequence armed, while a shot runs and when no shot is left; a download that
  // fails is told (DownloadFailureText) and refuses too. The download's wait ends at
  // downloadTimeoutMs (< 0: the controller's receive time-out and a few seconds).
  ShotRequest requestShot(int downloadTimeoutMs = -1);
  // Stop: stops a running shot, ends a download's wait, and asks the controller to leave
  // automatic mode.
  void requestStop();
  // The requests the poll serves: fire the armed sequence (command 5; the titration's lines,
  // which do not go through shot mode), stop the running shot (9), leave automatic mode (51).
  void fireArmedSequence() { link_.UcnFireRequest = -1; }
  void raiseStopRequest() { link_.UcnStopRequest = -1; }
  void raiseLeaveAutoRequest() { link_.UcnLeaveAutoRequest = -1; }
  bool firePending() const { return link_.UcnFireRequest != 0; }
  bool stopPending() const { return link_.UcnStopRequest != 0; }
  bool leaveAutoPending() const { return link_.UcnLeaveAutoRequest != 0; }
  // The hard-stop state the next manual pass sends (command 61) when it differs from the last.
  void setHardStopWanted(bool closed) { link_.UcnHardStopWanted = closed ? -1 : 0; }
  void setSingleShotMode(bool single) { control_.SingleShotMode = single ? -1 : 0; }
  bool singleShotMode() const { return control_.SingleShotMode != 0; }
  // The voltmeter's reading of the controller's temperature, served at the next pass.
  void requestTemperature() { link_.UcnTemperatureRequest = -1; }
  // The scan-kinetic run's next shot once the controller is ready (globalShotDue), or none.
  void requestGlobalShot() { control_.GlobalShotPending = -1; }
  void cancelGlobalShot() { control_.GlobalShotPending = 0; }
  bool globalShotPending() const { return control_.GlobalShotPending != 0; }

  // --- Poll -----------------------------------------------------------------------------------
  // Timer2: every 100 ms, one tick of the poll (tick()), but only while a tick has something to
  // do: the link is up, a connect is asked for, a jog is to be closed, or the display has the
  // lost link to show or to forget. With no controller connected the program is not woken for
  // it. Timerucn: every 200 ms, the countdowns (countDown() and the main window's), while the
  // poll runs or a countdown is under way.
  QTimer* pollTimer() const { return pollTimer_; }
  QTimer* countdownTimer() const { return countdownTimer_; }
  // From now on the timers run whenever they have work (the main window's load).
  void startPolling();
  // Work raised outside a tick (a connect asked for, a wait of tenths): the timers take it up.
  void wakePolling() { followWork(); }
  // One tick: the pass (the poll, then the display), unless the previous tick still runs
  // (inside a message box or a wait), in which case it is dropped.
  void tick();
  // The pass a tick runs (PollUcn and displayTick unless replaced).
  void setPollPass(std::function<void()> pass) { pollPass_ = std::move(pass); }
  // A tick runs: at program end its poll is waited for, unless it is below the caller.
  bool pollBusy() const { return control_.UcnPollBusy != 0; }
  bool tickBelow() const { return tickDepth_ > 0; }
  // The program ends: no tick from now on.
  void stopPolling();
  // The port was found closed (program start): a controller's link starts with controller
  // mode off.
  void markPortClosed() { link_.UcnPortOpen = 0; }

  // --- Shot display ---------------------------------------------------------------------------
  ShotState shotState() const { return shot_; }
  bool shotModeOn() const { return shot_ != ShotState::Off; }
  // Shot mode is on and the display waits for a shot.
  bool shotReady() const { return shot_ == ShotState::Ready; }
  // The overheating protection holds the next shot back.
  bool cooling() const { return shot_ == ShotState::Cooling; }
  // Puts the display in a state without the signals of a transition (start-up; tests).
  void setShotState(ShotState state);
  // Shot mode on: the shot control shown, Run and Stop usable, the mixing windows locked.
  void enterShotMode();
  // Stops a running shot first (the wait ends when the shot has stopped, the link is down or at
  // a deadline), then asks the controller to leave automatic mode; always returns.
  void leaveShotMode();
  // The display part of the Timer2 tick, after the poll: the off-line label, then the shot
  // status, the watchdog of a running shot, cooling and the scan-kinetic run's next shot.
  void displayTick();
  // Timerucn: the watchdog, cooling and hold-off countdowns.
  void countDown();

  // The Run control can be used: the state last announced by runEnabledChanged.
  bool runEnabled() const { return runEnabled_; }
  void setRunEnabled(bool enabled);

 signals:
  // The controller's state: caption and back colour (a 24-bit value, blue in the high byte).
  void linkStateChanged(const std::string& caption, std::int32_t color);
  // The message shown while the port is being opened, and its end.
  void statusMessageShown(const std::string& text);
  void statusMessageHidden();
  void busyChanged(bool busy);

  // The shot display moved: shot mode entered or left, a shot seen starting, cooling, ready.
  void shotStateChanged(ucn::ShotController::ShotState state);
  // The shot status: caption and back colour (-1 leaves the colour as it is).
  void shotStatusChanged(const std::string& caption, std::int32_t color);
  void shotsLeftChanged(int shots);
  // The shot controls the user may use now.
  void runEnabledChanged(bool enabled);
  void stopEnabledChanged(bool enabled);
  void endEnabledChanged(bool enabled);
  void autorunEnabledChanged(bool enabled);
  void syringeControlEnabledChanged(bool enabled);
  // Shot mode entered (the shot control is shown) or left.
  void shotControlShown(bool shown);
  // The mixing windows' controls may be used (not while shots are fired).
  void mixingFormsEnabledChanged(bool enabled);
  // A mixing window or the syringe jog window was opened or closed.
  void mixingWindowsChanged();

  // The syringe jog window is to close, or to take the focus.
  void jogWindowCloseRequested();
  void jogWindowFocusRequested();
  // Run and Stop are done with: the keyboard focus goes back to the main window's panel.
  void mainPanelFocusRequested();

  // The poll's timer started (a controller connected, or being connected) or stopped.
  void pollRunningChanged(bool running);

  // The scan-kinetic run's next shot is due.
  void globalShotDue();
  // A shot was asked of the controller (requestShot raised the poll's fire request).
  void shotRequested();

 private:
  friend UcnLinkState& LinkOf(ShotController& shots);
  friend ShotControlState& ShotControlOf(ShotController& shots);

  bool awaitDownload(int timeoutMs);
  void showStatus(const std::string& caption, std::int32_t color);
  void showControls(bool run, bool stop);
  void showEndAndAutorun(bool enabled);
  // Starts or stops each timer as its work asks (nothing before startPolling, after stopPolling).
  void followWork();
  bool pollHasWork() const;
  bool countdownUnderWay() const;

  UcnLinkState link_;
  ShotControlState control_;
  ShotState shot_ = ShotState::Off;
  bool runEnabled_ = false;
  bool linkLost_ = false;  // the display shows the lost link until it is back
  bool runBeforeLoss_ = false;
  QTimer* pollTimer_;
  QTimer* countdownTimer_;
  bool polling_ = false;  // between startPolling and stopPolling
  std::function<void()> pollPass_;
  int tickDepth_ = 0;  // ticks running below the current call
};

// What the shot description needs of the mixing windows open above this library: the program
// editor open for shots (its grid's row and column counts) and the ratio window (the total
// volume it shows). The program sets it at start-up; while none is set, no window is open.
class MixingWindows {
 public:
  virtual ~MixingWindows() = default;
  virtual bool programEditorGrid(std::int16_t& rows, std::int16_t& cols) const = 0;
  virtual bool ratioWindowVolume(double& totalVolume) const = 0;
};

void SetMixingWindows(const MixingWindows* windows);
const MixingWindows* InstalledMixingWindows();

}  // namespace ucn
