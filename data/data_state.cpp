#include "data/data_state.h"

namespace data {

void ResetDataState() {
  gFilePath.clear();
  gLoadList = LoadList{};
  gLastFiles = RecentFileList{};
  gSaveOptions = SaveOptions{};
  gSavePlus = SavePlusSettings{};
  gTempFiles = TempFileSettings{};
  gLoadPatternIndex = 0;
  gSavePatternIndex = 0;
  gTempFolder.clear();
}

}  // namespace data
