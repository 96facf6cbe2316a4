#pragma once
// The Jasco J-810 spectropolarimeter on the main window's spectrometer serial port: link start
// with the instrument's self-checks, the command dispatcher, the reply parser and one routine per
// operation. Numbers go out with "." as the decimal mark whatever the locale.
//
// Wire: two-letter commands (a few longer words) with an optional parameter and a carriage
// return; records beginning with "Z" (status), "X" (a value), "W" (hexadecimal fields) or "Y"
// (trigger seen), ending in a carriage return; 38400 baud, 8 data bits, no parity, 2 stop bits.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "spectro/driver_record.h"

namespace spectro {

// Each routine is handed the record of what the drivers found (DriverRecord): it holds whether
// the J-810 answered its connection sequence, and a command connects first while it has not.

// Longest wait for the end of a grating move ("JW"), counted from the command.
inline constexpr int kJ810MoveCapMs = 60000;
// Slack of a measurement's wait beyond its points times its period.
inline constexpr int kJ810MeasurementSlackMs = 10000;

void InitJ810(DriverRecord& found);
void OpenJ810Link(DriverRecord& found);
// The J-810's set-ups from the profile; without a board (boardPresent false) the scope and the
// chart recorder keep one channel. The J-810 has no emission monochromator: found says so.
void ReadJ810Settings(DriverRecord& found, bool boardPresent);

// Codes 1..22 (2 unused); value is a number or, for code 21, a text. Returns the outcome; a
// command asked for while another exchange waits is refused (nothing sent, kSerialPortBusy).
std::int16_t SendJ810Command(DriverRecord& found, std::int16_t code, std::int16_t connect,
                             double value = 0, const std::string& text = {});
void ParseJ810Reply();
// Whether `reply` (the records of reply `id` so far) is the whole reply: the grating's move (17)
// ends with its status record; a measurement's records (30) never tell the port their end;
// every other reply is one record.
bool J810ReplyEnds(std::int16_t id, const std::string& reply);

std::int16_t SetJ810HighVoltage(DriverRecord& found, double volts);
std::int16_t SetJ810Bandwidth(DriverRecord& found);

enum class J810Move {
  Taken,        // the instrument acknowledged it
  Refused,      // nothing was sent (a move under way, a measurement, a busy port, no link): said why
  Unconfirmed,  // sent and not acknowledged: nm is where the instrument says it stands now
  Unknown,      // sent, not acknowledged, and the instrument did not say where it stands
};

inline constexpr const char* kJ810WavelengthUnknownText =
    "The J-810 did not answer: where its monochromator stands is not known.";
// A move to a typed or applied wavelength, through the driver's mover: refused (nothing sent) with
// the mover's message while another is under way, with the message of a run's claim while a
// kinetics measurement holds the link, and with the busy message while another command holds the
// port. When the instrument took the command without acknowledging it (its grating may have
// turned), where it stands is read back (nm then holds it) before the move ends. The move records
// where the monochromator stands in found's position (taken: nm; unconfirmed: what was read) and
// the findings' j810WavelengthKnown follows; callers read the record and write nothing of theirs.
[[nodiscard]] J810Move MoveJ810Wavelength(DriverRecord& found, float& nm);
// The message for a move that was sent and not acknowledged (nothing for the others).
void SayJ810Move(J810Move move, float nm);
std::int16_t SetJ810Shutter(DriverRecord& found, std::int16_t state);
std::int16_t SetJ810Sensitivity(DriverRecord& found, std::int16_t gainCode);
std::int16_t SetJ810Lamp(DriverRecord& found, std::int16_t state);
std::int16_t SetJ810DataChannels(DriverRecord& found, const std::string& channels);
std::int16_t SetJ810PgValue(DriverRecord& found, std::int16_t value);
// Codes 15, 17, 16, 14: period ("PY"), period within 0.0005..32.768 s ("PT"), points, trigger,
// one command after the other. The first that does not go through ends them, and so does
// goesOn (when given) answering false after one: the run they were for has ended or gone
// meanwhile, and nothing more goes out for it. The outcome of the last command sent.
std::int16_t SetJ810AcquisitionParams(DriverRecord& found, double period, std::int32_t points,
                                      std::int16_t trigger,
                                      const std::function<bool()>& goesOn = {});
// Takes the records of a measurement as they come; it ends the measurement's wait by setting
// gSerialStatus once the final status has come.
using J810RecordSink = std::function<void(const std::string& records)>;
// "JS": the records go to `records` (the caller that started the measurement) until it ends
// the wait, Stop, the drivers that own found go, or points x period plus 10 s (the last
// parameters set). Without a sink the records are dropped. Returns when the measurement has
// ended.
std::int16_t StartJ810Measurement(DriverRecord& found, J810RecordSink records);
// "JB". While a measurement waits, its wait ends now and "JB" is sent as soon as it has
// (kSerialWaiting).
std::int16_t StopJ810Measurement(DriverRecord& found);
// "JB" without waiting for its reply, for a caller that can let no events run (a run that goes):
// sent at once, or as soon as the exchange under way has ended (a measurement's wait is ended
// now). Its reply is thrown away and drained before the next command. A J-810 that is not
// connected is sent nothing.
void PostJ810Stop(DriverRecord& found);
// A measurement these drivers started waits (its start has not returned).
bool J810MeasurementWaits(DriverRecord& found);
// Readers: nothing when the exchange fails or the reply is not a number.
std::optional<float> ReadJ810Wavelength(DriverRecord& found);
std::optional<float> ReadJ810HighVoltage(DriverRecord& found);
std::optional<float> ReadJ810Bandwidth(DriverRecord& found);
std::optional<std::int16_t> ReadJ810Shutter(DriverRecord& found);
// The lamp's state read, and kept in found (as SetJ810Lamp keeps the state it was acknowledged).
std::optional<std::int16_t> ReadJ810LampState(DriverRecord& found);
// "JR" decoded into gJ810Meters; false (meters kept) when the exchange fails.
bool ReadJ810Meters(DriverRecord& found);

bool CheckJ810Wavelength(float nm);
bool CheckJ810Bandwidth(float nm);
// The alarm box of an "AE" reply.
void ShowJ810Alarms(const std::string& reply);

}  // namespace spectro
