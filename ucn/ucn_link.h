#pragma once
// The syringe controller's serial link: the port with its fall-back between two baud rates,
// the byte primitives every exchange is made of, one routine per command, the connect
// sequence, ConnectUcn, and the start-up state. Every exchange does nothing while the link is
// down. The state they read and update is the shot controller's link state (shot_controller.h).

#include <cstdint>
#include <string>

#include "ucn/catalogues.h"
#include "ucn/ucn_settings.h"

namespace ucn {

class ShotController;

// The link state at start-up: requests cleared, motor bits, jog table, empty data table, five
// syringes of 130000 microsteps, dividers 10, speed limits 10 and 6553, 3200 microsteps per turn.
void ResetUcnLink();
// Clears the requests and the received status (start of every connect sequence).
void ClearUcnRequests();
void InitRatioProgram();

// --- Port ---------------------------------------------------------------------------------------
// Opens COM `port` and says hello at the first, then the second baud rate. result: 0 answered,
// 2 no answer at either rate, 3 the port cannot be set up or opened.
void OpenUcnPort(std::int16_t port, std::int16_t& result);
void CloseUcnPort();
// Opens the port if needed, has the poll run the connect sequence and waits for it. The wait
// ends when the poll has served it, when the link is down or at a deadline. The link and its
// poll are the installed controller's: a controller that is not installed is not connected
// (false, nothing touched).
bool ConnectUcn(ShotController& shots);
void ShowUcnOnLine();
void ShowUcnOffLine();
void ShowUcnPortError();

// --- Byte primitives --------------------------------------------------------------------------
void SendUcnByte(std::int32_t b);
void SendUcnCommand(std::int32_t b);
void ReadUcnByte(std::int32_t& b);
void ReadUcnByteEcho(std::int32_t& b);

// --- Commands -----------------------------------------------------------------------------------
void BeginJog();
void JogStepPositive();
void JogStepNegative();
void EndJog();
void StartSequence();
void ResetMotor();
void StopSequence();
void QueryMotorPosition(std::int16_t k);
void SendJogSpeed();
void SendTravelLimits();
void QueryStatus();
void EndPollAccess();
void QuerySelectedMotor();
void QueryMovingMotors();
void QueryIdentity();
void SendMicrostepMode();
void QueryTemperature();
void EnterAutoMode();
void LeaveAutoMode();
void QueryRunning();
void SendHello();
void QueryAutoMode();
void SelectMotor();
void SendMotorMask();
void QueryVersionAndMotors();
void QueryShotsLeft();
void SendHardStop();
void RunConnectSequence();

// One poll pass (Timer2), and the rest of the Timer2 tick: the off-line label and the shot
// display. Timer2Pass runs both; the controller's tick guards it against re-entry.
void PollUcn();
void ShotDisplayTick();
void Timer2Pass();
// Timerucn: the shot watchdog and hold-off countdowns.
void CountDownShotTicks();

// --- Shot control (windows) ----------------------------------------------------------------
// The description of the program open in the installed mixing windows.
void BuildShotDescription();

}  // namespace ucn
