// Any bytes given to the mixing-program reader, for a stopped-flow and a quench-flow mixer: no
// crash, no phase count past the cell table, and an accepted phase program written back is read
// again with the same phases, whatever line breaks its texts held.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "programs/program_files.h"
#include "ucn/catalogues.h"
#include "ucn/ucn_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const bool ready = [] {
    ucn::InitMixerModels();
    return true;
  }();
  (void)ready;
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  for (std::int16_t model : {std::int16_t{2}, std::int16_t{13}}) {
    ucn::gMixerModel = model;
    ucn::gSyringeCount = ucn::gMixerModels[model].syringeCount;
    for (bool ratioOpen : {false, true}) {
      const programs::ProgramFileRead r = programs::ParseProgramFile(input, !ratioOpen, ratioOpen);
      if (!r.ok) continue;
      fuzz::Check(r.program.phaseCount >= 0 && r.program.phaseCount <= ucn::kPhaseCount);
      if (r.kind != programs::ProgramFileKind::Phase) continue;
      const std::string text =
          programs::PhaseProgramText(r.program, r.program.driveSequence, r.program.phaseCount);
      const programs::ProgramFileRead again = programs::ParseProgramFile(text, true, false);
      fuzz::Check(again.ok);
      fuzz::Check(again.program.phaseCount == r.program.phaseCount);
    }
  }
  return 0;
}
