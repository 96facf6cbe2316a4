#pragma once
// Module-level state of the application core, read by every subsystem.
// Booleans that the settings files store as -1/0 are held as int16_t (True = -1, False = 0).

#include <QPointer>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/installed_devices_state.h"

class QObject;

namespace core {

inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;
inline constexpr const char* kVersionText = "1.08";

// --- Settings paths -------------------------------------------------------------------------
inline std::string gSettingsFolder;
inline std::string gSystemSettingsPath;
inline std::string gUcnSettingsPath;
inline std::string gProfileName = "fluxora.ini";
inline std::string gProfilePath;

// --- Locale ---------------------------------------------------------------------------------
// The locale's decimal mark: "," or ".". Settings numbers are written with it.
inline std::string gDecimalSeparator = ".";
inline std::int16_t gEastAsianLocale = kFalse;

// --- Start-up -------------------------------------------------------------------------------
inline std::int16_t gMainWindowLoaded = kFalse;
inline std::int16_t gStartupDone = kFalse;
// True while the main window closes its child windows on the way out: a graph window that
// closes then is closing because the program ends.
inline std::int16_t gMainWindowClosing = kFalse;
// The screen's twips per pixel, set by the main window's load.
inline std::int16_t gTwipsPerPixelX = 15;
inline std::int16_t gTwipsPerPixelY = 15;

// --- Profiles ------------------------------------------------------------------------------
// The other profiles of fxsys.ini, 1-based (index 0 unused); never holds gProfileName.
inline std::vector<std::string> gProfileList = std::vector<std::string>(1);
inline std::int16_t gProfileCount = 0;

// --- Modal dialogs and preparations ----------------------------------------------------------
// Result of the last modal dialog or preparation: 0 accepted or ready, -1 cancelled or refused.
// Callers set -1 before they show a dialog.
inline std::int16_t gDialogResult = -1;

// --- Graph-window registry --------------------------------------------------------------------
// Window kinds (WindowMode) 1 to 6: graph::WindowKind. Analysis windows (1) have any number of
// instances, the others one at most.
inline constexpr std::int16_t kWindowKinds = 6;
inline constexpr std::int16_t kNoActiveWindow = -1;
// Slots per kind in the in-use table at start-up.
inline constexpr std::int16_t kInitialWindowSlots = 5;

// gWindowInUse[kind][slot]: -1 while the slot holds an open window, else 0 (kind and slot
// 1-based; 5 slots per kind at start-up, more for analysis windows). Kept by the registry
// (window_registry.h); read it (or WindowSlotInUse), never write it.
inline std::array<std::vector<std::int16_t>, kWindowKinds + 1> gWindowInUse = [] {
  std::array<std::vector<std::int16_t>, kWindowKinds + 1> table;
  for (std::size_t kind = 1; kind < table.size(); ++kind) {
    table[kind].assign(kInitialWindowSlots + 1, 0);
  }
  return table;
}();
// Number of slots of a kind: the highest slot in use, so 1..gWindowCount[kind] covers every open
// window of the kind; 0 when none is open. Derived from gWindowInUse by the registry.
inline std::array<std::int16_t, kWindowKinds + 1> gWindowCount{};
// Slot reserved for the window of each kind being created; its load code reads it.
inline std::array<std::int16_t, kWindowKinds + 1> gNewWindowIndex{};
inline std::int16_t gNewWindowMode = 0;
// Open graph windows of all kinds: raised by a window's initialisation, lowered by
// ReleaseWindowSlot.
inline std::int16_t gOpenWindowCount = 0;
inline std::int16_t gActiveWindowMode = kNoActiveWindow;
inline std::int16_t gActiveWindowIndex = kNoActiveWindow;

// --- Main window: toolbar commands, timers and the spectrometer serial exchange --------------
// The main window's bMouseCursor ribbon acts only while this is True (the Zoom ribbon has
// graph::gZoomClickEnabled).
inline std::int16_t gCursorClickEnabled = kTrue;
// Run waits for a program download ("Loading").
inline std::int16_t gRunLoadPending = kFalse;
// The spectrometer exchange on MSComm: the command to send, the last accepted reply, the state
// (kSerialWaiting ... kSerialTimeOut), a command waits for its reply, whose parser takes the
// replies (1 ZEL-250, 2 J-810) and which reply that parser is to expect.
inline constexpr std::int16_t kSerialWaiting = 0;
inline constexpr std::int16_t kSerialAccepted = 1;
inline constexpr std::int16_t kSerialBadReply = 2;
inline constexpr std::int16_t kSerialTimeOut = 3;
// Not a state of the exchange: what a command asked for while another holds the port gets back.
// Nothing was sent, so nothing the instrument holds has changed.
inline constexpr std::int16_t kSerialPortBusy = 5;
inline constexpr std::int16_t kSerialZel250 = 1;
inline constexpr std::int16_t kSerialJ810 = 2;
inline std::string gSerialCommand;
inline std::string gSerialReply;
inline std::int16_t gSerialStatus = kSerialWaiting;
inline std::int16_t gSerialBusy = kFalse;
inline std::int16_t gSerialDevice = 0;
inline std::int16_t gSerialExpectedReply = 0;
// Counts of 200 ms ticks, lowered by Timerucn to 0: the wait of WaitTenths and the two shot
// watchdogs of the controller poll.
inline std::int16_t gTickCountdown1 = 0;
inline std::int16_t gTickCountdown2 = 0;
inline std::int16_t gTickCountdown3 = 0;
// Puts this block and the autorun's series state back (part of ResetAppState).
void ResetMainWindowState();

// --- Autorun (profile section AutoRun) ------------------------------------------------------
// A series runs; it fires by acquisition readiness (True) or by time; its period (s), the
// seconds to its next shot and the shots it has requested.
inline std::int16_t gAutorunOn = kFalse;
inline std::int16_t gAutorunAcqMode = kFalse;
inline std::int32_t gAutorunPeriod = 60;
inline std::int32_t gAutorunCountdown = 0;
inline std::int32_t gAutorunShotsDone = 0;
inline std::int16_t gAutorunRepeat = 0;  // number of shots of the autorun
inline std::int16_t gAutorunMode = 0;    // read and written back, no other use
// True while one autorun tick runs: a tick that comes meanwhile (a message box lets events run)
// does nothing.
inline bool gAutorunStepRunning = false;

// --- Main-window instrument strip ---------------------------------------------------------------
inline std::int16_t gVoltmeterShown = kFalse;      // the voltmeter frame is switched on
inline std::int16_t gMeterPhysicalUnits = kFalse;  // the voltmeter shows physical units, not mV

// --- Wait cursor ---------------------------------------------------------------------------------
// The hourglass is shown (SetWaitCursor).
inline bool gWaitCursorShown = false;

// The graph-window slot tables above back to their start: 5 free slots per kind, no active
// window.
void ResetWindowTables();

// Puts every value above, and the installed devices (core/installed_devices_state.h), back to
// their start-of-process values (tests).
void ResetAppState();

}  // namespace core
