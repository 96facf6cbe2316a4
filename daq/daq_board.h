#pragma once
// The layer between the acquisition windows and the data-acquisition board: its start-up and
// test (with the question asked when it is missing), the serial words shifted out on three
// digital lines, the configuration and sizing of a buffered acquisition, and small routines for
// channel lists, the Peltier temperature input, the ZEL-450 shutter and the anisotropy format.
//
// Board calls that fail are returned as their status to the caller; only InitDAQBoard turns a
// failure into the missing-board question.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/installed_devices.h"
#include "data/plot_set.h"
#include "platform/board.h"
#include "spectro/driver_record.h"

namespace core {
struct Installation;
}

namespace daq {

struct AcquisitionSetupForm;

// Starts the board, when the installation uses one: test, single-point inputs, analog outputs
// and digital port for the installed spectrometer. Called at start-up and after the device
// installation, with what the profile then holds; whether the board is used and answered is
// stored back into the profile's board flags.
void InitDAQBoard(platform::Board& board, const core::Installation& installed);

// The serial word output lives with the board.
using platform::ShiftOutWord;

// Always true: the set-up commands may re-configure the board.
bool IsBoardFree(std::int16_t& busy, std::int16_t& other);

// True when low <= wavelength <= high; otherwise a beep, with warn also the warning
// "Wavelength must be within [low, high]", and false.
bool CheckWavelengthRange(float wavelength, float low, float high, std::int16_t warn);

// The channel boxes 1..4 of the form that are ticked, in order (list 1-based).
void GetCheckedChannels(const AcquisitionSetupForm& form, std::array<std::int16_t, 5>& list,
                        std::int16_t& count);

// Replaces the input list of a buffered input with the board inputs list[1..count] (1..8) and
// sets the trigger and the scan clock (1 / period). The inputs are read in mode 2 with the
// ZEL-450 installed, 1 otherwise. A single input is read together with a neighbour (8 with 7,
// any other n with n + 1) so that its data are the first row of each block. The control is not
// configured here. kBoardBadChannel, leaving the control as it was, for a count or an input out
// of range.
platform::BoardStatus ConfigureAnalogInput(const core::Installation& installed,
                                           platform::AnalogInput& control,
                                           std::span<const std::int16_t> list, std::int16_t count,
                                           double period, std::int16_t trigger);

// Configures the analog input as it is set, then starts it. On a failure `context` names the
// call that failed: "Analog input configuration" or "Analog input start".
platform::BoardStatus ConfigureAndStartInput(platform::AnalogInput& control, const char*& context);

// A board call that failed while a run started: "Acquisition error : " and the status, a blank
// line, "Context: " and what was being done, and the board's text for the status.
std::string RunBoardFailureMessage(platform::BoardStatus status, const std::string& context,
                                   const std::string& boardText);

// Largest buffer the program allocates for one acquisition: scans x inputs x 8 bytes (volts as
// 64-bit floats).
inline constexpr std::int64_t kMaxAcquisitionBufferBytes = std::int64_t{1} << 30;

// Buffer size in scans for an acquisition of `total` scans: twice the total for runs of 0.1 s or
// more, five times for shorter ones.
std::int64_t BufferScansFor(std::int64_t total, double period);

// The message refusing an acquisition of `total` scans on `inputs` inputs, or nothing when its
// scan count and buffer fit (32-bit counts, kMaxAcquisitionBufferBytes).
std::optional<std::string> AcquisitionSizeProblem(std::int64_t total, double period, int inputs);

// Sizes the data events and the buffer of a buffered input for `total` scans at `period`:
// events of about blockTime seconds, a multiple of `base` scans each. In the paired mode a
// single event is split in two and total becomes events x perEvent. The stop condition, scans
// per event and buffer size of the control are set. A set-up that gives no scan, or whose scan
// count or buffer would not fit, is refused with a message and false, the control unchanged.
bool SizeAcquisitionBuffer(platform::AnalogInput& control, double period, std::int32_t base,
                           std::int64_t& total, std::int32_t& perEvent, std::int32_t& events,
                           float blockTime, std::int16_t unused, std::int16_t paired);

// One single-point read of all inputs of `control`; `volts` is the input at position index
// (from 0).
platform::BoardStatus ReadInputVoltage(platform::AnalogInputPoint& control, std::int16_t index,
                                       double& volts);

// Appends TemperatureInputChannel to list[1..count] unless it is already there (list 1-based).
void AddTemperatureChannel(const core::Installation& installed, std::int16_t& count,
                           std::span<std::int16_t> list);

// Board input of the Peltier temperature: 8 with the ZEL-450 alone, 4 otherwise.
std::int16_t TemperatureInputChannel(const core::Installation& installed);

// True when list[1..count] (1-based) holds TemperatureInputChannel: only then does an acquisition
// read the Peltier temperature (an input left out reads 0 V, which is no temperature).
bool SamplesTemperatureInput(const core::Installation& installed, std::int16_t count,
                             std::span<const std::int16_t> list);

// Channel slot of the Peltier temperature in the acquisition windows.
inline std::int16_t TemperatureSignalSlot() {
  return data::kTemperatureSignalSlot;
}

// 1 (EMFA, one DEK-450 set) with the ZEL-450 and a DEK-450 on set 1; 2 (T-format) otherwise.
std::int16_t AnisotropyFormat(const core::Installation& installed,
                              const spectro::DekSetPresence& detectorSets);

// The text of the missing-board question for a status and the board's text for it.
std::string MissingBoardQuestion(platform::BoardStatus status, const std::string& boardText);

}  // namespace daq
