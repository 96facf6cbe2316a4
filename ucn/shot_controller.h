#pragma once
// The syringe controller as the rest of the program sees it: one object owns the link's state
// (port, identity, motors, jog), the requests the poll serves, the status the controller last
// reported and the shot display's state. Windows and runs ask it for shots, stops and the other
// requests, and read its state; it announces what happened (the controller's state, the shot
// status, the shots left, which shot controls can be used) by signals, which the windows connect
// to in order to paint their own controls. Nothing is shown while nothing is connected (tests).

#include <QObject>
#include <array>
#include <cstdint>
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
  std::int16_t UcnStartRequest = 0;
  std::int16_t UcnStopRequest = 0;
  std::int16_t UcnLeaveAutoRequest = 0;
  // Status received from the controller.
  std::int16_t UcnReady = 0;
  std::int16_t UcnAutoMode = 0;  // a sequence is armed
  std::int16_t UcnRunning = 0;   // a shot runs
  std::int16_t UcnDownloadError = 0;
  std::int16_t UcnArmAfterDownload = 0;  // a downloaded sequence is in the controller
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

  // --- State ------------------------------------------------------------------------------------
  UcnLinkState& link() { return link_; }
  const UcnLinkState& link() const { return link_; }
  ShotControlState& shotControl() { return control_; }
  const ShotControlState& shotControl() const { return control_; }

  // The serial port of the link (null: none; every exchange then finds the link down).
  void setPort(platform::SerialPort* port) { link_.UcnComm = port; }
  platform::SerialPort* port() const { return link_.UcnComm; }
  // The link is up with controller mode on: a request will be served.
  bool online() const { return link_.UcnConnected != 0 && link_.UcnPortOpen != 0; }
  bool connected() const { return link_.UcnConnected != 0; }
  bool autoMode() const { return link_.UcnAutoMode != 0; }
  bool running() const { return link_.UcnRunning != 0; }
  ControllerState controllerState() const;

  // --- Requests ---------------------------------------------------------------------------------
  // Asks for one shot, as Run does, and for the running shot to stop, as Stop does: the main
  // window serves them (the shot-control frame's Run and Stop). Windows and runs use these. No
  // shot is asked for while the controller cools after the last one (false).
  bool requestShot();
  void requestStop();
  // The requests the poll serves: fire the armed sequence (command 5), stop the running shot
  // (9), leave automatic mode (51).
  void raiseStartRequest() { link_.UcnStartRequest = -1; }
  void raiseStopRequest() { link_.UcnStopRequest = -1; }
  void raiseLeaveAutoRequest() { link_.UcnLeaveAutoRequest = -1; }
  bool startPending() const { return link_.UcnStartRequest != 0; }
  bool stopPending() const { return link_.UcnStopRequest != 0; }
  bool leaveAutoPending() const { return link_.UcnLeaveAutoRequest != 0; }
  // The hard-stop state the next manual pass sends (command 61) when it differs from the last.
  void setHardStopWanted(bool closed) { link_.UcnHardStopWanted = closed ? -1 : 0; }
  void setSingleShotMode(bool single) { control_.SingleShotMode = single ? -1 : 0; }
  bool singleShotMode() const { return control_.SingleShotMode != 0; }

  // --- Shot display ---------------------------------------------------------------------------
  ShotState shotState() const { return shot_; }
  bool shotModeOn() const { return shot_ != ShotState::Off; }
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

  // The link, the requests and the shot display back to their start of process; the
  // connections stay.
  void resetState();
  // Back to the start: that, Run unusable, every connection gone.
  void reset();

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

  // The scan-kinetic run's next shot is due.
  void globalShotDue();
  // Run and Stop asked for by a window or a run (requestShot, requestStop).
  void shotRequested();
  void stopRequested();

 private:
  void showStatus(const std::string& caption, std::int32_t color);
  void showControls(bool run, bool stop);
  void showEndAndAutorun(bool enabled);

  UcnLinkState link_;
  ShotControlState control_;
  ShotState shot_ = ShotState::Off;
  bool runEnabled_ = false;
  bool linkLost_ = false;  // the display shows the lost link until it is back
  bool runBeforeLoss_ = false;
};

// The one controller of the process.
ShotController& Shots();
// Its link's state and its shot control's counters, for the code of the link, the poll and the
// shot control.
inline UcnLinkState& Link() {
  return Shots().link();
}
inline ShotControlState& ShotControl() {
  return Shots().shotControl();
}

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
