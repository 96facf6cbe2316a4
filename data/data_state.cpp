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
  gLoadInNewWindow = -1;
  gChosenAnalysisWindow = -1;
  gLoadDialogOpen = 0;
  gImportCallerKind = 0;
  gImportCallerIndex = 0;
  gImportFromClipboard = 0;
}

}  // namespace data
