#include "spectro/dek_sets.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/app_state.h"
#include "core/vb_text.h"
#include "core/window_kind.h"
#include "platform/board.h"
#include "spectro/driver_wait.h"
#include "spectro/high_voltage_outputs.h"
#include "spectro/monochromator_motion.h"
#include "spectro/setup_records.h"
#include "spectro/spectro_state.h"

namespace spectro {

namespace {

constexpr std::int16_t kTrue = -1;
// The shutter opens fully within this time.
constexpr int kShutterSettleMs = 250;

// The 4-bit pattern of a time-constant code, most significant bit first.
std::int32_t filterPattern(std::int16_t code) {
  constexpr std::int32_t patterns[] = {0,      0b0001, 0b0000, 0b0011, 0b0010,
                                       0b0101, 0b0100, 0b1001, 0b1000};
  return code >= 1 && code <= 8 ? patterns[code] : 0;
}

std::int16_t cdGainEntry() {
  const CdCalibration& cd = Records().cd;
  const int index = cd.GainIndex - 1;  // GainIndex counts from 1
  return index >= 0 && index < static_cast<int>(cd.CdGain.size())
             ? static_cast<std::int16_t>(cd.CdGain[static_cast<std::size_t>(index)])
             : std::int16_t{0};
}

// The DEK-450's modulator level follows where the excitation stands: kDac0 mV per nm for CD,
// twice that for polarisation; no level for a plain signal, nor for an excitation whose stepper a
// board failure stopped part-way (the record says where its move began).
void writeModulatorLevel(platform::Board& board, DriverRecord& found) {
  const DekControl& c = found.dekControl();
  if (found.dekSets.Dek450OnSet1 != kTrue || (c.SignalKind != 2 && c.SignalKind != 3)) return;
  if (!found.position().known(0)) return;
  const double factor = c.SignalKind == 2 ? 1 : 2;
  const double nm = found.position().wavelength(0);
  const double mv =
      std::clamp(core::RoundHalfEven(factor * Records().cd.kDac0 * 1000 * nm), -32768.0, 32767.0);
  WriteDekDac(board, 0, static_cast<std::int32_t>(mv));
}

}  // namespace

std::int32_t Dek450ControlWord(const DekControl& c) {
  std::int32_t word = 0;
  if (c.AutoHV == kTrue) word |= 1 << 3;
  if (c.PMx10 == kTrue) word |= 1 << 4;
  word |= filterPattern(c.FilterCode) << 5;
  const std::int32_t range = c.CDRange == 3 ? 1 : c.CDRange == 10 ? 2 : c.CDRange == 30 ? 3 : 0;
  word |= range << 10;
  if (c.ShutterClosed == 1) word |= 1 << 12;
  word |= (c.SignalKind == 2 ? 1 : c.SignalKind == 3 ? 2 : 0) << 13;
  return word;
}

std::int32_t Dek250Set1ControlWord(const DekControl& c) {
  return filterPattern(c.Set1FilterCode) << 5;
}

std::int32_t Dek250Set2ControlWord(const DekControl& c) {
  constexpr std::int32_t gainField[] = {0, 0, 7, 6, 5, 4, 3, 2, 1};
  const std::int16_t gain = c.RefDiodeGain;
  return 5 | filterPattern(c.Set2FilterCode) << 3 |
         (gain >= 1 && gain <= 8 ? gainField[gain] : 0) << 7;
}

std::int32_t DekDacWord(std::int16_t channel, std::int32_t millivolts) {
  // The DAC takes 0..10 V: a value outside is held at the nearer end, never wrapped.
  const std::int32_t mv = std::clamp<std::int32_t>(millivolts, 0, 10000);
  const auto code = static_cast<std::int32_t>(core::RoundHalfEven(mv * 4095.0 / 10000)) & 0xFFF;
  const std::int32_t destination = channel == 0 ? 6 : channel == 1 ? 1 : 0;
  return code * 8 + destination;
}

platform::BoardStatus WriteDek450Control(platform::Board& board, const DekControl& control) {
  return platform::ShiftOutWord(board, Dek450ControlWord(control));
}
platform::BoardStatus WriteDek250Set1Control(platform::Board& board, const DekControl& control) {
  return platform::ShiftOutWord(board, Dek250Set1ControlWord(control));
}
platform::BoardStatus WriteDek250Set2Control(platform::Board& board, const DekControl& control) {
  return platform::ShiftOutWord(board, Dek250Set2ControlWord(control));
}
platform::BoardStatus WriteDekDac(platform::Board& board, std::int16_t channel,
                                  std::int32_t millivolts) {
  return platform::ShiftOutWord(board, DekDacWord(channel, millivolts));
}

void ApplyDetectorGain(platform::Board& board, DriverRecord& found, std::int16_t code) {
  const DekSetPresence& dek = found.dekSets;
  DekControl& c = found.dekControl();
  if (dek.Dek250OnSet1 == kTrue) {
    c.Set1FilterCode = code;
    WriteDek250Set1Control(board, c);
  }
  if (dek.Dek250OnSet2 != 0) {
    c.Set2FilterCode = code;
    WriteDek250Set2Control(board, c);
  }
  if (dek.Dek450OnSet1 != 0) {
    c.FilterCode = code;
    WriteDek450Control(board, c);
  }
}

void ApplyDetectorSettings(platform::Board& board, DriverRecord& found,
                           std::int16_t windowKind, std::int16_t applySignalKind,
                           std::int16_t applyAutoHv1, std::int16_t autoHv1,
                           std::int16_t& rewriteHv1, std::int16_t applyAutoHv2,
                           std::int16_t autoHv2, std::int16_t rewriteHv2,
                           const std::function<void(int, double)>& writeHighVoltage) {
  const auto setHv = [&](int set, double volts) {
    if (writeHighVoltage) {
      writeHighVoltage(set, volts);
    } else if (set == 1) {
      SetHighVoltageSet1(board, volts);
    } else {
      SetHighVoltageSet2(board, volts);
    }
  };
  DekControl& c = found.dekControl();
  const DekSetPresence& dek = found.dekSets;
  if (dek.Dek450OnSet1 == kTrue) {
    if (applySignalKind != 0) {
      std::int16_t kind = 1;
      if (windowKind == core::kSpectraWindow) {
        const std::int16_t mode = gScanSettings.Mode;
        kind = mode == 4 || mode == 5 ? 3 : mode == 3 ? 2 : 1;
      } else if (windowKind == core::kChartWindow) {
        const std::int16_t mode = Records().chart.Mode1;
        kind = mode == 8 ? 3 : mode == 4 ? 2 : 1;
      } else {
        const std::int16_t mode = Records().scope.Mode1;
        kind = mode == 8 || mode == 5 ? 3 : mode == 4 ? 2 : 1;
      }
      c.SignalKind = kind;
      if (kind == 2) c.CDRange = cdGainEntry();
      // The photomultiplier gain the set-ups chose goes out with the signal kind they set.
      c.PMx10 = found.pmGainX10() == kTrue ? kTrue : std::int16_t{0};
    }
    if (applyAutoHv1 != 0) {
      if (autoHv1 == 0 && c.AutoHV == kTrue && gHighVoltage.on == kTrue) rewriteHv1 = kTrue;
      c.AutoHV = autoHv1;
    }
    if (applySignalKind != 0 || applyAutoHv1 != 0) {
      WriteDek450Control(board, c);
      if (c.AutoHV == kTrue) setHv(1, Records().cd.HTZEL450 * 100);
    }
    if (!found.motion().moving()) {
      writeModulatorLevel(board, found);
    } else {
      // Inside a move's wait the record still says where the move began: the level goes once
      // the moves have ended, for where they left the excitation, with the signal kind then set.
      WhenMonochromatorsStill(found.motion(), &found.motion().events(),
                              [&board, &found] { writeModulatorLevel(board, found); });
    }
  }
  if (dek.Dek250OnSet1 == kTrue && applyAutoHv1 != 0) c.Set1AutoHV = autoHv1;
  if (dek.Dek250OnSet2 != 0 && applyAutoHv2 != 0) c.Set2AutoHV = autoHv2;
  if (rewriteHv1 != 0 && c.AutoHV != kTrue) setHv(1, gHighVoltage.volts[0]);
  if (rewriteHv2 != 0 && dek.Dek250OnSet2 == kTrue) setHv(2, gHighVoltage.volts[1]);
}

std::int16_t GetZel450SignalChannel(const DekSetPresence& sets) {
  return sets.Dek250OnSet1 != 0 ? 4 : 1;
}

void MapSignalsToChannels(DriverRecord& found, std::int16_t windowKind,
                          std::array<double, 9>& values, const std::array<std::int16_t, 9>& codes,
                          std::int16_t count, std::int16_t signalType, std::int16_t refToSlot2,
                          std::int16_t refToSlot4) {
  const std::array<double, 9> v = values;
  const int n = std::clamp<int>(count, 0, 8);
  for (int i = 1; i <= n; ++i) {
    switch (codes[static_cast<std::size_t>(i)]) {
      case 1:
      case 4:
        values[1] = v[static_cast<std::size_t>(codes[static_cast<std::size_t>(i)])];
        break;
      case 2:
        values[2] = v[2];
        break;
      case 3:
      case 7:
        values[3] = v[static_cast<std::size_t>(codes[static_cast<std::size_t>(i)])];
        break;
      case 8:
        values[4] = v[8];
        break;
      case 6:
        if (refToSlot2 != 0) values[2] = std::fabs(v[6]);
        if (found.dekSets.Dek250OnSet2 == kTrue && refToSlot4 != 0) values[4] = std::fabs(v[6]);
        break;
      default:
        break;
    }
  }
  const bool spectra = windowKind == core::kSpectraWindow;
  const bool swap = spectra ? signalType >= 3 && signalType <= 5
                            : signalType == 4 || signalType == 8 || signalType == 5;
  if (swap) std::swap(values[1], values[2]);
}

void OpenZel450Shutter(platform::Board& board, DriverRecord& found, std::int16_t wait) {
  DekControl& c = found.dekControl();
  c.ShutterClosed = 0;
  WriteDek450Control(board, c);
  if (wait == kTrue) DriverWait(kShutterSettleMs);
}

void CloseZel450Shutter(platform::Board& board, DriverRecord& found) {
  DekControl& c = found.dekControl();
  c.ShutterClosed = 1;
  WriteDek450Control(board, c);
}

}  // namespace spectro
