#pragma once
// Download of the controller data table: per motor a list of step-generator blocks (period,
// count, flags, repeat) with a 16-bit sum check, and for motor 1 the synchro events; byte by
// byte with echoes before firmware 12, in packets of 700 bytes from firmware 12 on.

#include <array>
#include <cstdint>
#include <vector>

namespace ucn {

inline constexpr int kMaxMotorBlocks = 4000;

struct UcnMotorBlock {
  std::int32_t period = 0;
  std::int32_t count = 0;
  std::int32_t flags = 0;
  std::int32_t repeat = 0;
};

// Blocks 1..4000 of the current download (index 0 unused), kept in ucn::gMotorBlocks.
using MotorBlockList = std::array<UcnMotorBlock, kMaxMotorBlocks + 1>;

// Builds motor k's blocks from the data table; false on a build error (a row beyond the
// motor's speed limits, a period outside 1..65535, a remainder that cannot reach 280, more
// than 4000 blocks, no timed row). blockCount: the terminator's index.
bool BuildMotorBlocks(int motor, std::int32_t& blockCount);
// Synchro event bytes of the timed rows, last row first; synchroError set for a synchro
// value other than 0 or 1 (counted as 0).
std::vector<std::uint8_t> SynchroEvents(bool& synchroError);
std::int32_t TimedRowCount();

// Called by the poll when the download request is raised; clears it. Sets the link's download
// error and arm-after-download flags.
void DownloadDataTable();

}  // namespace ucn
