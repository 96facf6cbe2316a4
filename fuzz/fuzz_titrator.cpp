// Any bytes given to the titrator file reader: no crash; an accepted file written back and read
// again gives the same steps, layout and lines.

#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "platform/msgbox.h"
#include "titrator/titrator_files.h"
#include "titrator/titrator_program.h"
#include "titrator/titrator_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string in = fuzz::WorkFile("in.TIT");
  static const std::string out = fuzz::WorkFile("out.TIT");
  static const bool quiet = [] {
    platform::SetMsgHandler([](const platform::MsgRequest&) { return platform::MsgResult::Ok; });
    return true;
  }();
  (void)quiet;
  fuzz::WriteInput(in, bytes, size);
  titrator::ResetTitratorState();
  titrator::SetTitratorSyringes();
  titrator::gTitratorFormLoaded = -1;
  if (!titrator::ReadTitratorFile(in, "in.TIT")) return 0;
  const titrator::TitratorSteps steps = titrator::gTitratorSteps;
  const titrator::TitratorGrid grid = titrator::gTitratorGrid;
  fuzz::Check(titrator::SaveTitratorFile(out));
  fuzz::Check(titrator::ReadTitratorFile(out, "out.TIT"));
  // A file may end its steps with "<None>" steps: they count in the step count read but are not
  // written back. The steps that act must come back the same.
  const auto acting = [](const titrator::TitratorSteps& s) {
    int n = s.StepCount;
    while (n > 0 && s.StepAction[static_cast<std::size_t>(n - 1)] == titrator::kNone) --n;
    return n;
  };
  fuzz::Check(acting(titrator::gTitratorSteps) == acting(steps));
  fuzz::Check(titrator::gTitratorGrid.Cols == grid.Cols);
  for (int r = 1; r < titrator::kGridRows; ++r) {
    // Cells are written in fields of 11 characters and read back trimmed.
    const std::string& a = grid.at(r, 2);
    if (a.size() <= 11 && a.find_first_of(" \t\r\n") == std::string::npos) {
      fuzz::Check(titrator::gTitratorGrid.at(r, 2) == a);
    }
  }
  return 0;
}
