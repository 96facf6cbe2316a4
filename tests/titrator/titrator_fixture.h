#pragma once
// The titrator on a configured mixer: the controller's catalogues and settings as the main
// window loads them (model 3, HVX-4 /S, four syringes), the titrator syringes and default
// steps set, the editor counted as loaded, message boxes answered.

#include <gtest/gtest.h>

#include "tests/ucn/ucn_fixture.h"
#include "titrator/titrator_files.h"
#include "titrator/titrator_state.h"
#include "ucn/catalogues.h"

namespace fxtest {

class TitratorTest : public UcnTest {
 protected:
  void SetUp() override {
    UcnTest::SetUp();
    writeIni("[UcnDevice]\r\nIndex=3\r\n");
    startUp();
    titrator::SetTitratorSyringes();
    titrator::gTitratorFormLoaded = -1;
  }
  void TearDown() override {
    core::gEastAsianLocale = 0;
    UcnTest::TearDown();
  }
  titrator::TitratorGrid& grid() { return titrator::gTitratorGrid; }
  // Fills a line: volume of syringe A and repeat.
  void line(int row, const std::string& volume, const std::string& repeat = "") {
    grid().at(row, 2) = volume;
    grid().at(row, grid().repeatCol()) = repeat;
  }
  // Microsteps of syringe position p holding v µl.
  static float microsteps(int p, double v) {
    return static_cast<float>(v / ucn::SyringeStepVolume(static_cast<std::int16_t>(p)));
  }
};

}  // namespace fxtest
