// The titrator printout's lines.

#include <gmock/gmock.h>

#include "titrator/titrator_print.h"
#include "titrator_fixture.h"

namespace {

using namespace titrator;
using fxtest::TitratorTest;

// The expected text is built from head (the steps) and tail (settings and line table), with a
// titrant block between them once automatic titration is set. The printout follows the globals as
// they stand at each call, so both forms can be compared in one test.
TEST_F(TitratorTest, PrintoutWithAndWithoutASequence) {
  // Indexes are zero-based and values are seconds: index 1 is step 2, where 90 prints as 1 mn 30
  // s, and index 5 is step 6.
  gTitratorSteps.StepParam[1] = 90;
  gTitratorSteps.StepParam[5] = 40;
  line(7, "25", "2");
  grid().at(7, 1) = "3:00";
  const std::string name = ucn::MixerTitle();
  const std::string syr1 = ucn::gSyringeTypes[ucn::gSyringeAtPosition[1]].description;
  const std::string syr4 = ucn::gSyringeTypes[ucn::gSyringeAtPosition[4]].description;
  const std::vector<std::string> head{"TITRATOR SEQUENCE",
                                      "",
                                      "Titrator steps",
                                      "Step 1 : Syr. 1 push  ",
                                      "Step 2 : Wait          : 1 mn 30 s",
                                      "Step 3 : Syr. 4 pull  ",
                                      "Step 4 : Wait          : 0 mn 1 s",
                                      "Step 5 : Trigger      ",
                                      "Step 6 : Measurement : 0 mn 40 s"};
  const std::vector<std::string> tail{"",
                                      "Push Flow Rate (ml/s) : 0.1",
                                      "Pull Flow Rate (ml/s) : 0.1",
                                      "Device : " + name,
                                      "Syringe 1 : " + syr1,
                                      "Syringe 2 : " + syr4,
                                      "",
                                      "Titrator lines",
                                      "Line\tTime (mn:s)\tSyr. 1 (\xB5l)\tRepeat",
                                      "1   \t0:00       \t           \t           ",
                                      "7   \t3:00       \t25         \t2          "};
  std::vector<std::string> expected = head;
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(TitratorPrintLines(), expected);

  // The 8, 6 and 0.2 reappear as titrant concentration, final concentration and step.
  gAutoTitration = {2, 0, 6, 0.2f, 30, -1, 8, 2};
  expected = head;
  for (const char* l : {"", "Titrant Mode", "Titrant concentration : 8", "Final concentration : 6",
                        "Concentration step : 0.2", "Volume to titrate (ml) : 2"}) {
    expected.push_back(l);
  }
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(TitratorPrintLines(), expected);
}

}  // namespace
