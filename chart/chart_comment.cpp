/*
 * Composes the text describing the spectrometer of a run from the input struct alone, keeping no
 * state. The ZEL-450 branch returns early, while the ZEL-250 branch appends its lines in a fixed
 * order, with emission and V0 lines present only when they apply. Each further line brings its own
 * CR LF in front, which is why optional lines can drop out without leaving a blank one.
 */
#include "chart/chart_comment.h"

#include "core/numeric.h"
#include "core/vb_text.h"
#include "daq/signal_conversion.h"
#include "spectro/zel250_slits.h"

namespace chart {

std::string PlainNumber(double value, int digits) {
  return core::VbStrText(value, digits);
}

namespace {

constexpr const char* kCrLf = "\r\n";

std::string diodeGain(std::int16_t index) {
  static constexpr const char* kGains[] = {"1", "2", "5", "10", "20", "50", "100", "200"};
  // An index outside 0..7 gives no text, so the gain label then stands without a value.
  if (index < 0 || index > 7) return {};
  return kGains[index];
}

bool measuresV0(std::int16_t mode) {
  return mode == daq::kSignalTransmittance || mode == daq::kSignalAbsorbance;
}

}  // namespace

std::string BuildSampleComment(const SampleCommentInput& in) {
  std::string c;
  if (in.Zel450) {
    c = "ZEL-450 Spectrometer";
    c += kCrLf;
    const auto at = [](double nm, bool known) {
      return known ? " at " + core::FormatWithDot(nm, "") + " nm" : std::string(" position unknown");
    };
    c += "Excitation" + at(in.ExcitationNm, in.ExcitationKnown);
    if (in.EmissionMono) c += ", Emission" + at(in.EmissionNm, in.EmissionKnown);
    c += kCrLf;
    c += "HV = " + in.HighVoltageLocale + " V";
    return c;
  }
  if (!in.Zel250) return c;
  c = "ZEL-250 Spectrometer";
  c += kCrLf;
  c += "Ex Bandwidth = " + spectro::SlitBandwidthText(in.ExcitationSlit) +
       "  Ex wavelength = " + in.ExcitationWave + " nm";
  if (!in.EmissionWave.empty()) {
    c += kCrLf;
    c += "Em Bandwidth = " + spectro::SlitBandwidthText(in.EmissionSlit) +
         "  Em wavelength : " + in.EmissionWave + " nm";
  }
  c += kCrLf;
  // The number brings its own leading blank: 450.5 rounds to the even 450 and reads "HV(ZEL) =
  // 450", with two blanks.
  c += "HV(ZEL) = " + PlainNumber(core::RoundHalfEven(in.HighVoltage));
  if (in.Reference1) c += "  Diode gain = " + diodeGain(in.DiodeGainIndex);
  c += kCrLf;
  // Seven digits suit a float: 0.1f widened to double would show as .100000001490116 at the
  // default 15.
  c += "Timebase = " + PlainNumber(in.Period, 7) + " s  " + PlainNumber(in.Points) + " pts";
  if (measuresV0(in.Mode1)) {
    c += kCrLf;
    c += "V0 = " + PlainNumber(in.V0Set1, 7);
  }
  if (measuresV0(in.Mode2)) {
    c += kCrLf;
    c += "Channel 3/4 : V0 = " + PlainNumber(in.V0Set2, 7);
  }
  return c;
}

}  // namespace chart
