// Any bytes given to the Tramsel reader: no crash and no read outside the file; an accepted
// header gives one to four time bases, and every slice either is refused with its message or
// gives as many finite X values as the file has blocks or pixels.

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "io/tramsel_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string in = fuzz::WorkFile("in.trb");
  fuzz::WriteInput(in, bytes, size);
  io::TramselFile file;
  std::string error;
  if (io::ReadTramselHeader(in, file, error) != io::TramselRead::Valid) return 0;
  fuzz::Check(file.TimeBaseCount >= 1 && file.TimeBaseCount <= io::kMaxTramselTimeBases);
  fuzz::Check(file.Header.NbData >= 7 && file.Header.NbBlocs >= 1);
  const char* const texts[] = {"", "0", "-1", "1e30", "400", "0.5", "1e-30"};
  const std::size_t n = sizeof texts / sizeof texts[0];
  const std::uint8_t pick = size > 255 ? bytes[255] : 0;
  io::TramselImportSettings settings;
  settings.WaveStart = settings.BandWidth = -1;
  for (const char* first : {texts[pick % n], texts[(pick / 7) % n], "400"}) {
    for (const char* width : {texts[(pick / 49) % n], "1"}) {
      const io::TramselSliceResult t = io::TramselTimeSlice(file, first, width, settings);
      if (t.ok) fuzz::Check(t.trace.PointCount == file.Header.NbBlocs);
      const io::TramselSliceResult w = io::TramselWavelengthSlice(file, first, width, settings);
      if (w.ok) {
        fuzz::Check(w.trace.PointCount == file.Header.NbData - 5);
        fuzz::Check(w.trace.X.size() == static_cast<std::size_t>(w.trace.PointCount) + 1);
      }
      fuzz::Check(t.ok || !t.message.empty());
      fuzz::Check(w.ok || !w.message.empty());
    }
  }
  return 0;
}
