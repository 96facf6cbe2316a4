/*
 * Builds the comment in two steps: CurrentCommentInputs gathers global and driver state into one
 * struct, then the builder for the instrument turns that struct into text. The small helpers
 * return an empty string when they have nothing to state, so the builders can append their results
 * without testing them.
 */
#include "spectra/spectrum_comments.h"

#include "core/app_state.h"
#include "core/vb_text.h"
#include "daq/daq_state.h"
#include "spectra/scan_grid.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel250_slits.h"
#include "ucn/ucn_state.h"

namespace spectra {

namespace {

constexpr const char* kCrLf = "\r\n";

std::string StrOf(float v) {
  return core::VbStrText(v, 7);
}

// The high voltage as a whole number (half to even) in the Str form.
std::string HighVoltageText(double v) {
  return core::VbStrText(core::RoundHalfEven(v), 15);
}

std::string TemperatureText(const CommentInputs& in) {
  if (!in.TemperatureValid) return std::string();
  // The literal is split because C is also a hex digit and would be taken into the escape. The
  // byte B0 is the degree sign in Latin-1, so the text is not UTF-8.
  return std::string("  Temp=") + core::VbSingleTextDot(in.Temperature) +
         " \xB0"
         "C";
}

std::string CorrectionText(const CommentInputs& in) {
  return in.Setup.Reference != 0 ? "Correction = diode" : "Correction = none";
}

std::string ScanSpeedText(std::int16_t index) {
  static constexpr const char* kSpeeds[] = {"8000", "4000", "2000", "1000",
                                            "500",  "250",  "125",  "60"};
  // Index 0 is the fastest, 8000, and index 7 the slowest, 60; outside the table there is no text.
  if (index < 0 || index > 7) return std::string();
  return std::string("Scan speed = ") + kSpeeds[index] + " nm/min";
}

std::string DiodeGainText(std::int16_t index) {
  static constexpr const char* kGains[] = {"1", "2", "5", "10", "20", "50", "100", "200"};
  if (index < 0 || index > 7) return std::string();
  return std::string("  Diode gain = ") + kGains[index];
}

// Must choose the same index as StoreScanRange, or the comment would quote the speed and duration
// of the other monochromator.
std::int16_t Scanned(const spectro::ScanSetup& setup) {
  return setup.ScannigMonochromator == 1 ? 1 : 0;
}

}  // namespace

CommentInputs CurrentCommentInputs(const spectro::SpectrometerServices& spectrometers) {
  CommentInputs in;
  in.Setup = spectro::gScanSettings;
  in.Wavelengths = spectrometers.position().wavelengths();
  in.EmissionMonoPresent = spectrometers.emissionMonochromatorInUse() ? core::kTrue : core::kFalse;
  const std::int16_t d = in.Setup.AcquisitionDuration[static_cast<std::size_t>(Scanned(in.Setup))];
  // An index outside the duration table gives 0 s instead of reading past its end.
  in.StepDuration = d >= 0 && d < spectro::kAcquisitionDurationCount
                        ? spectro::gAcquisitionDurations[static_cast<std::size_t>(d)]
                        : 0.0f;
  in.HighVoltage = spectrometers.highVoltage().volts[0];
  in.TemperatureValid = ucn::gUcnTemperature.Valid != 0;
  in.Temperature = ucn::gUcnTemperature.Celsius;
  in.PhotodiodeGain = daq::gZel250Settings.PhotodiodeGain;
  return in;
}

std::string Zel250SpectrumComment(const CommentInputs& in) {
  const spectro::ScanSetup& s = in.Setup;
  const std::string w0 = StrOf(in.Wavelengths[0]);
  const std::string w1 = StrOf(in.Wavelengths[1]);
  // The slits are numbered the other way round from the wavelengths: b1 is printed as the
  // excitation bandwidth and b0 as the emission one, while w0 is excitation and w1 emission.
  const std::string b0 = spectro::SlitBandwidthText(s.SlitState[0]);
  const std::string b1 = spectro::SlitBandwidthText(s.SlitState[1]);
  std::string t;
  // Tested before the general case of a mode other than 0, which would otherwise print an
  // excitation wavelength for mode 4 as well.
  if (s.Mode == 4) {
    t = "Excitation Bandwidth = " + b1;
  } else if (s.Mode != 0) {
    t = "Excitation wavelength = " + w0 + " nm" + "  Excitation Bandwidth = " + b1;
  } else if (s.FixedMonochromator == 1) {
    t = "Excitation Bandwidth = " + b1 + kCrLf + "Emission wavelength = " + w1 +
        " nm  Emission Bandwidth = " + b0 + kCrLf + CorrectionText(in);
  } else {
    t = "Excitation wavelength = " + w0 + " nm  Excitation Bandwidth = " + b1 + kCrLf +
        "Emission Bandwidth = " + b0 + kCrLf + CorrectionText(in);
  }
  t += kCrLf;
  // The line breaks around the speed are added regardless, so an unknown speed index leaves an
  // empty line here.
  t += ScanSpeedText(s.Speed[static_cast<std::size_t>(Scanned(s))]);
  t += kCrLf;
  t += "HV(ZEL) = " + HighVoltageText(in.HighVoltage) + " V";
  t += TemperatureText(in);
  if (s.Reference != 0) t += DiodeGainText(in.PhotodiodeGain);
  return t;
}

std::string Zel450SpectrumComment(const CommentInputs& in) {
  const spectro::ScanSetup& s = in.Setup;
  std::string t;
  if (s.Mode == 0) {
    // The line break belongs to the optional line, so without an emission monochromator no empty
    // line is left. The same holds for the correction, which is omitted when there is no
    // reference, where the ZEL-250 comment says "none".
    if (in.EmissionMonoPresent != 0) {
      t += s.FixedMonochromator == 1 ? "Emission wavelength = " + StrOf(in.Wavelengths[1])
                                     : "Excitation wavelength = " + StrOf(in.Wavelengths[0]);
      t += " nm";
      t += kCrLf;
    }
    if (s.Reference != 0) {
      t += "Correction = Ref. diode";
      t += kCrLf;
    }
  }
  t += "Acq duration = " + core::VbSingleTextDot(in.StepDuration) + " s" + kCrLf;
  t += "HV = " + HighVoltageText(in.HighVoltage) + " V";
  t += TemperatureText(in);
  return t;
}

}  // namespace spectra
