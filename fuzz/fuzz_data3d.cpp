// Any bytes given to the 3-D file readers: no crash, no endless search, no allocation from an
// unchecked count; the unit probe accepts what the loader accepts, and what the loader accepts
// is written in both forms and read back with its shape.

#include <cmath>
#include <cstdint>
#include <string>

#include "core/app_state.h"
#include "data/data3d.h"
#include "fuzz_input.h"

namespace {

bool distinctWavelengths(const data::Data3D& d) {
  for (std::size_t w = 0; w < d.Wavelengths.size(); ++w) {
    const double r = std::round(d.Wavelengths[w] * 100);
    if (!std::isfinite(r) || std::fabs(r) > 1e15) return false;
    if (w > 0 && r == std::round(d.Wavelengths[w - 1] * 100)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string in = fuzz::WorkFile("in.fx3a");
  static const std::string text = fuzz::WorkFile("out.fx3a");
  static const std::string binary = fuzz::WorkFile("out.dat");
  fuzz::WriteInput(in, bytes, size);
  core::gDecimalSeparator = size % 2 == 0 ? "." : ",";

  data::Data3D d;
  std::string timeUnit = "keep", valueUnit = "keep";
  const bool loaded = data::Read3DFile(in, d, timeUnit, valueUnit);
  std::string probeTime, probeValue;
  const bool probed = data::Get3DFileUnits(in, probeTime, probeValue);
  if (!loaded) {
    fuzz::Check(timeUnit == "keep" && valueUnit == "keep" && d.Values.empty());
    return 0;
  }
  fuzz::Check(d.isConsistent());
  fuzz::Check(probed && probeTime == timeUnit);

  data::Data3D back;
  std::string t, v;
  fuzz::Check(data::Write3DBinaryFile(binary, d, valueUnit));
  fuzz::Check(data::Read3DFile(binary, back, t, v));
  fuzz::Check(back.Wavelengths.size() == d.Wavelengths.size() &&
              back.Times.size() == d.Times.size());
  // The text form keeps wavelengths to 2 decimals: two that round alike become one block.
  if (distinctWavelengths(d) && timeUnit.find_first_of("\r\n\"") == std::string::npos &&
      valueUnit.find_first_of("\r\n\"") == std::string::npos) {
    fuzz::Check(data::Write3DTextFile(text, d, timeUnit, valueUnit));
    fuzz::Check(data::Read3DFile(text, back, t, v));
    fuzz::Check(back.Wavelengths.size() == d.Wavelengths.size() &&
                back.Times.size() == d.Times.size() && t == timeUnit && v == valueUnit);
  }
  return 0;
}
