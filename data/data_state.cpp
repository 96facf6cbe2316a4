#include "data/data_state.h"

namespace data {

void ResetDataState() {
  gFilePath.clear();
  gLoadList = LoadList{};
  gLastFiles = RecentFileList{};
}

}  // namespace data
