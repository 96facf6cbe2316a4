/*
 * Answers the ucn::MixingWindows queries by forwarding them to the program editor and ratio window
 * functions, and words the question about saving the program file.
 */
#include "programs/ui/mixing_windows.h"

#include "programs/ui/program_editor.h"
#include "programs/ui/ratio_window_link.h"
#include "ucn/catalogues.h"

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
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const Windows windows;
  return windows;
}

platform::MsgResult AskToSaveProgramFile() {
  return platform::MsgBox("Do you want to save program file ?", platform::MsgButtons::YesNoCancel,
                          platform::MsgIcon::Question, ucn::MixerName());
}

}  // namespace programs
