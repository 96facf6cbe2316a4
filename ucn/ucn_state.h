#pragma once
// Module-level state of the syringe-controller subsystem: the settings of fxucn.ini, the hardware
// catalogues and the per-position working values, the controller data table of the loaded
// program, and the few values other subsystems read by name. Arrays over positions and motors
// are 1-based (index 0 unused).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ucn/data_download.h"
#include "ucn/mixing_program.h"

namespace ucn {

// --- Counts of the catalogues -------------------------------------------------------------
inline constexpr int kMixerModelCount = 15;      // models 0..14
inline constexpr int kBuiltinSyringeCount = 17;  // built-in types 0..16
inline constexpr int kMaxCustomSyringes = 10;    // custom type k is catalogue entry 17 + k
inline constexpr int kSyringeSlots = kBuiltinSyringeCount + kMaxCustomSyringes;
inline constexpr int kCuvetteCount = 9;  // cuvettes 0..8
inline constexpr int kMaxPositions = 5;  // syringe positions and motors 1..5
inline constexpr int kTableRows = 3998;  // rows of the controller data table
inline constexpr int kTableCols = 9;

template <class T>
using PerPosition = std::array<T, kMaxPositions + 1>;

// --- Catalogue records ----------------------------------------------------------------------
struct MixerModel {
  std::string name;  // 19 characters, blank-padded
  std::int16_t syringeCount = 0;
  std::string kind;  // "S" stopped-flow, "Q" quench-flow
  std::string code;  // program-file code
  std::uint8_t compatibleCount = 0;
  std::array<std::uint8_t, 6> compatibleSyringes{};
};

struct SyringeType {
  std::string description;
  float diameter = 0;       // mm
  std::int32_t travel = 0;  // microsteps
  float ulPerMicrostep = 0;
  float ulPerFullStep = 0;
  float screwPitch = 0;  // mm per turn
};

struct Cuvette {
  std::string name;
  float deadVolume = 0;        // µl
  float defaultTotalFlow = 0;  // ml/s
};

// One delay-line list: entries lower .. lower + size - 1, a real volume (µl) and a caption.
struct DelayLineList {
  std::int16_t lower = 0;
  std::vector<float> volumes;
  std::vector<std::string> captions;
  std::int16_t upper() const { return static_cast<std::int16_t>(lower + volumes.size() - 1); }
};

struct DelayLineVolumes {
  DelayLineList list1;              // entries 0..7, 0 = no delay line
  DelayLineList list2;              // entries 1..5, mixer model 5
  std::array<float, 6> ejection{};  // ejection lines 1..5
};

// Own volume of each model at delay-line place 1 or 2, and the volume added without a line.
struct MixerVolumes {
  std::array<std::array<float, kMixerModelCount>, 3> own{};
  std::array<std::array<double, kMixerModelCount>, 3> added{};
};

inline std::array<MixerModel, kMixerModelCount> gMixerModels;
inline std::array<PerPosition<std::int16_t>, kMixerModelCount> gDefaultSyringeAtPosition{};
inline std::array<SyringeType, kSyringeSlots> gSyringeTypes;
inline std::int16_t gBuiltinSyringeCount = kBuiltinSyringeCount;
inline std::int16_t gCustomSyringeCount = 0;
inline std::array<Cuvette, kCuvetteCount> gCuvettes;
inline DelayLineVolumes gDelayLines;
inline MixerVolumes gMixerVolumes;

// --- Per-position working values and motor values -----------------------------------------
inline std::int16_t gSyringeCount = 5;
inline PerPosition<double> gSyringeTravel{};
inline PerPosition<float> gPositionStepVolume{};
inline PerPosition<float> gPositionFullStepVolume{};
inline PerPosition<double> gPositionMaxFlow{};
inline PerPosition<std::uint8_t> gMotorDividers{};
inline std::int16_t gMicrostepsPerTurn = 3200;
inline std::int16_t gSpeedMaxDefault = 0;

// --- Settings of fxucn.ini -----------------------------------------------------------------
inline std::string gProgramLoadFolder;
inline std::string gProgramSaveFolder;
inline std::int16_t gPrintSequence = 0;
inline std::int16_t gUcnPortNumber = 2;       // serial port of the controller, 2 = COM2
inline std::int16_t gUcnReceiveTimeout = 30;  // seconds a reply byte may take
inline std::int16_t gUcnSendTimeout = 30;
inline std::int32_t gUcnBaudRate1 = 19200;
inline std::int32_t gUcnBaudRate2 = 57600;
inline std::int16_t gUcnType = 1;  // 1 UCN-60 / UCN-20, 0 UCN-5x
inline std::int16_t gUcnFirmwareVersion = 0;
inline std::int16_t gMixerModel = 1;
inline std::int16_t gFreezeQuench = 0;
inline std::int16_t gHardStop = 0;
inline std::int16_t gManualHardStop = 0;
// The hard stop stays closed after an acquisition: the end of a kinetic acquisition does not
// press the controller's Stop (flag).
inline std::int16_t gKeepHSclosed = 0;
inline std::int16_t gUseSynchroOut = 0;
inline std::int16_t gSequenceMode = 1;  // 1 classic, 2 ratio
inline std::int16_t gManualSpeed = 4;   // jog speed level 1..6
inline std::int16_t gSelectedCuvette = 0;
inline std::int16_t gUseQLXMixer = 0;
inline PerPosition<std::int16_t> gSyringeAtPosition{};
inline PerPosition<std::int32_t> gVolumeLimits{};
inline PerPosition<std::int32_t> gSpeedMin{};
inline PerPosition<std::int32_t> gSpeedMax{};
inline std::int16_t gOverheatingProtection = -1;
inline std::int16_t gAutoAcceleration = -1;
inline float gHardStopLead = 0;                // ms
inline std::int32_t gTimeOpenHardStop = 1000;  // ms
inline std::int32_t gMaxPhaseTime = 60000;     // ms
inline std::int16_t gDelayLine1 = 0;
inline std::int16_t gDelayLine2 = 0;
inline std::int16_t gEjectionDelayLine = 1;
inline float gPulseDelayVolume = 4;         // µl
inline std::int16_t gMaxFlowPulse = 250;    // µl/s
inline std::int32_t gPulseDuration = 1000;  // µs
inline std::int32_t gPulseVolMax = 500;     // nl
inline std::int16_t gAutoPulse = -1;
inline std::int16_t gAccSpeedLimit = 47;
inline std::int16_t gAccSpeed = 56;
inline std::int16_t gAccTime = 5000;
inline std::int16_t gAlimOffEnabled = -1;
inline std::int16_t gTacc5x = 1560;
inline std::int16_t gTacc60 = 1667;
inline std::int16_t gTdec5x = 1560;
inline std::int16_t gTdec60 = 0;
inline std::int16_t gAccLim = 1000;
inline std::int16_t gUcn5xAsUcn60 = 0;

// --- The mixing program of the editors and the shots -----------------------------------------
inline MixingProgram gMixingProgram;

// --- Controller data table ----------------------------------------------------------------
// Rows 1..3998 by columns 1..9 (index 0 unused in both).
using DataTable = std::array<std::array<std::int32_t, kTableCols + 1>, kTableRows + 1>;
inline DataTable UcnDataTable{};
inline std::int16_t gUcnTableRowCount = 0;
// The step-generator blocks of the current download. Cleared at the start of each download, not
// between motors: a terminator keeps what an earlier motor left at its index.
inline MotorBlockList gMotorBlocks{};
inline std::int32_t gShotDuration = 1;  // s

// --- Shared with the windows and runs of other subsystems -------------------------------------
// The link, its requests, the shots left and the shot display's state belong to the shot
// controller (shot_controller.h). What other subsystems read here by name: the controller's
// temperature, °C (0.1 °C resolution), and whether it was read (flag), as the poll last read it
// at the voltmeter's request.
struct UcnTemperature {
  float Celsius = 0;
  std::int16_t Valid = 0;
};
inline UcnTemperature gUcnTemperature;

// --- The syringe jog window -------------------------------------------------------------------
inline std::int16_t gJogWindowOpen = 0;  // the syringe jog window is open
inline std::int16_t gJogSyringe = 0;     // the jog window's current syringe, 0 before the first

// --- Stopped-flow description of the loaded mixing program --------------------------------
// Copied into the stopped-flow fields of the acquired traces' headers.
inline std::string gShotMixerText;    // mixer (SfTitle)
inline std::string gShotProgramText;  // program table (SfSequence)
inline std::string gShotOptionsText;  // options (SfConfig)

// Puts every value above back to its start-of-process value (tests).
void ResetUcnState();

}  // namespace ucn
