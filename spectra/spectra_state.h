#pragma once
// Module-level state of the spectra acquisition window and of its scanning set-up.

#include <cstdint>
#include <functional>

namespace spectra {

// --- Spectra window options and voltmeter inputs --------------------------------------------
// Display options of the spectra window: 64 "Average", 128 "Redraw" (neither: "Display All"),
// 512 automatic scaling.
inline std::int16_t gSpectraFormParam = 0;
inline constexpr std::int16_t kAverageBit = 0x40;
inline constexpr std::int16_t kRedrawBit = 0x80;
inline constexpr std::int16_t kAutoscaleBit = 0x200;

// --- Shared with the scanning set-up (flags, -1 / 0) ------------------------------------------
// The next InitAcq removes every plot, discards the blank, discards the base line. InitAcq reads
// them and leaves them as they are.
inline std::int16_t gSpectraClearPlots = 0;
inline std::int16_t gSpectraClearBlank = 0;
inline std::int16_t gSpectraClearBaseLine = 0;
// A base line is recorded, and the scan mode it was recorded for.
inline std::int16_t gBaseLineDone = 0;
inline std::int16_t gBaseLineMode = 0;
// Stop asked by the user (or a board error); cleared when a run starts and ends.
inline std::int16_t gScanStopRequest = 0;
// An acquisition window waits for its trigger event.
inline std::int16_t gTriggerWait = 0;

// The scanning set-up dialog, modal: the spectra window's registration installs it, tests their
// own answer.
inline std::function<void()> gShowScanSetup;

// Puts every value above back to its start-of-process value (tests).
void ResetSpectraState();

}  // namespace spectra
