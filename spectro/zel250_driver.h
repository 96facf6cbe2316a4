#pragma once
// The ZEL-250 spectrofluorometer on the main window's spectrometer serial port: link start and
// connect sequence, one dispatcher of the instrument's text commands, the reply parser, and one
// small routine per operation.
//
// Wire: text commands ending in a carriage return, numbers in decimal with a leading blank,
// wavelengths in tenths of a nanometre; replies end in a two-character line end and "r"
// acknowledges; 4800 baud, 8 data bits, no parity, 2 stop bits, RTS on.
//
// Every exchange is bounded: the time-out of each command, restarted by each incomplete chunk
// of the grating moves and the scan stop, which are capped overall at kZel250LongReplyCapMs;
// an instrument that answers anything but its identity is asked at most
// kZel250SilentConnectRetries times before the user is.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "spectro/driver_record.h"

namespace platform {
class Board;
}

namespace spectro {

inline constexpr int kZel250LongReplyCapMs = 60000;
inline constexpr int kZel250SilentConnectRetries = 3;

// Operation codes of SendZel250Command.
enum Zel250CommandCode : std::int16_t {
  kZelConnect = 1,
  kZelEmissionSlit = 2,
  kZelExcitationSlit = 3,
  kZelEmissionWavelength = 4,
  kZelExcitationWavelength = 5,
  kZelReadExcitation = 6,
  kZelReadEmission = 7,
  kZelScanSpeed = 8,
  kZelScanMode = 9,
  kZelFixedEmission = 10,
  kZelFixedExcitation = 11,
  kZelStartExFirst = 12,
  kZelStartEmFirst = 13,
  kZelEndExFirst = 14,
  kZelEndEmFirst = 15,
  kZelMeasure = 16,
  kZelStop = 17,
  kZelReadExcitationSlit = 18,
  kZelReadEmissionSlit = 19,
};

// The road each exchange of a command goes by, for a caller that may go inside one (a run whose
// window closes while the instrument answers) or stop wanting the command (a run stopped during
// its set-up): it runs the exchange it is handed, or not, and answers whether its caller still
// wants the command. Once it has answered false, nothing more of the command goes out (the rest
// of a slit, the go after a wavelength is set, the second end) but the read of where a grating
// stands after a go it did not see acknowledged: the command ends with kZel250CommandEnded. Empty: every exchange goes.
using Zel250Road = std::function<bool(const std::function<void()>& exchange)>;
inline constexpr std::int16_t kZel250CommandEnded = 6;

// Resets the adaptor words (ResetAdaptorCaches), clears the board's lines 0..2, opens the link, fills the wavelength-to-pulse table.
void InitZel250(platform::Board& board);
void OpenZel250Link();
// The ZEL-250's set-ups from the profile; its emission monochromator is in use (found).
void ReadZel250Modes(DriverRecord& found);

// The dispatcher: connects first when asked (connect 1) or not connected, then sends the
// operation's texts. Returns the outcome (gSerialStatus of the last exchange); a command asked
// for while another exchange waits is refused: nothing is sent and the result is kSerialPortBusy.
// Each exchange, and the connect sequence, goes by `road`.
std::int16_t SendZel250Command(std::int16_t code, std::int16_t connect, double value = 0,
                               const Zel250Road& road = {});
// Judges the chunk waiting on the port against gSerialExpectedReply.
void ParseZel250Reply();
// Whether `reply` (the lines of reply `id` so far) is the whole reply: a go (7, 11) ends with its
// final line, a stop (23) once the sweep has come to rest; every other reply is one line.
bool Zel250ReplyEnds(std::int16_t id, const std::string& reply);

std::int16_t ConfigureZel250EmissionSlit(const Zel250Road& road = {});
std::int16_t ConfigureZel250ExcitationSlit(const Zel250Road& road = {});
// The grating moves go through the driver's mover (found.motion()): refused (kZel250MoveRefused,
// after the mover's message, nothing sent) while another move is under way or a run other than
// `by` claims the monochromators, and after the busy message while another command holds the port.
// A move the instrument acknowledged records where the monochromator then stands in found's
// position, before the move ends; callers read it back from there and write nothing of their own.
// A wavelength's go sent and not acknowledged (answered late, garbled) may have turned the
// grating: where the instrument then says it stands is read and recorded before the move ends,
// by no caller's road, even when the caller stopped during the go.
inline constexpr std::int16_t kZel250MoveRefused = 4;
// The result must be looked at: a run or a panel that went on after a refused move would record
// a wavelength the monochromator never reached.
// The emission move reads where the monochromator stands first: that read goes by `road` too.
[[nodiscard]] std::int16_t SetZel250EmissionWavelength(DriverRecord& found, std::int16_t nm,
                                                       const MotionClaim* by = nullptr,
                                                       const Zel250Road& road = {});
[[nodiscard]] std::int16_t SetZel250ExcitationWavelength(DriverRecord& found, std::int16_t nm,
                                                         const MotionClaim* by = nullptr,
                                                         const Zel250Road& road = {});
std::int16_t SetZel250ScanSpeed(std::int16_t speed, const Zel250Road& road = {});
std::int16_t SetZel250ScanMode(std::int16_t fixedMonochromator, const Zel250Road& road = {});
[[nodiscard]] std::int16_t SetZel250FixedWavelength(DriverRecord& found,
                                                    std::int16_t fixedMonochromator,
                                                    std::int16_t nm,
                                                    const MotionClaim* by = nullptr,
                                                    const Zel250Road& road = {});
std::int16_t SetZel250StartWavelength(std::int16_t fixedMonochromator, std::int16_t nm,
                                      const Zel250Road& road = {});
std::int16_t SetZel250EndWavelength(std::int16_t fixedMonochromator, std::int16_t nm,
                                    const Zel250Road& road = {});
std::int16_t StartZel250Scan(const Zel250Road& road = {});
std::int16_t StopZel250Scan(const Zel250Road& road = {});
// "stop " sent without waiting for its reply, for a caller that cannot wait (a run being
// deleted): sent at once, or at the end of the exchange under way; its reply is thrown away.
void PostZel250Stop();
// Whole nanometres without the calibration offset, within 200..1010, or 0; 200 when not
// connected or when the read fails.
std::int16_t ReadZel250Wavelength(std::int16_t monochromator);
// Slit state 0..3 (flag non-zero: emission); nothing when not connected or the read fails.
std::optional<std::int16_t> ReadZel250SlitState(std::int16_t emission);
// True when the value is allowed; otherwise the range message and false.
bool CheckZel250Wavelength(std::int32_t value, std::int16_t monochromator, std::int16_t addOffset,
                           std::int16_t zeroAllowed);

}  // namespace spectro
