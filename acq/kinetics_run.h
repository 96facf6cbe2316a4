#pragma once
// Texts of a kinetic run: the description written into each channel's header comment when the
// run starts, and the messages of a run that cannot start.

#include <cstdint>
#include <string>

#include "acq/scope_settings.h"
#include "data/data_set_header.h"
#include "platform/board.h"

namespace acq {

// The comment of channel n (1..4) for a run of set-up s: the spectrometer and anisotropy
// format, the units of the channel's header, the wavelengths (the texts of the main window's
// wavelength boxes), high voltage and temperatures, the time bases and the reference level or CD
// range of the channel's set. Lines end in CR LF; numbers are in the plain number-to-text form.
std::string KineticsHeaderComment(int n, const ScopeSettings& s, const data::DataSetHeader& header,
                                  const std::string& excitationText,
                                  const std::string& emissionText);

// A board call that failed while a run started: "Acquisition error : " and the status, a blank
// line, "Context: " and what was being done, and the board's text for the status.
std::string RunBoardFailureMessage(platform::BoardStatus status, const std::string& context,
                                   const std::string& boardText);

// Run without the board and without a connected J-810: nothing can deliver data.
inline constexpr const char* kNoAcquisitionSourceMessage =
    "No acquisition board and no connected J-810: there is nothing to acquire from.";

}  // namespace acq
