/*
 * Reads a set's two reference inputs and turns them into the text of the set-up dialog's boxes
 * while a search runs. LiveReferenceInputs picks the pair from the devices and the signal type,
 * ReadBoardInputs sorts the board's values by input number, and ShowLiveReference averages a burst
 * of reads, merges it into gLiveMean and formats the result. gLiveMean and gLiveMeanCount last
 * from call to call, so ResetLiveMean has to run between searches, or the levels of one would
 * blend into the next.
 */
#include "daq/live_reference.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/setup_form.h"
#include "spectro/spectro_state.h"

namespace daq {
namespace {

constexpr int kReadsPerCall = 20;
constexpr std::int16_t kMaxMerged = 10;

std::string level(double v) {
  return core::ShownNumber(v, "0.###");
}

}  // namespace

platform::BoardStatus ReadBoardInputs(platform::AnalogInputPoint& control, InputValues& x) {
  std::vector<double> volts;
  if (platform::BoardStatus s = control.read(volts); s < 0) return s;
  // Values are gathered in a local record and copied to x at the end, which is what keeps x
  // untouched when the read fails.
  InputValues read{};
  std::size_t position = 0;
  for (const platform::InputChannelSpec& spec : control.channels()) {
    const auto inputs = platform::ParseChannelText(spec.channels);
    if (!inputs) continue;
    for (int channel : *inputs) {
      if (position >= volts.size()) break;
      // Board channels count from 0 and inputs from 1, so channel 0 lands in x[1]. A channel
      // outside the range is dropped but still uses up its value, which keeps the following ones
      // aligned.
      const int n = channel + 1;
      if (n >= 1 && n <= kBoardInputCount) read[static_cast<std::size_t>(n)] = volts[position];
      ++position;
    }
  }
  x = read;
  return platform::kBoardOk;
}

std::pair<std::int16_t, std::int16_t> LiveReferenceInputs(
    std::int16_t set, SignalType signalType, const core::Installation& installed,
    const spectro::DekSetPresence& detectorSets) {
  const spectro::DekSetPresence& dek = detectorSets;
  if (!installed.scanningSpectrometer()) {
    return set == 2 ? std::pair<std::int16_t, std::int16_t>{3, 4}
                    : std::pair<std::int16_t, std::int16_t>{1, 2};
  }
  if (set == 2) {
    return dek.Dek250OnSet2 ? std::pair<std::int16_t, std::int16_t>{3, 6}
                            : std::pair<std::int16_t, std::int16_t>{7, 8};
  }
  std::pair<std::int16_t, std::int16_t> inputs{1, 2};
  if (dek.Dek250OnSet1) inputs = {4, 6};
  // Tested last: the DEK-450 wins.
  if (dek.Dek450OnSet1) {
    const bool levels = signalType == kSignalTransmittance || signalType == kSignalAbsorbance;
    inputs = levels ? std::pair<std::int16_t, std::int16_t>{1, 6}
                    : std::pair<std::int16_t, std::int16_t>{2, 1};
  }
  return inputs;
}

platform::BoardStatus ShowLiveReference(platform::AnalogInputPoint& control, std::int16_t set,
                                        const CheckControl& refBox, TextControl& firstBox,
                                        TextControl& secondBox, TextControl& gBox,
                                        SignalType signalType, std::int16_t displayMode,
                                        std::int16_t gSearch, const core::Installation& installed,
                                        const spectro::DekSetPresence& detectorSets) {
  const auto [a, b] = LiveReferenceInputs(set, signalType, installed, detectorSets);
  double sumA = 0;
  double sumB = 0;
  // A failure in any of the reads returns before gLiveMean is touched, so a partial burst never
  // enters the mean.
  for (int i = 0; i < kReadsPerCall; ++i) {
    InputValues x{};
    if (platform::BoardStatus s = ReadBoardInputs(control, x); s < 0) return s;
    sumA += x[static_cast<std::size_t>(a)];
    sumB += x[static_cast<std::size_t>(b)];
  }
  const double mean[2] = {sumA / kReadsPerCall, sumB / kReadsPerCall};
  double m[3] = {0, 0, 0};
  for (int k = 1; k <= 2; ++k) {
    double& running = gLiveMean[static_cast<std::size_t>(k)];
    // With a count of 1, a mean of 2.0 and a new reading of 4.0 the result is 3.0. Once the count
    // stops at kMaxMerged, the mean keeps following slow changes.
    running = (gLiveMeanCount * running + mean[k - 1]) / (gLiveMeanCount + 1);
    m[k] = running;
  }
  if (gLiveMeanCount < kMaxMerged) ++gLiveMeanCount;

  std::int16_t error = 0;
  // Tested before the signal type, so a G search shows its ratio whatever type the set has.
  if (gSearch) {
    gBox.Text = level(core::SafeDivide(m[2], m[1], error));
    return platform::kBoardOk;
  }
  switch (signalType) {
    case kSignalTransmittance:
    case kSignalAbsorbance: {
      if (installed.zel450) m[2] = std::abs(m[2]);
      InputValues values{};
      // The means take places 1 and 2 whatever inputs they came from, and fluorescence is passed
      // as the type, so the box shows the level itself and not a transmittance or absorbance.
      values[1] = m[1];
      values[2] = m[2];
      std::int16_t logError = 0;
      const double v = ConvertChannelSignal(values, 1, kSignalFluorescence,
                                            refBox.Value ? core::kTrue : core::kFalse, 0, error, 0,
                                            0, logError, displayMode, installed, detectorSets);
      firstBox.Text = level(v);
      break;
    }
    case kSignalCD: {
      const CdCalibration& cd = gCdCalibration;
      // GainIndex counts from 1, as V1Offset does, while kCdGains counts from 0.
      const int g = std::clamp<int>(cd.GainIndex, 1, kCdGainCount);
      const double gain = kCdGains[static_cast<std::size_t>(g - 1)];
      const double scale = cd.Etalonnage * kCdConstant / (gain * 10);
      firstBox.Text = core::ShownNumber(
          core::SafeDivide(scale * (cd.V1Offset[static_cast<std::size_t>(g)] + m[1]), m[2], error),
          "0.#");
      secondBox.Text = level(m[2]);
      break;
    }
    case kSignalAnisotropy:
      firstBox.Text = level(m[1]);
      secondBox.Text = level(AnisotropyFormat(installed, detectorSets) == 1
                                 ? m[2]
                                 : spectro::gChannelReferences.G * m[2]);
      break;
    default:
      break;
  }
  return platform::kBoardOk;
}

void ResetLiveMean() {
  gLiveMean = {};
  gLiveMeanCount = 0;
}

}  // namespace daq
