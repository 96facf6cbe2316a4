// Any bytes given to the temperature sequence reader: no crash; an accepted file gives at least
// one phase, and written back and read again it gives the same phases, value for value.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "titrator/temperature_sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string in = fuzz::WorkFile("in.tpr");
  static const std::string out = fuzz::WorkFile("out.tpr");
  fuzz::WriteInput(in, bytes, size);
  std::vector<titrator::TemperaturePhase> phases;
  const titrator::TprRead r = titrator::ReadTemperatureSequenceFile(in, phases);
  if (r != titrator::TprRead::Ok) return 0;
  fuzz::Check(phases.size() >= 2);
  titrator::TemperatureSequence s;
  s.Phases = phases;
  s.SequenceCount = static_cast<std::int32_t>(phases.size()) - 1;
  titrator::SequenceMessage m;
  bool any = false;
  for (std::size_t i = 1; i < phases.size(); ++i) any = any || phases[i].Duration != 0;
  fuzz::Check(titrator::SaveTemperatureSequence(out, s, m) == any);
  if (!any) return 0;
  std::vector<titrator::TemperaturePhase> again;
  fuzz::Check(titrator::ReadTemperatureSequenceFile(out, again) == titrator::TprRead::Ok);
  fuzz::Check(again == phases);
  return 0;
}
