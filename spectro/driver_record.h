#pragma once
// What the spectrometer drivers found or were configured with. The services object that drives
// the instruments owns one record and hands it to the driver functions that read or write it;
// the rest of the program asks the services.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/board.h"
#include "spectro/monochromator_motion.h"

namespace spectro {

// Presence of the DEK detector sets of the ZEL-450/200 (flags).
struct DekSetPresence {
  std::int16_t Dek450OnSet1 = 0;
  std::int16_t Dek250OnSet1 = 0;
  std::int16_t Dek250OnSet2 = 0;
};

// The detector settings that the DEK control words carry. The first six fields belong to the
// DEK-450 on set 1. Flags are -1 and 0.
struct DekControl {
  std::int16_t AutoHV = 0;          // the DEK-450 regulates its high voltage itself
  std::int16_t FilterCode = 0;      // time-constant code of the DEK-450, 1..8
  std::int16_t CDRange = 0;         // 1, 3, 10, 30, 100
  std::int16_t ShutterClosed = 0;   // 1: the instrument's shutter is closed
  std::int16_t SignalKind = 0;      // 1 plain, 2 CD, 3 polarisation
  std::int16_t PMx10 = 0;           // "PM gain x 10"
  std::int16_t Set1FilterCode = 0;  // DEK-250 on set 1
  std::int16_t Set1AutoHV = 0;      // software regulation of a DEK-250 on set 1
  std::int16_t Set2FilterCode = 0;  // DEK-250 on set 2
  std::int16_t RefDiodeGain = 0;    // reference-diode gain code 1..8
  std::int16_t Set2AutoHV = 0;      // software regulation of the DEK-250 on set 2
};

// Where the monochromators of the drive stand. The wavelengths and the readiness are the
// program's (gCurrentWavelengths, gMonochromatorsReady: what the settings read and the main window
// shows); the step counts are the drive's own.
struct MonochromatorPosition {
  std::array<std::int32_t, 2> steps{};      // whole steps from the reference (16 per nm)
  std::array<std::int16_t, 2> direction{};  // last direction level: 1 down, 0 up
  // A board call failed while the stepper moved, or a search stepped it without finding the
  // reference: its steps no longer say where it stopped, so its moves are refused until a
  // reference search finds the reference again.
  std::array<bool, 2> lost{};

  // Where each monochromator stands, nm.
  std::array<float, 2>& wavelengths();
  const std::array<float, 2>& wavelengths() const;
  float wavelength(std::int16_t m) const { return wavelengths()[m == 0 ? 0 : 1]; }
  // Where the stepper of m stands is known: no board failure stopped it part-way, and no search
  // stepped it without finding the reference, since its last reference search found it.
  bool known(std::int16_t m) const { return !lost[m == 0 ? 0 : 1]; }
  // The reference search has succeeded (flag).
  std::int16_t& ready();
  std::int16_t ready() const;
};

// The monochromators of the drive: their one mover and where they stand.
struct Monochromators {
  MonochromatorMotion motion;
  MonochromatorPosition position;
  // How many times the drive repeats each level of a step pulse (the ZEL-450's motor speed
  // factor): measured on these steppers, or read from the settings. 0 (one pulse per step) while
  // neither has given it.
  std::int16_t speedFactor = 0;
};

// What the J-810's link showed the drivers.
struct J810Findings {
  std::int16_t connected = 0;  // the J-810 answered its connection sequence (flag)
  // Where the J-810's monochromator stands is known: false after a move it took without
  // acknowledging it and a read of its wavelength that failed, until a move or a read succeeds.
  bool wavelengthKnown = true;
  // The J-810's lamp (1 on, 0 off) as it was last read or acknowledged; none before.
  std::optional<std::int16_t> lamp;
};

// The drivers' record: what they found, the monochromators they move and the DEK state of their
// board.
struct DriverRecord {
  // The ZEL-450/200's emission monochromator is in use (flag): the settings file's choice, the
  // configuration's, or what the ZEL-250 and J-810 settings readers impose.
  std::int16_t emissionMonoInUse = 0;
  DekSetPresence dekSets;  // the DEK sets the ZEL-450/200 detection found
  std::int16_t dekDetectionTicks = 0;  // readings the last detection made on the board, 0..3
  // What the J-810's link showed these drivers.
  J810Findings j810;
  Monochromators monochromators;
  // "PM gain x 10" as the set-ups chose it (flag): the DEK-450 word carries it from the next
  // word that sets the signal kind.
  std::int16_t pmGainX10Choice = 0;
  // A J-810 measurement these drivers started waits for its end (armed for its trigger, or
  // measuring): their moves are refused meanwhile.
  bool j810MeasurementWaits = false;

  std::int16_t& j810Connected() { return j810.connected; }
  std::int16_t j810Connected() const { return j810.connected; }
  bool& j810WavelengthKnown() { return j810.wavelengthKnown; }
  bool j810WavelengthKnown() const { return j810.wavelengthKnown; }
  std::optional<std::int16_t>& j810Lamp() { return j810.lamp; }
  const std::optional<std::int16_t>& j810Lamp() const { return j810.lamp; }

  // Their one mover.
  MonochromatorMotion& motion() { return monochromators.motion; }
  const MonochromatorMotion& motion() const { return monochromators.motion; }
  // Begins a move on that mover (MonochromatorMotion::begin).
  std::optional<MonochromatorMotion::Move> beginMove(const MotionClaim* by = nullptr) {
    return motion().begin(by);
  }
  MonochromatorPosition& position() { return monochromators.position; }
  const MonochromatorPosition& position() const { return monochromators.position; }
  // The motor speed factor of these monochromators' drive.
  std::int16_t& speedFactor() { return monochromators.speedFactor; }
  std::int16_t speedFactor() const { return monochromators.speedFactor; }
  // What the board's DEK words carry: the program's (gDekControl, which the main window shows).
  DekControl& dekControl() const;
  // "PM gain x 10" as the set-ups chose it.
  std::int16_t& pmGainX10() { return pmGainX10Choice; }
  std::int16_t pmGainX10() const { return pmGainX10Choice; }
};

}  // namespace spectro
