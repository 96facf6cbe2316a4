#include "data/data_state.h"

#include "data/data3d.h"
#include "data/data_line_index.h"
#include "data/temp_folder.h"

#include <utility>
#include "data/file_dialog_hooks.h"
#include "data/huge_trace.h"
#include "platform/process_reset.h"

namespace data {

void ResetDataState() {
  gFilePath.clear();
  gLastFiles = RecentFileList{};
  gSaveOptions = SaveOptions{};
  gSavePlus = SavePlusSettings{};
  gTempFiles = TempFileSettings{};
  ForgetTemporaryFilesOfThisRun();
  gLoadPatternIndex = 0;
  gSavePatternIndex = 0;
  gTempFolder.clear();
  gLoadInNewWindow = -1;
  gChosenAnalysisWindow = -1;
  gLoadDialogOpen = 0;
  gImportCallerKind = 0;
  gImportCallerIndex = 0;
  gImportFromClipboard = 0;
  gLoadDialog3D = 0;
}

bool AddRecentFileEntry(const std::string& path, RecentFileList& list) {
  if (list[1] == path) return false;
  const std::string entry = path;  // path may be one of the entries that the shift moves
  int from = kRecentFileCount;     // the entry that is overwritten by the shift
  for (int i = 2; i <= kRecentFileCount; ++i) {
    if (list[i] == entry) {
      from = i;
      break;
    }
  }
  for (int i = from; i > 1; --i) list[i] = std::move(list[i - 1]);
  list[1] = entry;
  return true;
}

}  // namespace data

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_data = [] {
  platform::RegisterResettable("data state", platform::kResetData, &data::ResetDataState);
  // The noted line positions of text files, and the scans of their X under way.
  platform::RegisterResettable("data line indexes", platform::kResetData,
                               &data::ForgetDataLineIndexes);
  // The binary 3-D reader's threads as a test set them.
  platform::RegisterResettable("3-D read threads", platform::kResetData,
                               [] {
                                 data::testing::SetData3DReadThreads(0);
                                 data::testing::SetData3DChunkReadFunction(nullptr);
                               });
  platform::RegisterResettable("zoom helpers", platform::kResetData,
                               [] { data::testing::SetZoomHelpers(0); });
  platform::RegisterResettable("zoom read parts", platform::kResetData,
                               [] { data::testing::SplitZoomReadsEvery(0); });
  platform::RegisterHooks<data::gFileDialogs>("data::gFileDialogs", platform::kResetData);
  return true;
}();
