#pragma once
// The mixing-program compiler: a phase program and its drive sequence become the controller
// data table in seven stages (phase grid, blocks, rows in controller units, pulse mode,
// acceleration ramps, motor power, hard stop and valves). A pure function of its inputs: no
// window, no wait, no link traffic.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ucn/mixing_program.h"
#include "ucn/ucn_state.h"

namespace ucn {

// Everything the compiler reads besides the program: settings, catalogue and link values.
struct CompilerSettings {
  std::string title;  // the mixer model's catalogue name
  std::int16_t mixerModel = 1;
  std::string kind = "S";  // "S" stopped-flow, "Q" quench-flow
  std::int16_t syringeCount = 3;
  std::int16_t ucnType = 1;
  std::int16_t powerOffAllowed = 0;
  std::int16_t alimOffEnabled = -1;
  std::int32_t maxPhaseTime = 60000;  // ms
  PerPosition<float> stepVolume{};    // µl per microstep of the type fitted at each position
  PerPosition<std::int32_t> speedMin{};
  PerPosition<std::int32_t> speedMax{};
  PerPosition<float> positions{};  // microsteps
  PerPosition<double> travel{};
  PerPosition<std::int32_t> volumeLimits{};
  std::int16_t autoPulse = -1;
  std::int16_t maxFlowPulse = 250;    // µl/s
  std::int32_t pulseDuration = 1000;  // µs
  std::int32_t pulseVolMax = 500;     // nl
  std::int16_t autoAcceleration = -1;
  std::int16_t accTime = 5000;
  std::int16_t accSpeedLimit = 47;
  std::int16_t accSpeed = 56;
  std::int16_t tacc5x = 1560;
  std::int16_t tacc60 = 1667;
  std::int16_t accLim = 1000;
  std::int16_t ucn5xAsUcn60 = 0;
  std::int16_t hardStop = 0;
  float hardStopLead = 0;                // ms
  std::int32_t timeOpenHardStop = 1000;  // ms
};

class ShotController;

// The values above from the current settings and catalogues, and the link state of the
// controller the program is compiled for.
CompilerSettings CurrentCompilerSettings(const ShotController& shots);

// Rows of the numeric stage tables: index 1..9 like the data-table columns, 0 unused.
using StageRow = std::array<std::int32_t, kTableCols + 1>;
using PulseRow = std::array<double, kTableCols + 1>;

struct CompilerStages {
  std::vector<std::array<std::string, kProgramRows + 1>> tabGrid1Bis;  // per block, rows 1..8
  std::vector<StageRow> ucnTabBis;
  std::vector<std::int16_t> blockOfRow;  // block number (from 1) of each ucnTabBis row
  std::vector<PulseRow> ucnTabBis2;
  std::vector<StageRow> ucnTabTer;
  std::vector<StageRow> ucnTab4;
};

// A message shown on the way that does not stop the compile.
struct CompilerNotice {
  std::string text;
  std::string title;
};

// Why the compile stopped: the message, its title (none: the application's), and what the
// editor selects and focuses.
struct CompilerRefusal {
  std::string text;
  std::optional<std::string> title;
  std::int16_t selectRow = 0;       // grid row to select, 0 none
  std::int16_t selectColFirst = 0;  // grid columns selected in that row
  std::int16_t selectColLast = 0;
  bool selectAfterMessage = false;
  bool focusJogWindow = false;
};

struct CompilerResult {
  bool ok = false;
  std::optional<CompilerRefusal> refusal;
  std::vector<CompilerNotice> notices;
  CompilerStages stages;
  std::int16_t rowCount = 0;
  std::int32_t shotDuration = 1;  // s
};

// The five-syringe stopped-flow mixer cannot run on a UCN-5x.
std::optional<CompilerRefusal> CheckMixerOnController(const CompilerSettings& s);

// Compiles program rows 1..rows - 1 of phases 1..cols - 1 (the editor grid's counts, header
// row and label column included). On success `table` holds the program and result.rowCount
// its rows; on refusal `table` is partly written and must not be downloaded.
CompilerResult CompileProgram(const PhaseCells& cells, std::int16_t rows, std::int16_t cols,
                              const std::string& driveSequence, const CompilerSettings& settings,
                              DataTable& table);

// The single conversion of one block's cells into a row of controller units (columns 1..N+3).
// False when a value does not fit 32 bits or a syringe moves 0 µl per microstep.
bool ConvertPhaseCells(StageRow& row, const std::array<std::string, kProgramRows + 1>& cells,
                       const CompilerSettings& settings);

}  // namespace ucn
