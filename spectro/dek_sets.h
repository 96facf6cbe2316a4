#pragma once
// The DEK detector sets of the ZEL-450 and ZEL-200: 15-bit control words shifted out through the
// acquisition board (three low bits the destination: 0 the set-1 word, 5 the set-2 word, 6 the
// modulator DAC, 1 the Peltier DAC), the time-constant codes, the modulator level, the shutter
// (a bit of the set-1 word) and the mapping of measured signals onto the windows' channel slots.
// Every word carries the whole current state of its set (the drivers' dekControl).

#include <array>
#include <cstdint>
#include <functional>

#include "platform/board.h"
#include "spectro/driver_record.h"

namespace spectro {

// The words as they go out (tests compare them with what the board saw).
std::int32_t Dek450ControlWord(const DekControl& control);
std::int32_t Dek250Set1ControlWord(const DekControl& control);
std::int32_t Dek250Set2ControlWord(const DekControl& control);
// Code 0..4095 of millivolts clamped to 0..10000, times 8, plus the destination of the channel
// (6 modulator for 0, 1 Peltier for 1, 0 otherwise).
std::int32_t DekDacWord(std::int16_t channel, std::int32_t millivolts);

// The words go out on the board the drivers are handed, from that board's control state.
platform::BoardStatus WriteDek450Control(platform::Board& board, const DekControl& control);
platform::BoardStatus WriteDek250Set1Control(platform::Board& board, const DekControl& control);
platform::BoardStatus WriteDek250Set2Control(platform::Board& board, const DekControl& control);
platform::BoardStatus WriteDekDac(platform::Board& board, std::int16_t channel,
                                  std::int32_t millivolts);

// Stores the time-constant code for every present set in found's control state and sends its
// word (none: nothing sent).
void ApplyDetectorGain(platform::Board& board, DriverRecord& found, std::int16_t code);
// The signal kind, automatic HV and HV outputs of the sets; rewriteHv1 is also an output. The
// apply and rewrite flags count when not 0; the signal kind follows the set-up of the window
// kind that acquires. High voltages go out through writeHighVoltage (set 1 or 2, volts) when
// given, else to the board's outputs. The sets and the control state are those in found. The
// DEK-450's modulator level follows where the excitation stands: asked during a move, it goes
// once the moves have ended (WhenMonochromatorsStill), for where they left it; none goes while
// that is not known (MonochromatorPosition::known).
void ApplyDetectorSettings(platform::Board& board, DriverRecord& found,
                           std::int16_t windowKind, std::int16_t applySignalKind,
                           std::int16_t applyAutoHv1, std::int16_t autoHv1,
                           std::int16_t& rewriteHv1, std::int16_t applyAutoHv2,
                           std::int16_t autoHv2, std::int16_t rewriteHv2,
                           const std::function<void(int, double)>& writeHighVoltage = {});
// The signal code of the spectrometer signal: 4 with a DEK-250 on set 1, else 1.
std::int16_t GetZel450SignalChannel(const DekSetPresence& sets);
// values(1..8) by signal code in, channel slots 1..4 out; the spectra window swaps the first two
// slots for other signal types than the other windows. The reference goes to slot 4 only with a
// DEK-250 on set 2 in found.
void MapSignalsToChannels(DriverRecord& found, std::int16_t windowKind,
                          std::array<double, 9>& values, const std::array<std::int16_t, 9>& codes,
                          std::int16_t count, std::int16_t signalType, std::int16_t refToSlot2,
                          std::int16_t refToSlot4);

// The shutter: the set-1 word with its shutter bit, kept in found's control state; opening may
// wait 250 ms for it, events running.
void OpenZel450Shutter(platform::Board& board, DriverRecord& found, std::int16_t wait);
void CloseZel450Shutter(platform::Board& board, DriverRecord& found);

}  // namespace spectro
