/*
 * Turns the stored gain and offset calibration into box texts and back, and supplies default texts
 * for the same boxes. Applying formats the current calibration again and compares each box with
 * that text to tell a changed box from an untouched one, so the dialog must be filled through the
 * same formatting. The values then pass range, order, sign and single-precision checks, and the
 * first refusal returns at once. Storing starts only after the last check, so a refused set leaves
 * the calibration as it was.
 */
#include "daq/special_values.h"

#include <array>
#include <cmath>

#include "core/installed_devices.h"
#include "core/numeric.h"

namespace daq {
namespace {

double number(std::string_view text) {
  return core::TypedValue(text);
}

// The gains the offsets are for, as the dialog heads them.
constexpr const char* kGainNames[] = {"", "1", "3", "10", "30", "100"};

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
    // The offsets are held in volts and shown in millivolts, so 0.0025 V becomes 2.5;
    // ApplySpecialValues scales by 0.001 on the way back.
    v.Offset[i] = core::ShownNumber(cd.V1Offset[i] * 1000.0f);
  }
  return v;
}

// Gives texts only: no calibration changes until ApplySpecialValues accepts them. The three bounds
// meet its order check, 5 < 8 <= 9.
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
  // A box still showing the calibration's own value (six significant digits) keeps it whole:
  // read back, its text would move a value nobody changed.
  const SpecialValues shown = SpecialValuesOf(cd);
  const double tolerance = core::TypedOrKept(values.Tolerance, shown.Tolerance, cd.Tolerance);
  const double maxOK = core::TypedOrKept(values.MaxOK, shown.MaxOK, cd.VOKmax);
  const double minOK = core::TypedOrKept(values.MinOK, shown.MinOK, cd.VOKmin);
  struct Bound {
    SpecialBox box;
    const char* name;
    double value;
  };
  const Bound bounds[] = {{SpecialBox::Tolerance, "Tolerance", tolerance},
                          {SpecialBox::MaxOK, "Max. OK", maxOK},
                          {SpecialBox::MinOK, "Min. OK", minOK}};
  for (const Bound& b : bounds) {
    // The condition is negated so that a NaN, which fails both comparisons, is refused as well.
    // The limits 0 and 10 themselves pass.
    if (!(b.value >= 0 && b.value <= 10))
      return {b.box, std::string(b.name) + " must be within [0, 10]"};
  }
  // Compared as floats because they are stored as floats: a minimum of 5 and a maximum of
  // 5.00000001 differ as doubles but round to the same float, and are refused. A maximum equal to
  // the tolerance passes.
  if (!(static_cast<float>(minOK) < static_cast<float>(maxOK) &&
        static_cast<float>(maxOK) <= static_cast<float>(tolerance))) {
    return {SpecialBox::MinOK,
            "V2 bounds must be set such as :\r\n Min. OK < Max. OK <= Tolerance "};
  }
  // A calibration factor of 0 or less would zero or invert every value computed with it.
  const struct {
    SpecialBox box;
    const char* name;
    double value;
  } factors[] = {
      {SpecialBox::KDac0, "Calibration (V/nm)",
       core::TypedOrKept(values.KDac0, shown.KDac0, cd.kDac0)},
      {SpecialBox::HVCalibration, "HV calibration",
       core::TypedOrKept(values.HVCalibration, shown.HVCalibration, cd.HVCalibration)},
      {SpecialBox::Etalonnage, "CD calibration",
       core::TypedOrKept(values.Etalonnage, shown.Etalonnage, cd.Etalonnage)},
  };
  // The code below takes these entries by position, 0 for the DAC calibration, 1 for the high
  // voltage and 2 for the CD calibration, so their order must not change.
  for (const auto& f : factors) {
    // An infinity passes the comparison with 0, hence the separate test for a finite value.
    if (!(f.value > 0) || !std::isfinite(f.value)) {
      return {f.box, std::string(f.name) + " must be a positive number"};
    }
  }
  // Every value but the CD calibration is kept in single precision: a box it cannot hold is
  // refused, naming it, and nothing is kept.
  const struct {
    SpecialBox box;
    const char* name;
    double value;
    const std::string& typed;
  } singles[] = {
      {SpecialBox::Tolerance, "Tolerance", tolerance, values.Tolerance},
      {SpecialBox::MaxOK, "Max. OK", maxOK, values.MaxOK},
      {SpecialBox::MinOK, "Min. OK", minOK, values.MinOK},
      {SpecialBox::KDac0, "Calibration (V/nm)", factors[0].value, values.KDac0},
      {SpecialBox::HVCalibration, "HV calibration", factors[1].value, values.HVCalibration}};
  for (const auto& b : singles) {
    core::TypedSingles narrow;
    narrow(b.value, b.name, b.typed);
    if (narrow.refused()) return {b.box, narrow.refusal()};
  }
  std::array<float, kCdGainCount + 1> offsets{};
  for (std::size_t i = 1; i <= kCdGainCount; ++i) {
    // An untouched offset is neither read back nor checked, and its element here stays 0.
    if (values.Offset[i] == shown.Offset[i]) continue;
    core::TypedSingles narrow;
    offsets[i] = narrow(number(values.Offset[i]),
                        "Offset (mV) at gain " + std::string(kGainNames[i]), values.Offset[i]);
    if (narrow.refused()) return {SpecialBox::Offset, narrow.refusal(), i};
  }

  cd.Tolerance = static_cast<float>(tolerance);
  cd.VOKmax = static_cast<float>(maxOK);
  cd.VOKmin = static_cast<float>(minOK);
  cd.kDac0 = static_cast<float>(factors[0].value);
  for (std::size_t i = 1; i <= kCdGainCount; ++i) {
    // Repeats the comparison of the check loop, with texts taken before cd was changed. Without it
    // the 0 left for an untouched offset would overwrite the stored one. A typed 2.5 mV is stored
    // as 0.0025 V.
    if (values.Offset[i] != shown.Offset[i]) cd.V1Offset[i] = offsets[i] * 0.001f;
  }
  cd.HVCalibration = static_cast<float>(factors[1].value);
  cd.Etalonnage = factors[2].value;
  return {};
}

}  // namespace daq
