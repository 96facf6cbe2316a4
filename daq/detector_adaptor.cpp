/*
 * Builds the configuration and high-voltage words of the detector adaptor and shifts them out
 * through the board. ApplyAdaptorSettings picks the routing, filter and offset for a window kind
 * and passes them to the two write functions. These compare each request with
 * spectro::gAdaptorWords, which holds what was last sent, and skip a word that has not changed.
 * That record must therefore match the hardware: a wrong entry would suppress a write that is
 * needed.
 */
#include "daq/detector_adaptor.h"

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/status_message.h"
#include "core/vb_text.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/setup_form.h"
#include "graph/graph_window.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"

namespace daq {
namespace {

// Words go out only to a connected adaptor, or to the factory test bench.
bool adaptorReachable() {
  return spectro::gZel250Connected || spectro::gFactoryTestOpen;
}

}  // namespace

// Packs the settings into bits: 1 is set in every word, 2 and 64 carry the mode, 4 to 16 the
// filter, 32 the offset, and 128 upwards the gain. Mode 1, gain 1, filter 2 without offset gives 1
// + 12 + 2 + 32 + 896 = 943. The largest value is 1023, so it fits the 16-bit record.
std::int32_t AdaptorConfigValue(std::int16_t mode, std::int16_t gain, std::int16_t filter,
                                std::int16_t offset10V) {
  std::int32_t value = 1;
  switch (filter) {
    case 1:
      value += 4;
      break;
    case 2:
      value += 4 + 8;
      break;
    case 3:
      value += 4 + 16;
      break;
    case 4:
      value += 4 + 8 + 16;
      break;
    default:
      break;
  }
  if (mode == 1 || mode == 3) value += 2;
  if (mode == 2 || mode == 3) value += 64;
  // This bit is inverted: it is set when the 10 V offset is off.
  if (!offset10V) value += 32;
  // Gain counts downwards, 8 adding 0 and 1 adding 896. A gain outside 1 to 8 adds nothing and so
  // gives the same word as gain 8.
  if (gain >= 1 && gain <= 8) value += 128 * (8 - gain);
  return value;
}

std::int32_t AdaptorDacWord(std::int16_t channel, std::int16_t value) {
  // Full scale becomes code 4095, and on channel 0 the word 4095 * 8 + 1 = 32761. The low three
  // bits hold channel + 1; WriteAdaptorConfig leaves them 0, which tells the two kinds of word
  // apart.
  const int v = std::clamp<int>(value, 0, kAdaptorDacFullScale);
  const auto code =
      static_cast<std::int32_t>(core::RoundHalfEven(v * 4095.0 / kAdaptorDacFullScale)) & 4095;
  return code * 8 + channel + 1;
}

platform::BoardStatus WriteAdaptorConfig(platform::Board& board, std::int16_t mode,
                                         std::int16_t gain, std::int16_t filter,
                                         std::int16_t offset10V) {
  // An unreachable adaptor also gives kBoardOk, so the status does not tell whether a word went
  // out.
  if (!adaptorReachable()) return platform::kBoardOk;
  const std::int32_t value = AdaptorConfigValue(mode, gain, filter, offset10V);
  std::int16_t& held = spectro::gAdaptorWords.config;
  if (value == held) return platform::kBoardOk;
  const platform::BoardStatus status = platform::ShiftOutWord(board, value * 8);
  // The record is updated only after a send without error, so a failed word is tried again at the
  // next call.
  if (status < 0) return status;
  held = static_cast<std::int16_t>(value);
  core::HideStatusMessage();
  return status;
}

platform::BoardStatus WriteAdaptorDac(platform::Board& board, std::int16_t channel,
                                      std::int16_t value, std::int16_t) {
  if (channel < 0 || channel >= kAdaptorDacChannels) return platform::kBoardBadChannel;
  if (!adaptorReachable()) return platform::kBoardOk;
  std::int16_t& held = spectro::gAdaptorWords.dac[static_cast<std::size_t>(channel)];
  // The requested value is compared and kept, not the clamped 12-bit code made from it.
  if (value == held) return platform::kBoardOk;
  const platform::BoardStatus status =
      platform::ShiftOutWord(board, AdaptorDacWord(channel, value));
  if (status < 0) return status;
  held = value;
  core::HideStatusMessage();
  return status;
}

std::int16_t AdaptorFilterIndex(double period) {
  // Slower sampling gets a higher index, and a limit belongs to the step above it: 0.0001 s gives
  // 1, 0.0005 s gives 3.
  if (period < 0.000075) return 0;
  if (period < 0.00015) return 1;
  if (period < 0.0005) return 2;
  if (period < 0.0015) return 3;
  return 4;
}

void GetAdaptorChannels(const AcquisitionSetupForm& form, std::int16_t& count,
                        std::array<std::int16_t, 9>& list) {
  count = 0;
  // Input 2 is taken from the reference box cRef[1], not from a CN box. The order of these tests
  // keeps the list ascending.
  if (form.CN[1].Value) list[static_cast<std::size_t>(++count)] = 1;
  if (form.cRef[1].Value) list[static_cast<std::size_t>(++count)] = 2;
  if (form.CN[3].Value) list[static_cast<std::size_t>(++count)] = 3;
  if (form.CN[4].Value) list[static_cast<std::size_t>(++count)] = 4;
}

void DetectorAdaptor::ApplyAdaptorSettings(std::int16_t windowKind, std::int16_t& configure,
                                           std::int16_t&, std::int16_t& writeHV, std::int16_t&) {
  const Zel250AdaptorSettings& z = gZel250Settings;
  // Only the value 1 triggers a write, here and for writeHV below.
  if (configure == 1) {
    switch (windowKind) {
      case graph::kSpectraWindow:
        // Spectra use no filter and no offset, whatever the stored settings say.
        WriteAdaptorConfig(board(), kAdaptorRouting2, z.PhotodiodeGain, 0, core::kFalse);
        break;
      case graph::kChartWindow:
        WriteAdaptorConfig(board(), kAdaptorRouting0, z.PhotodiodeGain,
                           AdaptorFilterIndex(gChartSettings.Period), z.Offset10VChart);
        break;
      default:
        // Any window kind other than spectra and chart is handled with the kinetics settings.
        WriteAdaptorConfig(board(), kAdaptorRouting0, z.PhotodiodeGain,
                           AdaptorFilterIndex(gScopeSettings.Period[1]), z.Offset10VKinetics);
        break;
    }
  }
  if (writeHV == 1) {
    // The HV boxes keep PM1 within 0..1000 V; anything else is held at the ends of the DAC.
    double v = core::RoundHalfEven(highVoltage().volts[0] * 10);
    // The negated test also turns a NaN into 0. Both limits are applied before the 16-bit cast;
    // the unit is a tenth of a volt, so 650 V is sent as 6500.
    if (!(v > 0)) v = 0;
    v = std::min<double>(v, kAdaptorDacFullScale);
    WriteAdaptorDac(board(), 0, static_cast<std::int16_t>(v));
  }
}

void DetectorAdaptor::SetAdaptorAutoHV(std::int16_t& on, const core::Installation& installed) {
  // The flag is stored for every installation; only the panel update depends on the ZEL-250.
  highVoltage().adaptorAutoHV = on;
  // The "Auto" button shows the regulation state of the ZEL-250's photomultiplier.
  if (installed.zel250) spectro::UpdateSpectrometerPanel();
}

void ApplyAdaptorSettings(DetectorAdaptor& adaptor, std::int16_t windowKind, std::int16_t configure,
                          std::int16_t writeHV) {
  // The method takes its arguments by reference, so the two it ignores still need variables.
  std::int16_t unused1 = 0;
  std::int16_t unused2 = 0;
  adaptor.ApplyAdaptorSettings(windowKind, configure, unused1, writeHV, unused2);
}

void SetAdaptorAutoHV(DetectorAdaptor& adaptor, bool on, const core::Installation& installed) {
  std::int16_t value = on ? core::kTrue : core::kFalse;
  adaptor.SetAdaptorAutoHV(value, installed);
}

}  // namespace daq
