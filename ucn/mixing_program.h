#pragma once
// The mixing program as data: the phase cells as typed (8 rows by 20 phases, both from 1) and
// the rest of the program record. Its routines belong to the program editors.

#include <array>
#include <cstdint>
#include <string>

#include "platform/file_identity.h"

namespace ucn {

inline constexpr int kProgramRows = 8;
inline constexpr int kPhaseCount = 20;

// cells[row][phase]: row 1 duration (ms), rows 2..N+1 volumes (µl), then the line rows.
using PhaseCells = std::array<std::array<std::string, kPhaseCount + 1>, kProgramRows + 1>;

struct MixingProgram {
  PhaseCells phaseCells;
  std::int16_t phaseCount = 5;
  std::string driveSequence = "1(1:20)";
  std::string comments;
  std::array<std::string, 6> syringeContents;
  std::int32_t ageingTimeMs = 0;
  std::string filePath;
  // The file at filePath as it was read or last saved, so that a save over it can tell whether
  // another program wrote it since.
  platform::FileIdentity fileSource;
  std::int16_t modified = 0;
  std::array<float, 6> ratios{0, 1, 1, 1, 1, 1};
  std::int16_t nbStepsUp = 0;
  float fluxMaxTotal = 15;
  std::int16_t startAtStop = 0;
  std::int16_t timeBeforeStop = 10;
  std::array<std::string, 6> concentrations;
  std::int16_t ratioDefaultsPending = 0;
};

}  // namespace ucn
