#include "programs/ui/mixing_windows.h"

#include "programs/ui/program_editor.h"
#include "programs/ui/ratio_window_link.h"

namespace programs {

namespace {

class Windows final : public ucn::MixingWindows {
 public:
  bool programEditorGrid(std::int16_t& rows, std::int16_t& cols) const override {
    return OpenProgramEditorGrid(rows, cols);
  }
  bool ratioWindowVolume(double& totalVolume) const override {
    return OpenRatioWindowVolume(totalVolume);
  }
};

}  // namespace

const ucn::MixingWindows& OpenMixingWindows() {
  static const Windows windows;
  return windows;
}

}  // namespace programs
