#include "acq/kinetics_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "acq/acq_state.h"
#include "acq/daq_board.h"
#include "acq/signal_conversion.h"
#include "core/installed_devices.h"
#include "core/vb_text.h"
#include "spectro/spectro_state.h"
#include "spectro/zel250_slits.h"
#include "ucn/ucn_state.h"

namespace acq {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr std::array<int, 8> kPhotodiodeGains = {1, 2, 5, 10, 20, 50, 100, 200};

std::string Plain(double v) {
  return core::VbStrText(v, 15);
}
std::string PlainSingle(float v) {
  return core::VbStrText(v, 7);
}

bool MeasuresLevel(SignalType t) {
  return t == kSignalTransmittance || t == kSignalAbsorbance;
}

}  // namespace

std::string KineticsHeaderComment(int n, const ScopeSettings& s, const data::DataSetHeader& header,
                                  const std::string& excitationText,
                                  const std::string& emissionText) {
  const bool spectrometer = core::HasSpectrometer();
  const bool zel250 = core::gZel250Installed != 0;
  const bool set2 = n == 3 || n == 4;
  std::string c;
  if (spectrometer) c += core::SpectrometerModelName() + " Spectrometer" + kCrLf;
  if ((set2 ? s.Mode2 : s.Mode1) == kSignalAnisotropy) {
    c += std::string("Anisotropy ") + (AnisotropyFormat() == 2 ? "(T-format)" : "(EMFA)") + kCrLf;
  }
  c += "Y Unit : " + header.YUnit + ",  X Unit : " + header.XUnit;
  if (spectrometer) {
    const spectro::ScanSetup& scan = spectro::gScanSettings;
    c += std::string(kCrLf) + "Excitation wavelength : " + excitationText + " nm";
    if (zel250) c += " , Bandwidth : " + spectro::SlitBandwidthText(scan.SlitState[1]);
    if (!emissionText.empty()) {
      c += std::string(kCrLf) + "Emission wavelength : " + emissionText + " nm";
      if (zel250) c += " , Bandwidth : " + spectro::SlitBandwidthText(scan.SlitState[0]);
    }
    c += std::string(kCrLf) + "HV=" + Plain(core::RoundHalfEven(spectro::gHighVoltage[0])) + "V";
    if (ucn::gUcnTemperature.Valid) {
      c += "  Temp=" + core::VbSingleTextDot(ucn::gUcnTemperature.Celsius) +
           " \xB0"
           "C";
    }
    if (zel250 && s.Reference1) {
      const int g = gZel250Settings.PhotodiodeGain;
      if (g >= 0 && g < static_cast<int>(kPhotodiodeGains.size())) {
        c += " , Diode gain = " + std::to_string(kPhotodiodeGains[static_cast<std::size_t>(g)]);
      }
    }
  }
  for (int i = 1; i <= std::clamp<int>(s.TimeBasesNb, 0, kScopeMaxTimeBases); ++i) {
    const auto k = static_cast<std::size_t>(i);
    c += std::string(kCrLf) + "Timebase " + Plain(i) + " = " + PlainSingle(s.Period[k]) + " s  " +
         Plain(s.Points[k]) + " pts";
  }
  const spectro::ChannelReferences& refs = spectro::gChannelReferences;
  if (set2) {
    if (MeasuresLevel(s.Mode2))
      c += std::string(kCrLf) + "Channel 3/4 : V0 = " + PlainSingle(refs.V0[2]);
  } else if (MeasuresLevel(s.Mode1)) {
    c += std::string(kCrLf) + "V0 = " + PlainSingle(refs.V0[1]);
  } else if (s.Mode1 == kSignalCD) {
    const int g = std::clamp<int>(gCdCalibration.GainIndex, 1, kCdGainCount);
    c += std::string(kCrLf) + "CD range (+/- mD ) =" +
         Plain(core::ParseDoubleC(kCdGainLabels[static_cast<std::size_t>(g - 1)])) +
         "  CD Calibration =" + core::VbDoubleTextDot(gCdCalibration.Etalonnage);
  }
  return c;
}

std::string RunBoardFailureMessage(platform::BoardStatus status, const std::string& context,
                                   const std::string& boardText) {
  return "Acquisition error : " + std::to_string(status) + "\r\n\r\nContext: " + context + "\r\n" +
         boardText;
}

}  // namespace acq
