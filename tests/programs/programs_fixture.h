#pragma once
// The controller's catalogues and settings as at start-up, an empty program and the program
// windows' state reset, for one mixer model at a time.

#include "programs/program_model.h"
#include "programs/programs_state.h"
#include "tests/ucn/ucn_fixture.h"
#include "ucn/catalogues.h"
#include "ucn/ucn_state.h"

namespace fxtest {

class ProgramsTest : public UcnTest {
 protected:
  void SetUp() override {
    UcnTest::SetUp();
    startUp();
    ucn::gMixingProgram = ucn::MixingProgram{};
  }
  void TearDown() override {
    ucn::gMixingProgram = ucn::MixingProgram{};
    UcnTest::TearDown();
  }
  // Makes `model` the current mixer with its default syringes.
  static void useModel(int model) {
    ucn::gMixerModel = static_cast<std::int16_t>(model);
    ucn::gSyringeCount = ucn::gMixerModels[model].syringeCount;
    for (int k = 1; k <= 5; ++k)
      ucn::gSyringeAtPosition[k] = ucn::gDefaultSyringeAtPosition[model][k];
    ucn::ApplySyringeTypes();
  }
  static ucn::PhaseCells& cells() { return ucn::gMixingProgram.phaseCells; }
};

}  // namespace fxtest
