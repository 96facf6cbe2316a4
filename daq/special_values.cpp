#include "daq/special_values.h"

#include <cmath>

#include "core/installed_devices.h"
#include "core/numeric.h"

namespace daq {
namespace {

double number(std::string_view text) {
  return core::TypedValue(text);
}

}  // namespace

SpecialValues SpecialValuesOf(const CdCalibration& cd) {
  SpecialValues v;
  v.Tolerance = core::FormatSignificant(cd.Tolerance, 6, false);
  v.MaxOK = core::FormatSignificant(cd.VOKmax, 6, false);
  v.MinOK = core::FormatSignificant(cd.VOKmin, 6, false);
  v.KDac0 = core::FormatSignificant(cd.kDac0, 6, false);
  v.HVCalibration = core::FormatSignificant(cd.HVCalibration, 6, false);
  v.Etalonnage = core::ShownNumber(cd.Etalonnage);
  for (std::size_t i = 1; i <= kCdGainCount; ++i) {
    v.Offset[i] = core::ShownNumber(cd.V1Offset[i] * 1000.0f);
  }
  return v;
}

SpecialValues SpecialDefaults(const core::Installation& installed) {
  SpecialValues v;
  v.Tolerance = "9";
  v.MaxOK = "8";
  v.MinOK = "5";
  v.KDac0 = core::FormatSignificant(installed.zel250 ? 0.002f : 0.005f, 6, false);
  v.Etalonnage = "1";
  for (std::size_t i = 1; i <= kCdGainCount; ++i) v.Offset[i] = "0";
  v.HVCalibration = "1";
  return v;
}

SpecialCheck ApplySpecialValues(const SpecialValues& values, CdCalibration& cd) {
  struct Bound {
    SpecialBox box;
    const char* name;
    const std::string* text;
  };
  const Bound bounds[] = {{SpecialBox::Tolerance, "Tolerance", &values.Tolerance},
                          {SpecialBox::MaxOK, "Max. OK", &values.MaxOK},
                          {SpecialBox::MinOK, "Min. OK", &values.MinOK}};
  for (const Bound& b : bounds) {
    const double v = number(*b.text);
    if (!(v >= 0 && v <= 10)) return {b.box, std::string(b.name) + " must be within [0, 10]"};
  }
  const auto tolerance = static_cast<float>(number(values.Tolerance));
  const auto maxOK = static_cast<float>(number(values.MaxOK));
  const auto minOK = static_cast<float>(number(values.MinOK));
  if (!(minOK < maxOK && maxOK <= tolerance)) {
    return {SpecialBox::MinOK,
            "V2 bounds must be set such as :\r\n Min. OK < Max. OK <= Tolerance "};
  }
  // A calibration factor of 0 or less would zero or invert every value computed with it.
  const struct {
    SpecialBox box;
    const char* name;
    double value;
  } factors[] = {
      {SpecialBox::KDac0, "Calibration (V/nm)", number(values.KDac0)},
      {SpecialBox::HVCalibration, "HV calibration", number(values.HVCalibration)},
      {SpecialBox::Etalonnage, "CD calibration", number(values.Etalonnage)},
  };
  for (const auto& f : factors) {
    if (!(f.value > 0) || !std::isfinite(f.value)) {
      return {f.box, std::string(f.name) + " must be a positive number"};
    }
  }

  cd.Tolerance = tolerance;
  cd.VOKmax = maxOK;
  cd.VOKmin = minOK;
  cd.kDac0 = static_cast<float>(number(values.KDac0));
  for (std::size_t i = 1; i <= kCdGainCount; ++i) {
    cd.V1Offset[i] = static_cast<float>(number(values.Offset[i])) * 0.001f;
  }
  cd.HVCalibration = static_cast<float>(number(values.HVCalibration));
  cd.Etalonnage = number(values.Etalonnage);
  return {};
}

}  // namespace daq
