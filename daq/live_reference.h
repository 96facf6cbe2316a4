#pragma once
// The live reading of a channel set's reference levels for the acquisition set-up dialogs: while
// a V0 or G-factor search runs, the dialog's 500 ms timer calls ShowLiveReference, which reads
// the set's two inputs on the board, merges them into a running mean and shows the level, the
// converted signal or the G factor in the set's boxes.

#include <cstdint>
#include <utility>

#include "daq/signal_conversion.h"
#include "platform/board.h"

namespace daq {

struct CheckControl;
struct TextControl;

// Reads every input configured on the single-point control once; x[n] is board input n (1..8),
// 0 for an input that is not in the list. The board's status (x untouched on a failure).
platform::BoardStatus ReadBoardInputs(platform::AnalogInputPoint& control, InputValues& x);

// The two board inputs (A, B) that the search of set 1 or 2 reads for a signal type.
std::pair<std::int16_t, std::int16_t> LiveReferenceInputs(
    std::int16_t set, SignalType signalType, const core::Installation& installed,
    const spectro::DekSetPresence& detectorSets);

// Twenty reads of the set's two inputs, averaged and merged into the running mean (the first
// ten readings weigh equally, later ones 1/11), then shown: the G factor m2 / m1 in gBox for a
// G search; otherwise by signal type the level (or ratio) for transmittance and absorbance,
// millidegrees and the DC level for CD, the two levels for anisotropy (the second times G in the
// T-format); other types show nothing. A failing read shows nothing and merges nothing.
platform::BoardStatus ShowLiveReference(platform::AnalogInputPoint& control, std::int16_t set,
                                        const CheckControl& refBox, TextControl& firstBox,
                                        TextControl& secondBox, TextControl& gBox,
                                        SignalType signalType, std::int16_t displayMode,
                                        std::int16_t gSearch, const core::Installation& installed,
                                        const spectro::DekSetPresence& detectorSets);

// Empties the running mean; at the start and the end of a search.
void ResetLiveMean();

}  // namespace daq
