#include "titrator/titrator_state.h"

#include "titrator/peltier.h"

namespace titrator {

void ResetTitratorState() {
  gTitratorSteps = TitratorSteps{};
  gAutoTitration = AutoTitration{};
  gTitratorGrid = TitratorGrid{};
  Init_grid1(gTitratorGrid);
  gTitratorLineCount = 0;
  gSyringeA = 1;
  gSyringeB = 2;
  gSyr2As1 = -1;
  gActionNames = {"Syr. 1 pull  ", "Syr. 1 push  ", "Syr. 2 pull  ", "Syr. 2 push  "};
  gTitratorFormLoaded = 0;
  gTitratorCaption = "Titrator - *.*";
  gTitratorRunOpen = 0;
  gPeltierTemperature = 0;
  gPeltierSlope = 0;
  gPeltierOffset = 0;
  gPeltierSetPoint = 20;
  gTitratorMode = 0;
  gPushFlowRate = 100;
  gPullFlowRate = 100;
}

}  // namespace titrator
