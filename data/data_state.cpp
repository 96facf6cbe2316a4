#include "data/data_state.h"

namespace data {

void ResetDataState() {
  gSaveOptions = SaveOptions{};
  gSavePlus = SavePlusSettings{};
  gTempFiles = TempFileSettings{};
  gLoadList = LoadList{};
  gLastFiles = {};
  gFilePath.clear();
  gLoadPatternIndex = 0;
  gSavePatternIndex = 0;
  gTempFolder.clear();
}

}  // namespace data
