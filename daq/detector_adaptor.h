#pragma once
// The ZEL-250 detector adaptor: the box between the spectrometer's detectors and the board's
// analog inputs (photomultiplier high voltage, reference photodiode gain, low-pass filter, 10 V
// offset, input routing, four DAC outputs). The program drives it only through 15-bit serial
// words on three digital lines (ShiftOutWord):
//
//   configuration word   bits 14..3 the configuration value, bits 2..0 zero
//   DAC word             bits 14..3 the 12-bit DAC code, bits 2..0 the DAC channel + 1
//
// Configuration value: 1 always; 2 routing mode 1 or 3; 4 filter on; 8 filter 2 or 4; 16 filter
// 3 or 4; 32 10 V offset off; 64 routing mode 2 or 3; 128 x (8 - gain index) the photodiode gain
// code (gain index 1..8; 0 gives code 0).
//
// The last configuration value and the last value of each DAC channel sent to the adaptor are
// kept (spectro::gAdaptorWords): a word is sent only when it differs from what the adaptor holds. Nothing is sent unless the ZEL-250 is connected or its factory test
// window is open.

#include <array>
#include <cstdint>

#include "core/installed_devices.h"
#include "platform/board.h"
#include "spectro/adaptor_words.h"
#include "spectro/spectro_state.h"
#include "spectro/high_voltage_outputs.h"

namespace daq {

struct AcquisitionSetupForm;

// Routing modes: which detector signal reaches which board input.
inline constexpr std::int16_t kAdaptorRouting0 = 0;  // PMout, Diode, Ext1, Ext2
inline constexpr std::int16_t kAdaptorRouting2 = 2;  // PMout, Diode, Top, Ext3 (spectra)

// Values of a DAC channel: 0..10000 for 0..10 V. Channel 0 is the photomultiplier HV (volts x
// 10), channel 3 the Peltier set-point (mV); 1 and 2 belong to the factory test.
inline constexpr std::int16_t kAdaptorDacFullScale = 10000;
inline constexpr int kAdaptorDacChannels = 4;

// The configuration value (before the x 8 of the word) of a set-up. A gain index outside 0..8
// counts as 0 and modes or filters outside their range add nothing, so that no setting spills
// into another's bits.
std::int32_t AdaptorConfigValue(std::int16_t mode, std::int16_t gain, std::int16_t filter,
                                std::int16_t offset10V);
// The DAC word of a value on a channel (0..3): code round(value x 4095 / 10000) on bits 14..3.
// The value is brought into 0..10000 first: an HV beyond full scale must not wrap to 0 V.
std::int32_t AdaptorDacWord(std::int16_t channel, std::int16_t value);

// Sends the configuration word to the adaptor on the board when it differs from the last one sent
// to that board's adaptor. What the board keeps of it follows a successful transfer only, so a
// failed one is tried again at the next call.
// The status of the transfer (kBoardOk when nothing was to be sent).
platform::BoardStatus WriteAdaptorConfig(platform::Board& board, std::int16_t mode,
                                         std::int16_t gain, std::int16_t filter,
                                         std::int16_t offset10V);
// Sends the DAC word of a channel when its value changed; as WriteAdaptorConfig. A channel
// outside 0..3 is refused with kBoardBadChannel.
platform::BoardStatus WriteAdaptorDac(platform::Board& board, std::int16_t channel,
                                      std::int16_t value, std::int16_t unused = 0);

// The filter for a sampling period (s): 0 below 75 us, 1 below 150 us, 2 below 500 us, 3 below
// 1.5 ms, 4 from 1.5 ms.
std::int16_t AdaptorFilterIndex(double period);

// The ZEL-250 input list of a set-up form: 1 (photomultiplier) when CN(1) is ticked, 2 when
// the reference diode cRef(1) is, then 3 and 4 for CN(3) and CN(4). list is 1-based.
void GetAdaptorChannels(const AcquisitionSetupForm& form, std::int16_t& count,
                        std::array<std::int16_t, 9>& list);

// What the rest of the program calls of the adaptor. The program's instruments hold one adaptor
// object and hand it to what drives it; tests hand their own to see what is asked of it.
class DetectorAdaptor {
 public:
  // The adaptor wired to the board given, which outlives it: its words go there.
  explicit DetectorAdaptor(platform::Board& board) : board_(board) {}
  virtual ~DetectorAdaptor() = default;
  // The board its words go to.
  platform::Board& board() const { return board_; }
  // The high voltages of that board, the adaptor's regulation among them.
  spectro::HighVoltageState& highVoltage() const { return spectro::gHighVoltage; }
  // The words that board's adaptor was last sent.
  spectro::AdaptorWords& words() const { return spectro::gAdaptorWords; }
  // configure = 1 writes the configuration for the kind of window that acquires (spectra:
  // routing 2, no filter, offset off; chart recorder: routing 0, the filter of its period, its
  // offset option; any other: routing 0, the filter of the kinetics set-up's first period, its
  // offset option); writeHV = 1 writes the board's PM1 high voltage x 10 on DAC channel 0. The
  // other two are not used.
  virtual void ApplyAdaptorSettings(std::int16_t windowKind, std::int16_t& configure,
                                    std::int16_t& unused1, std::int16_t& writeHV,
                                    std::int16_t& unused2);
  // Switches the automatic HV regulation of the photomultiplier on or off (the board's) and,
  // with the ZEL-250 installed, refreshes the main window's "Auto" button.
  virtual void SetAdaptorAutoHV(std::int16_t& on, const core::Installation& installed);

 private:
  platform::Board& board_;
};

// Shorthands through an adaptor.
void ApplyAdaptorSettings(DetectorAdaptor& adaptor, std::int16_t windowKind, std::int16_t configure,
                          std::int16_t writeHV);
void SetAdaptorAutoHV(DetectorAdaptor& adaptor, bool on, const core::Installation& installed);

}  // namespace daq
