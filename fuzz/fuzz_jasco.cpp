// Any bytes given to the Jasco reader: no crash and no read outside the file; an accepted file
// gives one to four traces of the declared point count, a refused one (its header, or X that
// single precision cannot hold) a message.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "io/jasco_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string in = fuzz::WorkFile("in.jws");
  fuzz::WriteInput(in, bytes, size);
  io::JascoRecord record;
  std::int32_t channels = 0;
  std::string message;
  const bool ok = io::ReadJascoHeader(in, record, channels, message);
  fuzz::Check(ok ? (channels >= 1 && channels <= 4 && message.empty()) : !message.empty());
  (void)io::JascoDateText(record.MeasurementDate);
  std::vector<io::ImportedTrace> traces;
  const bool loaded = io::LoadJascoTraces(in, traces, message);
  // A readable header may still give X that single precision cannot hold: refused, saying so.
  fuzz::Check(loaded ? ok : !message.empty());
  if (!loaded) return 0;
  fuzz::Check(traces.size() == static_cast<std::size_t>(channels));
  for (const io::ImportedTrace& t : traces) {
    fuzz::Check(t.PointCount == record.DataPoints);
    fuzz::Check(t.X.size() == t.Y.size() &&
                t.Y.size() == static_cast<std::size_t>(t.PointCount) + 1);
  }
  return 0;
}
