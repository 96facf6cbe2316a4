/*
 * Turns raw detector voltages into displayed quantities such as transmittance, absorbance,
 * circular dichroism, linear dichroism and anisotropy. One routine converts a live channel from
 * the array of input values, the other a scan point from a signal and reference pair. Both share
 * the small helpers for limiting, overflow and CD scaling, and read calibration from global state,
 * so a change of gain or calibration alters the next conversion. A failed calculation does not
 * stop the work: it is flagged through the error argument and a usable number is still returned.
 */
#include "daq/signal_conversion.h"

#include <algorithm>
#include <cmath>

#include "core/installed_devices.h"
#include "core/numeric.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "spectro/spectro_state.h"

namespace daq {
namespace {

// Transmittance in %, limited to -500 .. 500 (a failed division shows as a limit).
double clampTransmittance(double t) {
  if (t > 500) return 500;
  if (!(t >= -500)) return -500;
  return t;
}

// Written as a negated comparison so that NaN, which fails every comparison, falls to -5 instead
// of passing through.
double clampAbsorbance(double a) {
  if (a > 5) return 5;
  if (!(a >= -5)) return -5;
  return a;
}

// An overflowed product becomes the guard value of its sign, as a failed division does.
double guarded(double x, std::int16_t& error) {
  // NaN has to be caught before the sign test below, where it would compare false and come out as
  // the negative guard.
  if (std::isfinite(x)) return x;
  error = -1;
  if (std::isnan(x)) return 0;
  return x > 0 ? core::kPlusGuard : core::kMinusGuard;
}

// The current CD gain index, kept within the gain table.
int gainIndex() {
  return std::clamp<int>(gCdCalibration.GainIndex, 1, kCdGainCount);
}

// millidegrees per volt of the CD output at a gain: etalonnage x constant / (gain x 10).
double cdScale(double etalonnage, double constant, double gain, std::int16_t& error) {
  // With etalonnage 2, constant 1000 and gain 10 this gives 2 x 1000 / 100 = 20 per volt.
  return etalonnage * core::SafeDivide(constant, gain * 10, error);
}

}  // namespace

// Channels 1 and 2 form one pair and 3 and 4 the other. conversionError is never cleared here, so
// the caller resets it; a channel outside 1..4 returns 0 and leaves it as it was.
double ConvertChannelSignal(InputValues& values, std::int16_t channel, SignalType signalType,
                            std::int16_t useReference, float referenceLevel,
                            std::int16_t& conversionError, std::int16_t milli, std::int16_t logAxis,
                            std::int16_t& logError, std::int16_t displayMode,
                            const core::Installation& installed,
                            const spectro::DekSetPresence& detectorSets) {
  logError = 0;
  if (channel < 1 || channel > 4) return 0;
  const double v0 = referenceLevel;
  // The quotient is written back into the caller's array, so a second call on the same readings
  // divides again. Channel 4 reaches slot 5.
  if (useReference)
    values[channel] = core::SafeDivide(values[channel], values[channel + 1], conversionError);
  const double V = values[channel];
  const double P = values[channel + 1];
  const spectro::ChannelReferences& refs = spectro::gChannelReferences;

  double result = 0;
  switch (signalType) {
    case kSignalFluorescence:
      result = V;
      if (channel == TemperatureSignalSlot() && installed.peltier) {
        // For example 5.2 V gives 97.5 - 77.5 = 20 °C.
        result = 18.75 * V - 77.5;  // the Peltier probe, in °C
      }
      break;
    case kSignalTransmittance:
      result = clampTransmittance(core::SafeDivide(100 * V, v0, conversionError));
      break;
    case kSignalAbsorbance:
      result = clampAbsorbance(core::SafeLog10Ratio(v0, V, conversionError));
      break;
    case kSignalCD: {
      if (installed.zel450 || installed.externalDevice) {
        if (channel == 1 || channel == 3) {
          // Millidegrees: the CD signal divided by the DC level on the partner channel.
          const int g = gainIndex();
          // The gain table counts from 0 but the offsets are indexed by the gain number: gain 3
          // uses kCdGains[2] and V1Offset[3].
          const double scale = cdScale(gCdCalibration.Etalonnage, kCdConstant,
                                       kCdGains[static_cast<std::size_t>(g - 1)], conversionError);
          const double cd0 = channel == 1 ? refs.CD0[1] : refs.CD0[2];
          result =
              core::SafeDivide(scale * (gCdCalibration.V1Offset[static_cast<std::size_t>(g)] + V),
                               P, conversionError) -
              cd0;
        } else {
          // Absorbance of the DC level.
          result = clampAbsorbance(core::SafeLog10Ratio(v0, V, conversionError));
        }
      }
      // Tested separately, so with this instrument installed its result replaces one computed
      // above. CDGain 10 gives 500 per volt; 0.02 V over a DC level of 0.5 is then 20, less the
      // zero level of set 1.
      if (installed.j810) {
        const double perVolt =
            core::SafeDivide(5000.0, spectro::gScanSettings.CDGain, conversionError);
        result = core::SafeDivide(guarded(V * perVolt, conversionError), P, conversionError) -
                 refs.CD0[1];
      }
      break;
    }
    case kSignalLD: {
      const double A = values[1];
      const double B = values[2];
      if (displayMode == 2) {
        result = channel == 1 ? B : channel == 2 ? A : 0;
      } else {
        // Uses both inputs whichever channel was asked for.
        result = core::SafeLog10Ratio(B, A, conversionError);
      }
      break;
    }
    case kSignalAnisotropy: {
      const bool tFormat = AnisotropyFormat(installed, detectorSets) == 2;
      double A;
      double B;
      if (tFormat && channel >= 3) {
        // G is applied before the zero is subtracted, so ZeroB must be held in G-scaled units.
        A = values[3] - refs.ZeroA[2];
        B = refs.G * values[4] - refs.ZeroB[2];
      } else if (tFormat) {
        A = values[1] - refs.ZeroA[1];
        B = refs.G * values[2] - refs.ZeroB[1];
      } else {
        A = values[1] - refs.ZeroA[1];
        B = values[2] - refs.ZeroB[1];
      }
      if (displayMode == 2) {
        // The horizontal signal first, as the unit labels say.
        result = channel == 1 || channel == 3 ? B : A;
      } else if (!tFormat) {
        // m and n weight the ratio here in place of a G factor; channels 3 and 4 keep the result
        // 0.
        const double m = gAnisotropyCalibration.m;
        const double n = gAnisotropyCalibration.n;
        if (channel == 1) {
          const double R = core::SafeDivide(A, B, conversionError);
          result = core::SafeDivide(R - m, R + 2 * n, conversionError);
        } else if (channel == 2) {
          result = A + 0.5 * B;
        }
      } else if (channel == 1 || channel == 3) {
        const double R = core::SafeDivide(A, B, conversionError);
        // A = 2 and B = 1 give R = 2 and an anisotropy of 1/4 = 0.25; the partner channel shows 2
        // + 2 x 1 = 4.
        result = core::SafeDivide(R - 1, R + 2, conversionError);
      } else {
        result = A + 2 * B;  // total intensity
      }
      break;
    }
    default:
      break;
  }
  // Scaling follows the limits, so an absorbance can reach 5000 in milli units, and precedes the
  // guard, which catches an overflow it causes.
  if (milli) result *= 1000;
  result = guarded(result, conversionError);
  // A logarithmic axis cannot show zero or negative values, so they become a tiny positive number
  // and are flagged.
  if (logAxis && !(result > 0)) {
    logError = -1;
    result = 1e-300;
  }
  return result;
}

// Works from its arguments except for the CD offset index and the anisotropy constants, which come
// from the global calibration; cdGain must therefore match the current gain index.
double ConvertScanSignal(double value, double reference, std::int16_t measureCode,
                         std::int16_t useReference, double referenceLevel, std::int16_t blankOn,
                         double blank, double cdConstant, double etalonnage, std::int16_t cdGain,
                         const std::array<float, 6>& v1Offsets, std::int16_t& conversionError) {
  const double x = useReference ? core::SafeDivide(value, reference, conversionError) : value;
  double result;
  switch (measureCode) {
    case kMeasureTransmittance:
      result = clampTransmittance(core::SafeDivide(100 * x, referenceLevel, conversionError));
      break;
    case kMeasureAbsorbance:
      result = clampAbsorbance(core::SafeLog10Ratio(referenceLevel, x, conversionError));
      break;
    case kMeasureCD: {
      // The raw value, even when the reference is used.
      const double scale = cdScale(etalonnage, cdConstant, cdGain, conversionError);
      result = core::SafeDivide(scale * (v1Offsets[static_cast<std::size_t>(gainIndex())] + value),
                                reference, conversionError);
      break;
    }
    case kMeasureAnisotropy: {
      const double m = gAnisotropyCalibration.m;
      const double n = gAnisotropyCalibration.n;
      // Same formula as the channel version with both terms multiplied by the reference, which
      // needs only one division.
      result = core::SafeDivide(value - m * reference, value + 2 * n * reference, conversionError);
      break;
    }
    case kMeasureLD:
      result = core::SafeLog10Ratio(reference, value, conversionError);
      break;
    default:
      result = x;
      break;
  }
  // The blank comes off after limiting, so an absorbance of 5 with a blank of -1 returns 6.
  if (blankOn) result -= blank;
  return guarded(result, conversionError);
}

}  // namespace daq
