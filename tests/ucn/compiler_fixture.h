#pragma once
// A compiler set-up with round numbers: 0.1 µl per microstep at every position, wide speed
// limits, full syringes, no pulse mode, no ramps, no power-off rows, no hard stop. Tests switch
// on what they look at.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "ucn/program_compiler.h"

namespace fxtest {

// Those settings for the three-syringe stopped-flow mixer (model 1).
inline ucn::CompilerSettings RoundCompilerSettings() {
  ucn::CompilerSettings s;
  s.title = "HVX-3 /S           ";
  s.mixerModel = 1;
  s.kind = "S";
  s.syringeCount = 3;
  s.ucnType = 1;
  s.powerOffAllowed = 0;
  s.alimOffEnabled = -1;
  s.autoPulse = 0;
  s.autoAcceleration = 0;
  for (int k = 1; k <= 5; ++k) {
    s.stepVolume[k] = 0.1f;
    s.speedMin[k] = 1000000;
    s.speedMax[k] = 1;
    s.positions[k] = 100000;
    s.travel[k] = 200000;
    s.volumeLimits[k] = 200000;
  }
  return s;
}

class CompilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::gDecimalSeparator = ".";
    s = RoundCompilerSettings();
  }
  void TearDown() override { core::gDecimalSeparator = "."; }

  // Phase p: duration (ms) and the cells of rows 2.. in order.
  void phase(int p, std::string ms, std::vector<std::string> rest = {}) {
    cells[1][p] = std::move(ms);
    for (std::size_t j = 0; j < rest.size(); ++j) cells[j + 2][p] = rest[j];
  }
  ucn::CompilerResult compile(const std::string& drive = "1(1:20)") {
    return ucn::CompileProgram(cells, 9, 21, drive, s, *table);
  }
  // Rows 1..count of the data table, columns 1..N+4.
  std::vector<std::vector<int>> tableRows(int count) const {
    std::vector<std::vector<int>> rows;
    for (int r = 1; r <= count; ++r) {
      rows.emplace_back((*table)[r].begin() + 1, (*table)[r].begin() + s.syringeCount + 5);
    }
    return rows;
  }
  static std::vector<std::vector<int>> rowsOf(const std::vector<ucn::StageRow>& tab, int cols) {
    std::vector<std::vector<int>> rows;
    for (const auto& r : tab) rows.emplace_back(r.begin() + 1, r.begin() + 1 + cols);
    return rows;
  }

  ucn::CompilerSettings s;
  ucn::PhaseCells cells;
  std::unique_ptr<ucn::DataTable> table = std::make_unique<ucn::DataTable>();
};

}  // namespace fxtest
