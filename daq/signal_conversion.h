#pragma once
// What a channel set measures (SignalType) and the conversion of averaged detector voltages
// into that signal, for the board acquisitions and for the scanning spectrometers.
//
// Both conversions read the current calibrations (gCdCalibration, gAnisotropyCalibration,
// gChannelReferences, the J-810 CD gain) at each call. Failed
// divisions and logarithms never give an infinity: they set the caller's error flag and give
// the guarded arithmetic's substitute values.

#include <array>
#include <cstdint>

#include "spectro/driver_record.h"

namespace core {
struct Installation;
}

namespace daq {

// Codes of SignalType: the item data of the set-up lists and the Mode1/Mode2 fields.
using SignalType = std::int16_t;
inline constexpr SignalType kSignalFluorescence = 0;  // or plain voltage
inline constexpr SignalType kSignalTransmittance = 1;
inline constexpr SignalType kSignalAbsorbance = 2;
inline constexpr SignalType kSignalCD = 4;
inline constexpr SignalType kSignalLD = 5;
inline constexpr SignalType kSignalAnisotropy = 8;

// Spectrum measure codes of the scanning spectrometers.
inline constexpr std::int16_t kMeasureRaw = 0;
inline constexpr std::int16_t kMeasureTransmittance = 1;
inline constexpr std::int16_t kMeasureAbsorbance = 2;
inline constexpr std::int16_t kMeasureCD = 3;
inline constexpr std::int16_t kMeasureAnisotropy = 4;
inline constexpr std::int16_t kMeasureLD = 5;

// The CD constant of the voltmeter's scan conversion.
inline constexpr double kCdConstant = 14330;

// Averaged voltages of one point by board input 1..8 (index 0 unused); after the ZEL-450/200
// mapping they are laid out by channel.
inline constexpr int kBoardInputCount = 8;
using InputValues = std::array<double, kBoardInputCount + 1>;

// One channel (1..4) of a board acquisition with the devices of `installed` and the detector sets
// the drivers found. With useReference the
// channel's element of `values` is replaced by its ratio to the partner channel (element channel +
// 1) first. logError is cleared, then set when a value not above 0 had to be shown on a logarithmic
// axis (it becomes 1e-300). A channel outside 1..4 gives 0.
double ConvertChannelSignal(InputValues& values, std::int16_t channel, SignalType signalType,
                            std::int16_t useReference, float referenceLevel,
                            std::int16_t& conversionError, std::int16_t milli, std::int16_t logAxis,
                            std::int16_t& logError, std::int16_t displayMode,
                            const core::Installation& installed,
                            const spectro::DekSetPresence& detectorSets);

// One value of a scanning-spectrometer measurement. cdGain is the gain table value of the
// current gain index; v1Offsets holds the offsets by gain index 1..5.
double ConvertScanSignal(double value, double reference, std::int16_t measureCode,
                         std::int16_t useReference, double referenceLevel, std::int16_t blankOn,
                         double blank, double cdConstant, double etalonnage, std::int16_t cdGain,
                         const std::array<float, 6>& v1Offsets, std::int16_t& conversionError);

}  // namespace daq
